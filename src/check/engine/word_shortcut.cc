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

bool WordShortcut::LastTwo::Take(std::uint32_t word, const EntryIndex& index) {
  constexpr std::uint32_t kNoToken = TokenTable::kNotFound;
  if (word == kNoToken) {
    return false;  // a word that is no token is passed over
  }
  if (before_last != kNoToken && (index.roles(before_last) & EntryIndex::kFirst) &&
      (index.roles(last) & EntryIndex::kSecond) && (index.roles(word) & EntryIndex::kThird)) {
    const std::uint32_t pair = index.FindPair(before_last, last);
    if (pair != EntryIndex::kNone && index.HasThird(pair, word)) {
      return true;
    }
  }
  before_last = last;
  last = word;
  return false;
}

}  // namespace check
