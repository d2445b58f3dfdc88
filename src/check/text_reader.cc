#include "check/text_reader.h"

#include <cstring>

namespace check {

namespace {
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfText = '\x1a';

// Where the first byte that needs a closer look stands in data[0, size): a lone CR
// (one not followed by LF) or a Ctrl-Z; `size` when there is none. The last byte is
// not looked at as a CR. Blocks of fixed length with no early exit inside, so that the
// compiler can use vector compares.
std::size_t FindLoneCarriageReturnOrEnd(const char* data, std::size_t size) {
  constexpr std::size_t kBlock = 128;
  std::size_t i = 0;
  for (; i + kBlock < size; i += kBlock) {
    // Byte-wide lanes: a wider accumulator would cost the vectors their width.
    unsigned char found = 0;
    for (std::size_t k = 0; k < kBlock; ++k) {
      found |=
          static_cast<unsigned char>((static_cast<unsigned char>(data[i + k] == kCarriageReturn) &
                                      static_cast<unsigned char>(data[i + k + 1] != kLineFeed)) |
                                     static_cast<unsigned char>(data[i + k] == kEndOfText));
    }
    if (found) {
      break;
    }
  }
  for (; i < size; ++i) {
    if (data[i] == kEndOfText ||
        (data[i] == kCarriageReturn && i + 1 < size && data[i + 1] != kLineFeed)) {
      return i;
    }
  }
  return size;
}

}  // namespace

TextReader::TextReader(ByteSource& source, CarriageReturns mode)
    : source_(source), mode_(mode), buffer_(new char[kChunkSize]) {}

std::string_view TextReader::Available() {
  while (begin_ == end_ && !ended_) {
    Refill();
  }
  return std::string_view(buffer_.get() + begin_, end_ - begin_);
}

void TextReader::Refill() {
  char* data = buffer_.get();
  std::size_t size = source_.Read(data, kChunkSize);
  if (size == 0) {
    ended_ = true;
    begin_ = end_ = 0;
    return;
  }
  if (mode_ == CarriageReturns::kDrop) {
    if (const void* stop = std::memchr(data, kEndOfText, size)) {
      size = static_cast<std::size_t>(static_cast<const char*>(stop) - data);
      ended_ = true;
    }
    size = DropCarriageReturns(data, size);
  } else {
    size = DropLoneCarriageReturns(data, size);
  }
  begin_ = 0;
  end_ = size;
}

std::size_t TextReader::DropCarriageReturns(char* data, std::size_t size) {
  // In place; most chunks of LF text have no CR at all.
  char* out = static_cast<char*>(std::memchr(data, kCarriageReturn, size));
  if (!out) {
    return size;
  }
  char* const last = data + size;
  for (const char* in = out; in != last; ++in) {
    if (*in != kCarriageReturn) {
      *out++ = *in;
    }
  }
  return static_cast<std::size_t>(out - data);
}

std::size_t TextReader::DropLoneCarriageReturns(char* data, std::size_t size) {
  // One pass looks for Ctrl-Z and lone CRs together; CR LF text has neither.
  std::size_t out = FindLoneCarriageReturnOrEnd(data, size);
  for (std::size_t in = out; in < size; ++in) {
    if (data[in] == kEndOfText) {
      ended_ = true;
      return out;
    }
    if (data[in] != kCarriageReturn || (in + 1 < size && data[in + 1] == kLineFeed)) {
      data[out++] = data[in];
    }
  }
  // A CR as the last byte of the chunk goes too, whatever follows: dropping a CR is
  // always right, keeping one before LF only saves work.
  return out > 0 && data[out - 1] == kCarriageReturn ? out - 1 : out;
}

}  // namespace check
