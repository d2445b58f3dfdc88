#include "check/script_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "check/byte_search.h"
#include "check/marker_encoding.h"
#include "console/messages.h"

namespace check {

namespace {

namespace bs = byte_search;

constexpr char kLineFeed = '\n';
constexpr std::size_t kNotFound = std::string_view::npos;

// Whether `marker` stands in `text` at `at`. With a marker known at compile time the
// comparison is of fixed length, which the compiler does without a call.
inline bool StandsAt(std::string_view text, std::size_t at, std::string_view marker) {
  return at <= text.size() && marker.size() <= text.size() - at &&
         std::memcmp(text.data() + at, marker.data(), marker.size()) == 0;
}

// The first start of the display marker in `text` at or after `from`, or npos. Its
// second byte, 4C, is rare in Shift-JIS script text (the trail byte of キ and of a few
// kanji), so the search for it skips most bytes sixteen at a time.
std::size_t FindDisplayMarker(std::string_view text, std::size_t from) {
  if (text.size() < kDisplayMarker.size() || from > text.size() - kDisplayMarker.size()) {
    return kNotFound;
  }
  for (std::size_t at = bs::Find(text, kDisplayMarker[1], from + 1); at != kNotFound;
       at = bs::Find(text, kDisplayMarker[1], at + 1)) {
    if (StandsAt(text, at - 1, kDisplayMarker)) {
      return at - 1;
    }
  }
  return kNotFound;
}

// IsDisplayLine for a `text` whose first two display markers start at `first` and
// `second`, for a caller that has found them already; npos, or for `second` any
// position where the marker would not fit in `text`, when there is none.
bool IsDisplayLineFrom(std::string_view text, std::size_t first, std::size_t second) {
  if (first == kNotFound || StandsAt(text, first, kEraseMarker)) {
    return false;
  }
  // Every erase marker begins with a display marker: only those starts can hold one.
  for (std::size_t marker = second; StandsAt(text, marker, kDisplayMarker);
       marker = FindDisplayMarker(text, marker + 1)) {
    if (StandsAt(text, marker, kEraseMarker)) {
      return false;
    }
  }
  return true;
}

// IsDisplayLine for a `text` whose first display marker starts at `first` (npos: none).
bool IsDisplayLineWithFirst(std::string_view text, std::size_t first) {
  return IsDisplayLineFrom(text, first,
                           first == kNotFound ? kNotFound : FindDisplayMarker(text, first + 1));
}

// Checks the complete lines of `bytes`, which end with LF, and returns the number of
// their last line, given `number`, that of the line before them. A line's text is part
// of its bytes, so a line whose bytes hold no display marker is no display line: only
// the lines around the markers are cut out and decided. Lines are counted, in long
// runs, only where a report needs its number and once at the end. Sets `marked` when
// some line's text holds the display marker.
std::int64_t ScanLines(std::string_view bytes, LineDecision& decision, std::int64_t number,
                       bool& marked, console::Console& out) {
  std::size_t counted = 0;  // the lines before this position are in `number`
  std::size_t from = 0;     // the start of the first line not yet looked at
  std::size_t marker = FindDisplayMarker(bytes, 0);
  while (marker != kNotFound) {
    const std::size_t before = bs::FindLast(bytes.substr(from, marker - from), kLineFeed);
    const std::size_t begin = before == kNotFound ? from : from + before + 1;
    const LineSplit line = SplitLine(bytes.substr(begin));  // ends: bytes end in LF
    // No marker starts between `from` and `marker`, so this is the first of the line,
    // and of its text when the text holds all of it.
    const std::size_t first =
        StandsAt(line.text, marker - begin, kDisplayMarker) ? marker - begin : kNotFound;
    // One search past `marker` finds the line's second marker, if it has one, and
    // otherwise a later line's first.
    const std::size_t next = FindDisplayMarker(bytes, marker + 1);
    const std::size_t second = next == kNotFound ? kNotFound : next - begin;
    from = begin + line.end + 1;
    marked = marked || first != kNotFound;
    if (IsDisplayLineFrom(line.text, first, second) && !decision.Matches(line.text)) {
      number +=
          static_cast<std::int64_t>(bs::Count(bytes.substr(counted, begin - counted), kLineFeed)) +
          1;
      counted = from;
      out.WriteReport(number, line.text);
    }
    marker = next == kNotFound || next >= from ? next : FindDisplayMarker(bytes, from);
  }
  return number + static_cast<std::int64_t>(bs::Count(bytes.substr(counted), kLineFeed));
}

void WriteEncodingNote(MarkerEncoding found, console::Console& out) {
  if (found == MarkerEncoding::kNone) {
    return;
  }
  out.WriteText(found == MarkerEncoding::kUtf8 ? console::kSavedAsUtf8 : console::kSavedAsUtf16);
  out.EndLine();
}

}  // namespace

bool IsDisplayLine(std::string_view text) {
  return IsDisplayLineWithFirst(text, FindDisplayMarker(text, 0));
}

void ScanScript(TextReader& text, LineDecision& decision, console::Console& out,
                std::size_t gather_limit) {
  // A script saved in another encoding has no display line to check, and would look
  // clean: what it holds is looked for in the bytes that pass, and past the text's end,
  // until a line shows the Shift-JIS marker. No byte is read twice. A CR that the TextReader leaves
  // before an LF changes nothing there: no form of the marker holds a CR or an LF.
  MarkerEncodingSearch other_encoding;
  bool marked = false;
  LineReader lines(text, gather_limit, &other_encoding);
  std::int64_t number = 0;
  for (;;) {
    const std::string_view bytes = text.Available();
    if (bytes.empty()) {
      break;
    }
    // The complete lines of this chunk at once, then one that runs on past it.
    const std::size_t last = bs::FindLast(bytes, kLineFeed);
    if (last != kNotFound) {
      number = ScanLines(bytes.substr(0, last + 1), decision, number, marked, out);
      if (!marked) {
        other_encoding.Feed(bytes.substr(0, last + 1));
      }
      text.Skip(last + 1);
      continue;
    }
    std::string_view line;
    if (!lines.Next(line)) {
      break;
    }
    ++number;
    const std::size_t first = FindDisplayMarker(line, 0);
    marked = marked || first != kNotFound;
    if (IsDisplayLineWithFirst(line, first) && !decision.Matches(line)) {
      out.WriteReport(number, line);
    }
  }
  if (!marked) {
    // A Ctrl-Z ends the text, not the file: UTF-16 holds the byte 1A in many a
    // character (：, 会, 通, 多), so what such a file holds is looked for to its end.
    if (!lines.failed()) {
      for (std::string_view rest = text.PastEnd(); !rest.empty(); rest = text.PastEnd()) {
        other_encoding.Feed(rest);
      }
    }
    WriteEncodingNote(other_encoding.found(), out);
  }
  // A clean file and one read only in part would otherwise look alike.
  if (text.faulted() || lines.failed()) {
    out.WriteText(console::kFileIncomplete);
    out.EndLine();
  }
}

}  // namespace check
