// The line-by-line check of one script file.
#pragma once

#include <cstddef>
#include <string_view>

#include "check/line_decision.h"
#include "check/line_reader.h"
#include "check/marker_encoding.h"
#include "check/text_reader.h"
#include "console/console.h"

namespace check {

/// "キャラ": a line holding it shows a standing picture.
inline constexpr std::string_view kDisplayMarker = "\x83\x4C\x83\x83\x83\x89";
/// "キャラ消去": a line holding it takes the picture away and is never checked.
inline constexpr std::string_view kEraseMarker = "\x83\x4C\x83\x83\x83\x89\x8F\xC1\x8B\x8E";

/// True for a line text that must name a registered entry: it holds the display
/// marker and not the erase marker. Bytes are compared as bytes, so a marker may begin
/// on the second byte of a double-byte character.
bool IsDisplayLine(std::string_view text);

/// Checks every line of `text` and writes a report line (two spaces, the line number,
/// ':', the line text) for each display line that `decision` does not match. Line
/// numbers start at 1 and count every line. The scan ends where a LineReader with
/// `gather_limit` fails (a line too long for memory) or where reading the source
/// fails: no line from there on is checked, and after the reports a last line says that
/// the file could not be read to its end. Memory grows with the longest line only, not
/// with the text.
///
/// When no line's text holds the display marker but the file's bytes (every byte to the
/// end of the file, past a Ctrl-Z that ends the text too, zero bytes included, CRs
/// dropped) hold キャラ as UTF-8, or else as UTF-16 in either byte order, the scan ends
/// with one more line: that the script cannot be checked in that encoding and is to be
/// saved as Shift-JIS (before the line about an incomplete read, when both apply; a read
/// that fails past the Ctrl-Z counts as well).
void ScanScript(TextReader& text, LineDecision& decision, console::Console& out,
                std::size_t gather_limit = LineReader::kNoLimit);

}  // namespace check
