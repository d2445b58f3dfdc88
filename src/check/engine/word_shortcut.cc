#include "check/engine/word_shortcut.h"

namespace check {

namespace {

// The bytes that separate tokens in the list, and so words in a line.
bool IsSeparator(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::string_view WordShortcut::NextWord(std::string_view line, std::size_t& i) {
  const std::size_t size = line.size();
  while (i < size && IsSeparator(line[i])) {
    ++i;
  }
  const std::size_t start = i;
  while (i < size && !IsSeparator(line[i])) {
    ++i;
  }
  return line.substr(start, i - start);
}

bool WordShortcut::Words::Take(std::uint32_t word, const EntryIndex& index) {
  constexpr std::uint32_t kNone = TokenTable::kNotFound;
  if (word == kNone) {
    return false;  // a word that is no token is passed over
  }
  if (pair != EntryIndex::kNone && (index.roles(word) & EntryIndex::kThird) &&
      index.HasThird(pair, word)) {
    return true;
  }
  before_last = last;
  last = word;
  // The pair is found as soon as its second word is, and its third tokens asked for
  // from memory while the next word is looked up.
  pair = EntryIndex::kNone;
  if (before_last != kNone && (index.roles(before_last) & EntryIndex::kFirst) &&
      (index.roles(last) & EntryIndex::kSecond)) {
    pair = index.FindPair(before_last, last);
    if (pair != EntryIndex::kNone) {
      index.PrefetchThirds(pair);
    }
  }
  return false;
}

}  // namespace check
