#include "check/text_reader.h"

#include <cstring>

namespace check {

namespace {
constexpr char kCarriageReturn = '\r';
constexpr char kEndOfText = '\x1a';
}  // namespace

TextReader::TextReader(ByteSource& source)
    : source_(source), buffer_(new char[kChunkSize]) {}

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
  // Drop carriage returns in place; most chunks of LF text have none at all.
  char* out = static_cast<char*>(std::memchr(data, kCarriageReturn, size));
  if (out) {
    char* const last = data + size;
    for (const char* in = out; in != last; ++in) {
      if (*in != kCarriageReturn) {
        *out++ = *in;
      }
    }
    size = static_cast<std::size_t>(out - data);
  }
  begin_ = 0;
  end_ = size;
}

}  // namespace check
