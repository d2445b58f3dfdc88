#include "check/picture_list.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace check {

namespace {

// The six whitespace bytes as bits of a word: tab, LF, VT, FF, CR (9 to 13) and space.
constexpr std::uint64_t kWhitespaceBits = 0x3Eull << 8 | 1ull << 32;

// Where the first byte of `bytes` that `IsListWhitespace` says `whitespace` of stands,
// from `from` on; the size when none does.
std::size_t FindFirst(std::string_view bytes, std::size_t from, bool whitespace) {
  while (from < bytes.size() && IsListWhitespace(bytes[from]) != whitespace) {
    ++from;
  }
  return from;
}

}  // namespace

bool IsListWhitespace(char byte) {
  const unsigned char value = static_cast<unsigned char>(byte);
  return value <= 32 && (kWhitespaceBits >> value & 1) != 0;
}

bool ReadToken(TextReader& text, std::string& token) {
  // Skip the whitespace before the token. The text's end stays its end, so a read
  // after the last token fails here, and so does every later one.
  std::string_view bytes;
  std::size_t start;
  for (;;) {
    bytes = text.Available();
    if (bytes.empty()) {
      return false;
    }
    start = FindFirst(bytes, 0, false);
    text.Skip(start);
    if (start < bytes.size()) {
      break;
    }
  }
  // The token runs to the next whitespace byte or the end of the text. Mostly it ends
  // in this chunk and is copied at once; else it goes on in the next chunks.
  std::size_t end = FindFirst(bytes, start, true);
  token.assign(bytes.data() + start, end - start);
  text.Skip(end - start);
  while (end == bytes.size()) {
    bytes = text.Available();
    if (bytes.empty()) {
      break;
    }
    end = FindFirst(bytes, 0, true);
    token.append(bytes.data(), end);
    text.Skip(end);
  }
  return true;
}

bool ReadEntry(TextReader& text, StringList& entry) {
  return ReadToken(text, entry.str1) && ReadToken(text, entry.str2) && ReadToken(text, entry.str3);
}

PictureList LoadList(TextReader& text) {
  PictureList list;
  ReadEntries(text, [&list](const StringList& entry) { list.push_back(entry); });
  return list;
}

}  // namespace check
