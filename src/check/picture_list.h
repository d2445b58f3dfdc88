// The standing-picture list: list.txt, a whitespace-separated sequence of tokens
// taken in threes, one entry per complete group.
#pragma once

#include <string>
#include <vector>

#include "check/text_reader.h"

namespace check {

/// One entry of the list: its three tokens in file order.
struct StringList {
  std::string str1;
  std::string str2;
  std::string str3;
};

/// The loaded list: every complete entry in file order, duplicates included.
using PictureList = std::vector<StringList>;

/// Reads tokens from list text, with the two flags of a stream: end-of-file (the
/// text is used up) and failed (a read found no token). Once either is set every
/// further read fails.
class TokenReader {
 public:
  explicit TokenReader(TextReader& text) : text_(text) {}

  /// Reads the next token into `token` and returns true. A token is a maximal run of
  /// bytes other than tab, LF, VT, FF, CR and space, of any length. When no token is
  /// left it sets failed and leaves `token` unchanged. A token that ends the text sets
  /// end-of-file but still counts.
  bool Read(std::string& token);

  /// Reads three tokens into the entry's fields, all three even after a failure; the
  /// entry is complete when the failed flag is clear afterwards.
  bool ReadEntry(StringList& entry);

  bool failed() const { return failed_; }
  bool eof() const { return eof_; }

 private:
  TextReader& text_;
  bool eof_ = false;
  bool failed_ = false;
};

/// True for the six bytes that separate list tokens.
bool IsListWhitespace(char byte);

/// Reads the whole list text and hands each complete entry, in file order, to
/// `take(const StringList&)`. Never fails: the complete groups of three tokens become
/// entries, a last group of one or two tokens is dropped. One StringList is reused for
/// every entry, so that short tokens cost no allocation.
template <typename Take>
void ReadEntries(TextReader& text, Take&& take) {
  TokenReader reader(text);
  StringList entry;
  while (reader.ReadEntry(entry)) {
    take(static_cast<const StringList&>(entry));
  }
}

/// Reads the whole list text into a table, as ReadEntries does.
PictureList LoadList(TextReader& text);

}  // namespace check
