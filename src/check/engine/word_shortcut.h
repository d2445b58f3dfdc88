// A quick yes for the display line that names its entry word by word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check/engine/entry_index.h"
#include "check/engine/token_table.h"

namespace check {

/// Most display lines name their entry as words of their own, `＠キャラ 美咲 制服 笑顔`,
/// perhaps with parameters after it. A token never holds a whitespace byte, so words
/// (maximal runs of bytes other than tab, LF, VT, FF, CR and space) that equal tokens
/// stand at strictly rising positions, and three such words in a row, passing over
/// the words that are no token, that make an entry are enough for the line to match.
/// Only the yes is sure: a line this does not accept still needs the full decision.
///
/// Only the first kMostWords words are looked at, as the entry comes first in a display
/// line, and lines longer than kLongestLine not at all: a line costs at most that many
/// hash lookups and twice as many bisections here, whatever it holds.
///
/// Both are chosen for the bench's display lines: at 64 bytes realistic-500k takes
/// about three times as long, at 3 words realistic-500k, cast-500k and coded-50k several
/// times; longer lines or more words gain nothing. Matcher.DecidesALineByItsWordsForLessThanItsScan
/// holds the shortcut to the lines it is for (it fails at 64 bytes or 3 words);
/// larger values move no worst input. The WordShortcut tests hold kMostWords itself.
class WordShortcut {
 public:
  static constexpr std::size_t kLongestLine = 256;
  static constexpr int kMostWords = 8;

  /// Keeps references to both, which must outlive it, and a lookup of the tokens of
  /// its own (5 to 8 bytes per token; the table's slots may be given back before).
  WordShortcut(const TokenTable& tokens, const EntryIndex& index)
      : lookup_(tokens), index_(index) {}

  /// True when three consecutive token words of `line` are an entry's str1, str2 and
  /// str3; false when that is not so or not known.
  bool Accepts(std::string_view line) const {
    return Accepts(line, [] { return false; });
  }

  /// Accepts, calling `pay` () before each word is looked up; once it returns true the
  /// words are left and the answer is false.
  template <typename Pay>
  bool Accepts(std::string_view line, Pay pay) const {
    if (line.size() > kLongestLine) {
      return false;
    }
    LastTwo words;
    std::size_t i = 0;
    for (int n = 0; n < kMostWords; ++n) {
      const std::string_view word = NextWord(line, i);
      if (word.empty() || pay()) {
        return false;
      }
      ++looked_up_;
      if (words.Take(lookup_.Find(word), index_)) {
        return true;
      }
    }
    return false;
  }

  /// The words looked up since it was built, for tests that hold what the lookups are
  /// charged to how many there were.
  std::size_t looked_up() const { return looked_up_; }

 private:
  // The last token word of a line, and the pair it makes with the one before (kNone:
  // none).
  struct LastTwo {
    std::uint32_t last = TokenTable::kNotFound;
    std::uint32_t pair = EntryIndex::kNone;
    /// Takes the next word (its token, or kNotFound); true when it ends an entry.
    bool Take(std::uint32_t word, const EntryIndex& index);
  };

  /// The word of `line` at or after `i` (empty at the end), with `i` moved past it.
  static std::string_view NextWord(std::string_view line, std::size_t& i);

  TokenLookup lookup_;
  const EntryIndex& index_;
  mutable std::size_t looked_up_ = 0;
};

}  // namespace check
