#include "check/picture_list.h"

#include <cstddef>
#include <string_view>

namespace check {

bool IsListWhitespace(char byte) {
  switch (byte) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
      return true;
    default:
      return false;
  }
}

bool ReadToken(TextReader& text, std::string& token) {
  // Skip the whitespace before the token. The text's end stays its end, so a read
  // after the last token fails here, and so does every later one.
  for (;;) {
    const std::string_view bytes = text.Available();
    if (bytes.empty()) {
      return false;
    }
    std::size_t start = 0;
    while (start < bytes.size() && IsListWhitespace(bytes[start])) {
      ++start;
    }
    text.Skip(start);
    if (start < bytes.size()) {
      break;
    }
  }
  // The token runs to the next whitespace byte or the end of the text; it may span
  // several chunks.
  token.clear();
  for (;;) {
    const std::string_view bytes = text.Available();
    std::size_t end = 0;
    while (end < bytes.size() && !IsListWhitespace(bytes[end])) {
      ++end;
    }
    token.append(bytes.data(), end);
    text.Skip(end);
    if (end < bytes.size() || bytes.empty()) {
      return true;
    }
  }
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
