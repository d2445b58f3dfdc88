// The line-by-line check of one script file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "check/line_decision.h"
#include "check/marker_encoding.h"
#include "check/text_reader.h"
#include "console/console.h"

namespace check {

/// "キャラ": a line holding it shows a standing picture.
inline constexpr std::string_view kDisplayMarker = "\x83\x4C\x83\x83\x83\x89";
/// "キャラ消去": a line holding it takes the picture away and is never checked.
inline constexpr std::string_view kEraseMarker = "\x83\x4C\x83\x83\x83\x89\x8F\xC1\x8B\x8E";

/// The first line of some bytes of text, as the tool reads lines.
struct LineSplit {
  /// The line's bytes before its LF, without a CR right before the LF (one that a
  /// TextReader leaves), and only up to the first zero byte: the bytes after that zero
  /// are neither checked nor shown.
  std::string_view text;
  /// Where the LF that ends the line stands, or npos when the bytes hold none (the line
  /// runs on past them).
  std::size_t end;
  /// Whether a zero byte ended `text`.
  bool cut;
};

/// Splits off the first line of `bytes`: the one statement of what a line's text is.
LineSplit SplitLine(std::string_view bytes);

/// True for a line text that must name a registered entry: it holds the display
/// marker and not the erase marker. Bytes are compared as bytes, so a marker may begin
/// on the second byte of a double-byte character.
bool IsDisplayLine(std::string_view text);

/// Splits text into lines at LF (0x0A) and hands out each line's text. Lines have
/// no fixed length limit. A last line without LF is a line; a text that ends in LF has
/// no empty line after it.
///
/// A line that runs past the TextReader's chunk is gathered into memory of the
/// reader's own (only up to its first zero byte). When that memory cannot be had, or
/// the line would pass `gather_limit` bytes, the reader fails: that line and every
/// later one are not delivered, as if the text ended there, and the memory is released.
///
/// Every byte the reader takes from `text`, LF and bytes after a zero byte included, is
/// fed to `seen` (when given) in order, once.
class LineReader {
 public:
  /// No limit but what memory allows.
  static constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);

  explicit LineReader(TextReader& text, std::size_t gather_limit = kNoLimit,
                      MarkerEncodingSearch* seen = nullptr)
      : text_(text), gather_limit_(gather_limit), seen_(seen) {}

  /// Reads the next line's text into `line` and returns true, or returns false when
  /// no line is left (also after a failure). `line` stays valid until the next call.
  bool Next(std::string_view& line);

 private:
  bool Gather(std::string_view& line);
  bool Keep(std::string_view part);
  void Take(std::string_view bytes);

  TextReader& text_;
  std::size_t gather_limit_;
  MarkerEncodingSearch* seen_;
  std::string long_line_;
  bool failed_ = false;
};

/// Checks every line of `text` and writes a report line (two spaces, the line number,
/// ':', the line text) for each display line that `decision` does not match. Line
/// numbers start at 1 and count every line. The scan ends, without a message, where a
/// LineReader with `gather_limit` fails: no line from there on is checked. Memory grows
/// with the longest line only, not with the text.
///
/// When no line's text holds the display marker but the bytes read (every byte up to the
/// end of the text, zero bytes included) hold キャラ as UTF-8, or else as UTF-16 in
/// either byte order, the scan ends with one more line: that the script cannot be
/// checked in that encoding and is to be saved as Shift-JIS.
void ScanScript(TextReader& text, LineDecision& decision, console::Console& out,
                std::size_t gather_limit = LineReader::kNoLimit);

}  // namespace check
