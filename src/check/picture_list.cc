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

// The whitespace of the 64 bytes of `bytes` from `at` as bits, bit i for byte at + i.
// Every place past the end counts as whitespace, so that no token starts there and one
// that reaches the end ends there; the bytes there are never read.
std::uint64_t WhitespaceMask(std::string_view bytes, std::size_t at) {
  using byte_search::kBlockSize;
  constexpr std::size_t kWindow = 64;
  const std::size_t size = bytes.size();
  const std::size_t count = at < size ? std::min(size - at, kWindow) : 0;
  std::uint64_t bits = count < kWindow ? ~std::uint64_t{0} << count : 0;
  auto lanes = [&bytes](std::size_t from) {
    byte_search::Block block;
    byte_search::Load(bytes.data() + from, block);
    // Tab to CR are 9 to 13: one unsigned comparison takes all five.
    const byte_search::Lanes hits = (block - static_cast<unsigned char>('\t') <= 4) |
                                    (block == static_cast<unsigned char>(' '));
    return std::uint64_t{byte_search::LaneBits(hits)};
  };
  std::size_t i = 0;
  for (; i + kBlockSize <= count; i += kBlockSize) {
    bits |= lanes(at + i) << i;
  }
  if (i < count && size >= kBlockSize) {
    // The last few bytes of the text: the top lanes of its last sixteen.
    bits |= lanes(size - kBlockSize) >> (kBlockSize - (count - i)) << i;
  } else {
    for (; i < count; ++i) {
      bits |= std::uint64_t{IsListWhitespace(bytes[at + i])} << i;
    }
  }
  return bits;
}

// Where the first whitespace byte of `bytes` stands; the size when none does.
std::size_t FirstWhitespace(std::string_view bytes) {
  for (std::size_t at = 0;; at += 64) {
    const std::uint64_t bits = WhitespaceMask(bytes, at);
    if (bits != 0) {
      return std::min(at + static_cast<std::size_t>(__builtin_ctzll(bits)), bytes.size());
    }
  }
}

// The tokens of one chunk from its start, a window of 64 bytes at a time. A window's
// token starts and ends are bits, taken lowest first: a token costs a few instructions,
// and the steps for one token do not wait on those for the one before. A token that
// reaches the chunk's end ends there.
class TokenBounds {
 public:
  explicit TokenBounds(std::string_view bytes) : bytes_(bytes) { Load(0); }

  // The next token, [start, end); start and end are the size when no token is left.
  void Next(std::size_t& start, std::size_t& end) {
    while (starts_ == 0) {
      if (window_ + kWindow >= bytes_.size()) {
        start = end = bytes_.size();
        return;
      }
      Load(window_ + kWindow);
    }
    start = window_ + static_cast<std::size_t>(__builtin_ctzll(starts_));
    starts_ &= starts_ - 1;
    // The token's end is the first end from its start on: the ends before it are those
    // of the tokens already taken.
    while (ends_ == 0) {
      if (window_ + kWindow >= bytes_.size()) {
        end = bytes_.size();
        return;
      }
      Load(window_ + kWindow);
    }
    end = window_ + static_cast<std::size_t>(__builtin_ctzll(ends_));
    ends_ &= ends_ - 1;
  }

 private:
  static constexpr std::size_t kWindow = 64;

  // The chunk's start counts as following whitespace.
  void Load(std::size_t at) {
    const std::uint64_t whitespace = WhitespaceMask(bytes_, at);
    const std::uint64_t after_whitespace = whitespace << 1 | last_whitespace_;
    starts_ = ~whitespace & after_whitespace;
    ends_ = whitespace & ~after_whitespace;
    last_whitespace_ = whitespace >> 63;
    window_ = at;
  }

  std::string_view bytes_;
  std::size_t window_ = 0;             // where the window starts
  std::uint64_t starts_ = 0;           // the window's token starts not yet taken
  std::uint64_t ends_ = 0;             // and their ends
  std::uint64_t last_whitespace_ = 1;  // whether the byte before the window is whitespace
};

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
  TokenBounds bounds(bytes);
  while (count < 3 * kBatch) {
    std::size_t start;
    std::size_t end;
    bounds.Next(start, end);
    if (end < bytes.size()) {
      tokens[count++] = std::string_view(bytes.data() + start, end - start);
    } else if (count >= 3 || bytes.empty()) {
      break;
    } else {
      Hold(tokens, count);
      if (start == end) {  // only whitespace to the chunk's end
        text_.Skip(bytes.size());
        bytes = text_.Available();
        bounds = TokenBounds(bytes);
        continue;
      }
      end = start;
      ReadCut(bytes, end, count);
      bounds = TokenBounds(bytes);
      if (end > 0) {
        std::size_t rest_start;
        std::size_t rest_end;
        bounds.Next(rest_start, rest_end);  // the cut token's rest, read already
      }
      tokens[count] = held_[count];
      ++count;
    }
    if (count % 3 == 0) {
      entries_end = end;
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
    pos = FirstWhitespace(bytes);
    token.append(bytes.data(), pos);
  } while (pos == bytes.size() && !bytes.empty());
}

}  // namespace check
