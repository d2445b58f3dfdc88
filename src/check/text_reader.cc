#include "check/text_reader.h"

#include <cstring>

#include "check/byte_search.h"

namespace check {

namespace {

namespace bs = byte_search;

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfText = '\x1a';

// Adds to `found` the lanes of the bytes at `at` that need a closer look: a Ctrl-Z, or
// a CR that no LF follows. Reads the byte after the block too.
void AddNeedsALook(const char* at, bs::Lanes& found) {
  bs::Block here;
  bs::Block next;
  bs::Load(at, here);
  bs::Load(at + 1, next);
  found |= ((here == kCarriageReturn) & (next != kLineFeed)) | (here == kEndOfText);
}

// Where the first byte that needs a closer look stands in data[0, size), or `size`.
// The last byte counts only as a Ctrl-Z: what follows a CR there is not known yet.
std::size_t FindLoneCarriageReturnOrEnd(const char* data, std::size_t size) {
  constexpr std::size_t kWide = 4 * bs::kBlockSize;
  std::size_t at = 0;
  // Four blocks per test: CR LF and LF text have neither byte, so the test almost
  // never holds.
  for (; at + kWide < size; at += kWide) {
    bs::Lanes found{};
    AddNeedsALook(data + at, found);
    AddNeedsALook(data + at + 16, found);
    AddNeedsALook(data + at + 32, found);
    AddNeedsALook(data + at + 48, found);
    if (bs::Any(found)) {
      break;
    }
  }
  for (; at < size; ++at) {
    if (data[at] == kEndOfText ||
        (data[at] == kCarriageReturn && at + 1 < size && data[at + 1] != kLineFeed)) {
      return at;
    }
  }
  return size;
}

// Drops every CR of data[0, size) in place, moving the runs between them down; returns
// how many bytes are left.
std::size_t DropCarriageReturns(char* data, std::size_t size) {
  const std::string_view bytes(data, size);
  std::size_t out = bs::Find(bytes, kCarriageReturn);
  if (out == std::string_view::npos) {
    return size;
  }
  for (std::size_t in = out + 1; in < size;) {
    std::size_t stop = bs::Find(bytes, kCarriageReturn, in);
    if (stop == std::string_view::npos) {
      stop = size;
    }
    std::memmove(data + out, data + in, stop - in);
    out += stop - in;
    in = stop + 1;
  }
  return out;
}

}  // namespace

TextReader::TextReader(ByteSource& source, TextObserver* seen)
    : source_(source), seen_(seen), buffer_(new char[kChunkSize]) {}

void TextReader::Refill() {
  // A chunk may clean down to nothing (all lone CRs).
  while (begin_ == end_ && !ended_) {
    const std::size_t size = source_.Read(buffer_.get(), kChunkSize);
    begin_ = 0;
    end_ = size == 0 ? 0 : Clean(buffer_.get(), size);
    if (size == 0) {
      ended_ = true;
      faulted_ = source_.Faulted();
    }
    if (seen_ != nullptr && end_ != 0) {
      seen_->Take(std::string_view(buffer_.get(), end_));
    }
  }
}

std::size_t TextReader::Clean(char* data, std::size_t size) {
  // In place, moving the clean runs between lone CRs down over them.
  std::size_t out = 0;
  std::size_t in = 0;
  for (;;) {
    const std::size_t stop = in + FindLoneCarriageReturnOrEnd(data + in, size - in);
    if (out != in) {
      std::memmove(data + out, data + in, stop - in);
    }
    out += stop - in;
    if (stop == size) {
      break;
    }
    if (data[stop] == kEndOfText) {
      // The bytes from the Ctrl-Z on lie where they were read: the moves above wrote
      // only below it.
      ended_ = true;
      cut_ = true;
      past_begin_ = stop;
      past_end_ = size;
      return out;
    }
    in = stop + 1;  // a lone CR: dropped
  }
  // A CR as the last byte of the chunk goes too, whatever follows: dropping a CR is
  // always right, keeping one before LF only saves work.
  return out > 0 && data[out - 1] == kCarriageReturn ? out - 1 : out;
}

std::string_view TextReader::PastEnd() {
  if (!cut_ || begin_ != end_) {
    return {};
  }
  char* const data = buffer_.get();
  for (;;) {
    if (past_begin_ == past_end_) {
      const std::size_t size = source_.Read(data, kChunkSize);
      if (size == 0) {
        faulted_ = source_.Faulted();
        cut_ = false;
        return {};
      }
      past_begin_ = 0;
      past_end_ = size;
    }
    // A chunk may hold nothing but CRs.
    const std::size_t begin = past_begin_;
    const std::size_t kept = DropCarriageReturns(data + begin, past_end_ - begin);
    past_begin_ = past_end_;
    if (kept != 0) {
      return std::string_view(data + begin, kept);
    }
  }
}

}  // namespace check
