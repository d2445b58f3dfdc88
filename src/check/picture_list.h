// The standing-picture list: list.txt, a whitespace-separated sequence of tokens
// taken in threes, one entry per complete group.
#pragma once

#include <string>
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

}  // namespace check
