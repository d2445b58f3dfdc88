#include "check/engine/word_shortcut.h"

namespace check {

namespace {

// The bytes that separate tokens in the list, and so words in a line.
bool IsSeparator(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

bool WordShortcut::Accepts(std::string_view line) const {
  if (line.size() > kLongestLine) {
    return false;
  }
  constexpr std::uint32_t kNone = TokenTable::kNotFound;
  std::uint32_t before_last = kNone;  // the last two token words, the older first
  std::uint32_t last = kNone;
  const std::size_t size = line.size();
  std::size_t i = 0;
  for (int words = 0; words < kMostWords; ++words) {
    while (i < size && IsSeparator(line[i])) {
      ++i;
    }
    if (i == size) {
      return false;
    }
    const std::size_t start = i;
    while (i < size && !IsSeparator(line[i])) {
      ++i;
    }
    const std::uint32_t word = lookup_.Find(line.substr(start, i - start));
    if (word == kNone) {
      continue;
    }
    if (before_last != kNone && (index_.roles(before_last) & EntryIndex::kFirst) &&
        (index_.roles(last) & EntryIndex::kSecond) && (index_.roles(word) & EntryIndex::kThird)) {
      const std::uint32_t pair = index_.FindPair(before_last, last);
      if (pair != EntryIndex::kNone && index_.HasThird(pair, word)) {
        return true;
      }
    }
    before_last = last;
    last = word;
  }
  return false;
}

}  // namespace check
