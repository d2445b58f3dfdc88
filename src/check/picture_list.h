// The standing-picture list: list.txt, a whitespace-separated sequence of tokens
// taken in threes, one entry per complete group.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "check/text_reader.h"

namespace check {

/// One entry of the list (one, whatever the name says): the three tokens that a
/// display line must hold in this order, as they stand in the file. Loaded tokens
/// are never empty and hold no whitespace byte.
struct StringList {
  std::string str1;
  std::string str2;
  std::string str3;
};

/// The loaded list: every complete entry in file order, duplicates included.
using PictureList = std::vector<StringList>;

/// True for the six bytes that separate list tokens: tab, LF, VT, FF, CR and space.
bool IsListWhitespace(char byte);

/// Reads the next token of `text` into `token` and returns true: a maximal run of
/// bytes that are not list whitespace, of any length, 0x00 and 0x80..0xFF included.
/// Returns false, leaving `token` as it was, when the text holds no further token;
/// from then on every read returns false.
bool ReadToken(TextReader& text, std::string& token);

/// Reads the next three tokens into the entry's fields and returns true; returns false
/// when the text ends before the third (the fields already read keep those tokens).
bool ReadEntry(TextReader& text, StringList& entry);

/// Reads the whole list text and hands each complete entry, in file order, to
/// `take(const StringList&)`. Never fails: the complete groups of three tokens become
/// entries, a last group of one or two tokens is dropped. One StringList is reused for
/// every entry, so that short tokens cost no allocation.
template <typename Take>
void ReadEntries(TextReader& text, Take&& take) {
  StringList entry;
  while (ReadEntry(text, entry)) {
    take(static_cast<const StringList&>(entry));
  }
}

/// Reads the whole list text into a table, as ReadEntries does.
PictureList LoadList(TextReader& text);

/// Reads the entries of a list text, the same ones as ReadEntries in the same order,
/// a batch at a time and without copying the tokens that lie whole within one chunk
/// of the text: those are views into it. The tokens of an entry that a chunk boundary
/// cuts (the cut token, and the ones of its entry before it) are copied into the
/// reader, whatever their length.
class ListReader {
 public:
  /// The most entries one Next gives: the entries whose token lookups overlap as they are
  /// added (pinned by repeated_load and load_many_entries; 64 or 128 gain nothing).
  static constexpr std::size_t kBatch = 32;
  using Batch = std::string_view[3 * kBatch];

  explicit ListReader(TextReader& text) : text_(text) {}

  /// Reads the next complete entries, at least one and at most kBatch, into `tokens`,
  /// three an entry in field order, and returns how many. Returns 0 once the text holds
  /// no further complete entry, and from then on: a last group of one or two tokens is
  /// dropped. The views are valid until the next call or the reader's end.
  std::size_t Next(Batch& tokens);

 private:
  void Hold(Batch& tokens, std::size_t count);
  void ReadCut(std::string_view& bytes, std::size_t& pos, std::size_t field);

  TextReader& text_;
  // The copies of an entry's tokens around a chunk boundary, by field.
  std::string held_[3];
};

}  // namespace check
