#include "check/script_scan.h"

#include <cstddef>

#include "check/matcher.h"
#include "console/messages.h"

namespace check {

namespace {

constexpr char kEndOfLine = '\n';

// The part of `bytes` before its first zero byte.
std::string_view UpToZero(std::string_view bytes) {
  return bytes.substr(0, bytes.find('\0'));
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
    line = UpToZero(bytes.substr(0, end));
    text_.Skip(end + 1);
    return true;
  }
  // The line goes on past this chunk: gather its text until LF or the end of text.
  long_line_.clear();
  bool text_ended = false;  // a zero byte was met: drop the rest of the line
  for (;;) {
    end = bytes.find(kEndOfLine);
    std::string_view part = bytes.substr(0, end);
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
  return line.find(kEraseMarker) == std::string_view::npos &&
         line.find(kDisplayMarker) != std::string_view::npos;
}

void ScanScript(TextReader& text, const PictureList& list, console::Console& out) {
  LineReader lines(text);
  const Matcher matcher(list);
  std::int64_t number = 0;
  std::string_view line;
  while (lines.Next(line)) {
    ++number;
    if (!IsDisplayLine(line) || matcher.Matches(line)) {
      continue;
    }
    out.WriteText(console::kIndent);
    out.WriteNumber(number);
    out.WriteText(console::kNumberSeparator);
    out.WriteText(line);
    out.EndLine();
  }
}

}  // namespace check
