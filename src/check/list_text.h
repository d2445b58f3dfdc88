// The whole text of list.txt as the list check reads it, and what its raw bytes held
// that the text no longer shows.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "check/saved_encoding.h"
#include "check/text_reader.h"

namespace check {

/// Watches the raw bytes of a list file on their way to a TextReader for the CRs that
/// the reading drops between two token bytes: there, a CR that no LF follows (a line
/// end of old Macintosh files) joins two tokens into one. Passes every byte on as it
/// came.
class JoinWatch final : public ByteSource {
 public:
  explicit JoinWatch(ByteSource& file) : file_(file) {}

  std::size_t Read(char* buffer, std::size_t size) override;
  bool Faulted() const override { return file_.Faulted(); }

  /// Where such joins are in the text (every CR dropped, up to the first Ctrl-Z): the
  /// place of the byte after the CRs, rising. A join is always inside a token.
  const std::vector<std::size_t>& joins() const { return joins_; }

 private:
  ByteSource& file_;
  std::vector<std::size_t> joins_;
  std::size_t text_at_ = 0;           // text bytes so far
  char before_ = '\n';                // the last text byte so far; whitespace at the start
  bool in_carriage_returns_ = false;  // the last raw byte was a CR
  bool ended_ = false;                // a Ctrl-Z has come: the text is complete
};

/// The list's text, read by TextReader's rules, with every CR gone.
struct ListText {
  std::string text;
  /// JoinWatch::joins of the file.
  std::vector<std::size_t> joins;
  /// Reading failed part-way: `text` is not the whole list.
  bool faulted = false;
  /// How the list was saved, by SavedEncodingTest on the text the tool reads.
  SavedEncoding encoding = SavedEncoding::kShiftJis;
};

/// Reads all of `file`. Runs out of memory by throwing std::bad_alloc or
/// std::length_error. Memory: the text, and a place for each join.
ListText ReadListText(ByteSource& file);

}  // namespace check
