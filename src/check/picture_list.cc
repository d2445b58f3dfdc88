#include "check/picture_list.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check/byte_search.h"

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

// The whitespace bytes of one chunk as bits, a window of 64 bytes at a time, so that
// finding where a token ends and where the next one starts costs a few instructions
// each: the tokens of a list are short.
class WhitespaceBits {
 public:
  explicit WhitespaceBits(std::string_view bytes) : bytes_(bytes) { LoadWindow(0); }

  // Where the first byte from `from` on stands that is whitespace (or is not, when
  // `whitespace` is false); the size when none does.
  std::size_t Find(std::size_t from, bool whitespace) {
    if (from >= window_ + kWindow) {
      LoadWindow(from - from % kWindow);
    }
    for (;;) {
      const std::uint64_t hits = (whitespace ? bits_ : ~bits_) >> (from - window_);
      if (hits != 0) {
        return std::min(from + __builtin_ctzll(hits), bytes_.size());
      }
      if (window_ + kWindow >= bytes_.size()) {
        return bytes_.size();
      }
      LoadWindow(window_ + kWindow);
      from = window_;
    }
  }

 private:
  static constexpr std::size_t kWindow = 64;
  void LoadWindow(std::size_t at);

  std::string_view bytes_;
  std::size_t window_ = 0;  // where the window starts
  std::uint64_t bits_ = 0;  // bit i: whether byte window_ + i is whitespace
};

// Past the end of the chunk every byte counts as whitespace, so that no token starts
// there and one that reaches the end ends there; the bytes there are never read.
void WhitespaceBits::LoadWindow(std::size_t at) {
  using byte_search::kBlockSize;
  window_ = at;
  bits_ = 0;
  std::size_t i = 0;
  for (; i < kWindow && at + i + kBlockSize <= bytes_.size(); i += kBlockSize) {
    byte_search::Block block;
    byte_search::Load(bytes_.data() + at + i, block);
    // Tab to CR are 9 to 13: one unsigned comparison takes all five.
    const byte_search::Lanes hits = (block - static_cast<unsigned char>('\t') <= 4) |
                                    (block == static_cast<unsigned char>(' '));
    bits_ |= std::uint64_t{byte_search::LaneBits(hits)} << i;
  }
  for (; i < kWindow; ++i) {
    const bool whitespace = at + i >= bytes_.size() || IsListWhitespace(bytes_[at + i]);
    bits_ |= std::uint64_t{whitespace} << i;
  }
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

// Entries whose tokens all lie in the chunk are views into it. At the chunk's end the
// batch is handed out if it holds a complete entry: the tokens after it are read again
// by the next call, so only an entry that the boundary itself cuts is ever copied.
std::size_t ListReader::Next(Batch& tokens) {
  std::size_t count = 0;
  std::size_t entries_end = 0;  // where the batch's last complete entry ends in `bytes`
  std::string_view bytes = text_.Available();
  WhitespaceBits whitespace(bytes);
  std::size_t pos = 0;
  while (count < 3 * kBatch) {
    pos = whitespace.Find(pos, false);
    const std::size_t end = whitespace.Find(pos, true);
    if (end < bytes.size()) {
      tokens[count++] = std::string_view(bytes.data() + pos, end - pos);
      pos = end;
    } else if (count >= 3 || bytes.empty()) {
      break;
    } else {
      Hold(tokens, count);
      if (pos == end) {
        text_.Skip(bytes.size());
        bytes = text_.Available();
        whitespace = WhitespaceBits(bytes);
        pos = 0;
        continue;
      }
      ReadCut(bytes, pos, count);
      whitespace = WhitespaceBits(bytes);
      tokens[count] = held_[count];
      ++count;
    }
    if (count % 3 == 0) {
      entries_end = pos;
    }
  }
  text_.Skip(entries_end);
  return count / 3;
}

// The batch's tokens so far, all of one entry, into the reader's own copies.
void ListReader::Hold(Batch& tokens, std::size_t count) {
  for (std::size_t field = 0; field < count; ++field) {
    if (tokens[field].data() != held_[field].data()) {
      held_[field].assign(tokens[field].data(), tokens[field].size());
      tokens[field] = held_[field];
    }
  }
}

// The token from `pos` to the end of `bytes`, and on in the next chunks, into
// held_[field]; `bytes` and `pos` then stand after it.
void ListReader::ReadCut(std::string_view& bytes, std::size_t& pos, std::size_t field) {
  std::string& token = held_[field];
  token.assign(bytes.data() + pos, bytes.size() - pos);
  do {
    text_.Skip(bytes.size());
    bytes = text_.Available();
    pos = WhitespaceBits(bytes).Find(0, true);
    token.append(bytes.data(), pos);
  } while (pos == bytes.size() && !bytes.empty());
}

}  // namespace check
