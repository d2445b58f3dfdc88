// Script text as lines: what a line's text is, and the reader that hands them out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "check/marker_encoding.h"
#include "check/text_reader.h"

namespace check {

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

/// Splits text into lines at LF (0x0A) and hands out each line's text. Lines have
/// no fixed length limit. A last line without LF is a line; a text that ends in LF has
/// no empty line after it.
///
/// A line that runs past the TextReader's chunk is gathered into memory of the
/// reader's own (only up to its first zero byte). When that memory cannot be had, or
/// the line would pass `gather_limit` bytes, the reader fails: that line and every
/// later one are not delivered, and the memory is released.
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

  /// True once a line could not be gathered: the lines handed out are not all of the
  /// text.
  bool failed() const { return failed_; }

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

}  // namespace check
