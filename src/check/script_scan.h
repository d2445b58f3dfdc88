// The line-by-line check of one script file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "check/matcher.h"
#include "check/picture_list.h"
#include "check/text_reader.h"
#include "console/console.h"

namespace check {

/// "キャラ": a line holding it shows a standing picture.
inline constexpr std::string_view kDisplayMarker = "\x83\x4C\x83\x83\x83\x89";
/// "キャラ消去": a line holding it takes the picture away and is never checked.
inline constexpr std::string_view kEraseMarker = "\x83\x4C\x83\x83\x83\x89\x8F\xC1\x8B\x8E";

/// Splits text into lines at LF (0x0A). Lines have no length limit; a line's text ends
/// at its first zero byte, and the bytes after that are skipped without being kept, so
/// memory grows with the longest line text only. A last line without LF is a line;
/// a text that ends in LF has no empty line after it. A CR right before the LF, which
/// a reader in CarriageReturns::kKeepBeforeLineFeed mode leaves, is not part of the line.
class LineReader {
 public:
  explicit LineReader(TextReader& text) : text_(text) {}

  /// Reads the next line into `line` and returns true, or returns false when no line
  /// is left. `line` stays valid until the next call.
  bool Next(std::string_view& line);

 private:
  TextReader& text_;
  std::string long_line_;
};

/// True for a line that must name a registered entry: it holds the display marker and
/// not the erase marker.
bool IsDisplayLine(std::string_view line);

/// Checks every line of `text` and writes a report line (two spaces, the line number,
/// ':', the line text) for each display line that `matcher` does not match. Line
/// numbers start at 1 and count every line. `text` may be in either CarriageReturns
/// mode; kKeepBeforeLineFeed is faster. Memory does not grow with the text, only with
/// its longest line.
void ScanScript(TextReader& text, Matcher& matcher, console::Console& out);

/// The same with a matcher built for this one scan.
void ScanScript(TextReader& text, const PictureList& list, console::Console& out);

}  // namespace check
