#include "check/script_scan.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "console/messages.h"

namespace check {

namespace {

constexpr char kEndOfLine = '\n';
constexpr char kCarriageReturn = '\r';
constexpr std::string_view kEraseTail = kEraseMarker.substr(kDisplayMarker.size());
constexpr std::size_t kNotFound = std::string_view::npos;

// The bytes before an LF without the CR that may stand right before it.
std::string_view WithoutCarriageReturn(std::string_view bytes) {
  if (!bytes.empty() && bytes.back() == kCarriageReturn) {
    bytes.remove_suffix(1);
  }
  return bytes;
}

// The part of `bytes` before its first zero byte.
std::string_view UpToZero(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

// The first start of the display marker in `bytes` at or after `from`. The marker's
// second byte, 0x4C, is rare in Shift-JIS text (the trail byte of キ and of few kanji),
// so memchr for it skips most of the text at full speed.
std::size_t FindDisplayMarker(std::string_view bytes, std::size_t from) {
  const std::size_t length = kDisplayMarker.size();
  if (bytes.size() < length || from > bytes.size() - length) {
    return kNotFound;
  }
  const char* const data = bytes.data();
  const char* const last = data + bytes.size() - length + 1;  // last start + 1
  for (const char* start = data + from; start < last;) {
    const void* hit =
        std::memchr(start + 1, kDisplayMarker[1], static_cast<std::size_t>(last - start));
    if (!hit) {
      return kNotFound;
    }
    const char* candidate = static_cast<const char*>(hit) - 1;
    if (std::memcmp(candidate, kDisplayMarker.data(), length) == 0) {
      return static_cast<std::size_t>(candidate - data);
    }
    start = candidate + 1;
  }
  return kNotFound;
}

// Whether a line whose first display marker starts at `marker` holds the erase marker.
// Every erase marker begins with a display marker, so only those starts are looked at.
bool HoldsEraseMarker(std::string_view line, std::size_t marker) {
  for (std::size_t m = marker; m != kNotFound; m = FindDisplayMarker(line, m + 1)) {
    if (line.substr(m + kDisplayMarker.size(), kEraseTail.size()) == kEraseTail) {
      return true;
    }
  }
  return false;
}

// LF bytes in data[0, size). Fixed-length blocks let the compiler use vector compares.
std::size_t CountLineFeeds(const char* data, std::size_t size) {
  constexpr std::size_t kBlock = 128;
  std::size_t count = 0;
  std::size_t i = 0;
  for (; i + kBlock <= size; i += kBlock) {
    // Byte-wide lanes (128 fits in a byte): a wider sum would cost the vectors their width.
    unsigned char block = 0;
    for (std::size_t k = 0; k < kBlock; ++k) {
      block = static_cast<unsigned char>(block + (data[i + k] == kEndOfLine));
    }
    count += block;
  }
  for (; i < size; ++i) {
    count += static_cast<std::size_t>(data[i] == kEndOfLine);
  }
  return count;
}

void Report(std::int64_t number, std::string_view line, console::Console& out) {
  out.WriteText(console::kIndent);
  out.WriteNumber(number);
  out.WriteText(console::kNumberSeparator);
  out.WriteText(line);
  out.EndLine();
}

// Checks the complete lines of `bytes`, which ends with LF, and adds them to `number`.
// Only the display markers are searched for; lines without one are counted, in long
// runs, only when a report needs its number and at the end.
void ScanLines(std::string_view bytes, Matcher& matcher, std::int64_t& number,
               console::Console& out) {
  const char* const data = bytes.data();
  std::size_t counted = 0;  // the lines before this position are in `number`
  std::size_t zero = bytes.find('\0');
  std::size_t marker = FindDisplayMarker(bytes, 0);
  std::size_t from = 0;  // where the line of `marker` may begin at the earliest
  while (marker != kNotFound) {
    const std::size_t line_feed_before = bytes.rfind(kEndOfLine, marker);
    const std::size_t begin =
        line_feed_before == kNotFound || line_feed_before < from ? from : line_feed_before + 1;
    const std::size_t end = bytes.find(kEndOfLine, marker);  // found: bytes ends in LF
    from = end + 1;
    if (zero < begin) {
      zero = bytes.find('\0', begin);
    }
    const std::size_t text_end = std::min(zero, end);
    // Every erase marker begins with a display marker: looking at the markers of this
    // line is enough, and the search for them goes on into the next lines.
    bool erase = false;
    std::size_t next = marker;
    do {
      erase =
          erase || (next + kEraseMarker.size() <= text_end &&
                    bytes.substr(next + kDisplayMarker.size(), kEraseTail.size()) == kEraseTail);
      next = FindDisplayMarker(bytes, next + 1);
    } while (next < end);
    const std::size_t current = marker;
    marker = next;
    // A marker after the line's zero byte is not in its text; a zero byte cannot lie
    // inside a marker.
    if (erase || current >= text_end) {
      continue;
    }
    std::string_view line = WithoutCarriageReturn(bytes.substr(begin, end - begin));
    line = line.substr(0, text_end - begin);
    if (matcher.Matches(line)) {
      continue;
    }
    number += static_cast<std::int64_t>(CountLineFeeds(data + counted, begin - counted)) + 1;
    counted = from;
    Report(number, line, out);
  }
  number += static_cast<std::int64_t>(CountLineFeeds(data + counted, bytes.size() - counted));
}

}  // namespace

bool LineReader::Next(std::string_view& line) {
  std::string_view bytes = text_.Available();
  if (bytes.empty()) {
    return false;
  }
  std::size_t end = bytes.find(kEndOfLine);
  if (end != std::string_view::npos) {
    // The whole line is in the reader's buffer: hand it out without copying.
    line = UpToZero(WithoutCarriageReturn(bytes.substr(0, end)));
    text_.Skip(end + 1);
    return true;
  }
  // The line goes on past this chunk: gather its text until LF or the end of text. A CR
  // kept before the LF is in the same chunk as the LF.
  long_line_.clear();
  bool text_ended = false;  // a zero byte was met: drop the rest of the line
  for (;;) {
    end = bytes.find(kEndOfLine);
    std::string_view part = bytes.substr(0, end);
    if (end != std::string_view::npos) {
      part = WithoutCarriageReturn(part);
    }
    if (!text_ended) {
      std::string_view kept = UpToZero(part);
      long_line_.append(kept.data(), kept.size());
      text_ended = kept.size() < part.size();
    }
    if (end != std::string_view::npos) {
      text_.Skip(end + 1);
      break;
    }
    text_.Skip(bytes.size());
    bytes = text_.Available();
    if (bytes.empty()) {
      break;
    }
  }
  line = long_line_;
  return true;
}

bool IsDisplayLine(std::string_view line) {
  std::size_t marker = FindDisplayMarker(line, 0);
  return marker != kNotFound && !HoldsEraseMarker(line, marker);
}

void ScanScript(TextReader& text, Matcher& matcher, console::Console& out) {
  LineReader lines(text);
  std::int64_t number = 0;
  for (;;) {
    std::string_view bytes = text.Available();
    if (bytes.empty()) {
      return;
    }
    // The complete lines of this chunk at once, then the one that runs on past it.
    std::size_t last = bytes.rfind(kEndOfLine);
    if (last != kNotFound) {
      ScanLines(bytes.substr(0, last + 1), matcher, number, out);
      text.Skip(last + 1);
      if (last + 1 == bytes.size()) {
        continue;
      }
    }
    std::string_view line;
    if (!lines.Next(line)) {
      return;
    }
    ++number;
    if (IsDisplayLine(line) && !matcher.Matches(line)) {
      Report(number, line, out);
    }
  }
}

void ScanScript(TextReader& text, const PictureList& list, console::Console& out) {
  Matcher::Builder entries;
  for (const StringList& entry : list) {
    entries.Add(entry);
  }
  Matcher matcher(std::move(entries));
  ScanScript(text, matcher, out);
}

}  // namespace check
