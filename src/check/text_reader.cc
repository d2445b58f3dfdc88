#include "check/text_reader.h"

#include <cstring>

namespace check {

namespace {
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfText = '\x1a';

// Whether a lone CR stands in data[0, size): one not followed by LF. The last byte
// is not looked at. Blocks of fixed length with no early exit inside, so that the
// compiler can use vector compares.
bool HasLoneCarriageReturn(const char* data, std::size_t size) {
  constexpr std::size_t kBlock = 128;
  std::size_t i = 0;
  for (; i + kBlock < size; i += kBlock) {
    // Byte-wide lanes: a wider accumulator would cost the vectors their width.
    unsigned char lone = 0;
    for (std::size_t k = 0; k < kBlock; ++k) {
      lone |= static_cast<unsigned char>(data[i + k] == kCarriageReturn) &
              static_cast<unsigned char>(data[i + k + 1] != kLineFeed);
    }
    if (lone) {
      return true;
    }
  }
  for (; i + 1 < size; ++i) {
    if (data[i] == kCarriageReturn && data[i + 1] != kLineFeed) {
      return true;
    }
  }
  return false;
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
  if (const void* stop = std::memchr(data, kEndOfText, size)) {
    size = static_cast<std::size_t>(static_cast<const char*>(stop) - data);
    ended_ = true;
  }
  size = mode_ == CarriageReturns::kDrop ? DropCarriageReturns(data, size)
                                         : DropLoneCarriageReturns(data, size);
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
  // A CR as the last byte of the chunk goes too, whatever follows: dropping a CR is
  // always right, keeping one before LF only saves work.
  if (!HasLoneCarriageReturn(data, size)) {
    return size > 0 && data[size - 1] == kCarriageReturn ? size - 1 : size;
  }
  std::size_t out = 0;
  for (std::size_t in = 0; in < size; ++in) {
    if (data[in] != kCarriageReturn || (in + 1 < size && data[in + 1] == kLineFeed)) {
      data[out++] = data[in];
    }
  }
  return out;
}

}  // namespace check
