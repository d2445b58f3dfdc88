#include "check/line_reader.h"

#include <algorithm>
#include <new>

#include "check/byte_search.h"

namespace check {

namespace {

namespace bs = byte_search;

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr std::size_t kNotFound = std::string_view::npos;

}  // namespace

LineSplit SplitLine(std::string_view bytes) {
  // One pass finds the end of the text, whichever byte ends it.
  const std::size_t stop = bs::FindEither(bytes, kLineFeed, '\0');
  if (stop == kNotFound) {
    return {bytes, kNotFound, false};
  }
  if (bytes[stop] == '\0') {
    return {bytes.substr(0, stop), bs::Find(bytes, kLineFeed, stop + 1), true};
  }
  std::string_view text = bytes.substr(0, stop);
  if (!text.empty() && text.back() == kCarriageReturn) {
    text.remove_suffix(1);
  }
  return {text, stop, false};
}

bool LineReader::Next(std::string_view& line) {
  if (failed_) {
    return false;
  }
  std::string_view bytes = text_.Available();
  if (bytes.empty()) {
    return false;
  }
  const LineSplit split = SplitLine(bytes);
  if (split.end == kNotFound) {
    return Gather(line);
  }
  // The whole line is in the reader's chunk: hand it out without copying.
  line = split.text;
  Take(bytes.substr(0, split.end + 1));
  return true;
}

void LineReader::Take(std::string_view bytes) {
  if (seen_ != nullptr) {
    seen_->Feed(bytes);
  }
  text_.Skip(bytes.size());
}

bool LineReader::Gather(std::string_view& line) {
  long_line_.clear();
  bool text_ended = false;  // a zero byte was met: the rest is not kept
  for (std::string_view bytes = text_.Available(); !bytes.empty(); bytes = text_.Available()) {
    const LineSplit split = SplitLine(bytes);
    if (!text_ended) {
      if (!Keep(split.text)) {
        // The scan of this text ends here.
        std::string().swap(long_line_);
        failed_ = true;
        return false;
      }
      text_ended = split.cut;
    }
    const std::size_t taken = split.end == kNotFound ? bytes.size() : split.end + 1;
    Take(bytes.substr(0, taken));
    if (split.end != kNotFound) {
      break;
    }
  }
  line = long_line_;
  return true;
}

bool LineReader::Keep(std::string_view part) {
  const std::size_t room = std::min(gather_limit_, long_line_.max_size()) - long_line_.size();
  if (part.size() > room) {
    return false;
  }
  try {
    long_line_.append(part.data(), part.size());
  } catch (const std::bad_alloc&) {
    // A line longer than the memory that can be had (gigabytes, or less in a 32-bit
    // address space) ends the scan of its file, not the run.
    return false;
  }
  return true;
}

}  // namespace check
