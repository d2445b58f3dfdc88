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

// The pair of the last two words is looked up as soon as they come, so that its
// bisection's loads overlap the next word's lookup rather than follow it.
bool WordShortcut::LastTwo::Take(std::uint32_t word, const EntryIndex& index) {
  constexpr std::uint32_t kNoToken = TokenTable::kNotFound;
  if (word == kNoToken) {
    return false;  // a word that is no token is passed over
  }
  if (pair != EntryIndex::kNone && (index.roles(word) & EntryIndex::kThird) &&
      index.HasThird(pair, word)) {
    return true;
  }
  pair = last != kNoToken && (index.roles(last) & EntryIndex::kFirst) &&
                 (index.roles(word) & EntryIndex::kSecond)
             ? index.FindPair(last, word)
             : EntryIndex::kNone;
  last = word;
  return false;
}

}  // namespace check
