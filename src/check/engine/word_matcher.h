// Whether a display line names a registered entry as three whole words: the stricter rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "check/engine/decision_cache.h"
#include "check/engine/entry_buffer.h"
#include "check/engine/entry_index.h"
#include "check/engine/matcher.h"
#include "check/engine/token_table.h"
#include "check/line_decision.h"
#include "check/picture_list.h"

namespace check {

/// The words of a line: the text cut at spaces (20), tabs (09), vertical tabs (0B), form
/// feeds (0C) and full-width spaces (81 40), walked as Shift-JIS characters: a byte 81-9F
/// or E0-FC takes the next byte with it (so 81 81 40 is `＝` then `@`), a lead byte as the
/// last byte stands alone. Runs of separators are one cut; no word is empty.
///
/// Moves `pos` (a character boundary of `line`, such as 0 or the end of a word) past the
/// next word and returns true with `word` set to it; false when only separators are left.
bool NextWord(std::string_view line, std::size_t& pos, std::string_view& word);

/// The end of the first word of `line` at or after `pos` (a character boundary) that
/// equals `token` byte for byte, or std::string_view::npos.
std::size_t FindWord(std::string_view line, std::string_view token, std::size_t pos);

/// True when `str1`, `str2` and `str3` of `entry` equal three words of `line` at strictly
/// rising word positions (other words may stand between and around them). A token that is
/// empty or holds a separator equals no word.
bool WordEntryMatches(std::string_view line, const StringList& entry);

/// True when some entry of `list` matches `line` by WordEntryMatches; entries in list
/// order, each token looked for as a whole word. The plain reference for WordMatcher.
bool MatchesAnyEntryByWords(std::string_view line, const PictureList& list);

/// Sizes that choose between equivalent ways for WordMatcher to decide: the answers never
/// depend on them. Tests make them small to reach every way.
struct WordMatcherTuning {
  /// Slots of the cache of recent short lines (see DecisionCache).
  std::size_t cache_slots = 4096;
  /// Steps that the engine's count on a line may be ahead of the plain chain's before the
  /// plain chain is given as many: about what a display line of four or five words costs
  /// the engine, so that such lines never pay for the plain chain.
  std::size_t plain_slack = 128;
};

/// Decides lines against one list by the word rule of WordEntryMatches, not by the loose
/// rule of LineDecision::Matches (tokens starting anywhere): exactly MatchesAnyEntryByWords
/// over the entries added, for every line and every list, empty tokens included.
///
/// The line is split once, left to right, and each word hashed to its token id in the
/// list's token table; what the line says of each token and pair (first and last word
/// position, the pairs opened) is kept in scratch that belongs to the line and is never
/// cleared: each token and pair names its slot there, and a slot counts only when it names
/// it back. As the words come, the indexed search keeps the first tokens seen; a word that
/// is a second token opens the pairs of the first tokens seen since its last occurrence
/// (bisecting each first's pairs, or walking the pairs of that second, whichever is
/// shorter); a word that is a third token wanted by an open pair decides yes. Wanted thirds
/// are asked of each open pair by bisection until those bisections have cost what marking
/// the pair's thirds would, and are marked then. The line's end without a wanted third
/// decides no.
///
/// Beside it runs the plain chain, entries in list order: each one asked of the facts of
/// the words taken so far and, beyond them, by whole-word comparison as
/// MatchesAnyEntryByWords does. Both count their work in steps of one currency (a byte
/// walked; a hash lookup, a fact or a bisection priced by whether the tables stay in the
/// processor's caches), the engine's charged before it is done. Whenever the engine is
/// more than plain_slack steps ahead, the plain chain is given as many; the first of the
/// two to decide answers.
///
/// Contract: a line costs the engine time linear in its length and its words that are
/// tokens, plus the pairs it opens and the thirds it asks for, each pair opened once and
/// each of its thirds marked at most once; and never more than about twice the plain
/// chain's steps on it plus the slack and one entry of the plain chain, which itself
/// costs no more than MatchesAnyEntryByWords on that entry. A short line seen lately costs
/// a hash and a comparison.
///
/// Memory: the list's tokens and entries as Matcher holds them without its finder, plus 8
/// bytes per token and 12 per pair for the line's facts and the pairs by second token. A
/// line's scratch grows with its distinct token words and the pairs it opens (at most the
/// list's), by doubling; should growing it fail, the line is decided by the plain chain
/// alone, with the same answer. One matcher serves one thread.
class WordMatcher final : public LineDecision {
 public:
  /// Takes entries as Matcher's builder does: Add(const StringList&), and
  /// Add(tokens, count) for a ListReader batch.
  using Builder = Matcher::Builder;

  explicit WordMatcher(Builder&& builder, const WordMatcherTuning& tuning = WordMatcherTuning());
  // Not movable: the token lookup refers to the table inside the matcher.
  WordMatcher(WordMatcher&&) = delete;
  WordMatcher(const WordMatcher&) = delete;
  WordMatcher& operator=(const WordMatcher&) = delete;

  /// Whether some entry's three tokens are three words of `line` in that order:
  /// MatchesAnyEntryByWords over the entries added.
  bool Matches(std::string_view line) override;

  /// The steps that the last line decided afresh took: the engine's, and the plain
  /// chain's.
  std::uint64_t engine_steps() const { return line_.engine_steps; }
  std::uint64_t plain_steps() const { return line_.plain_steps; }

  /// Whether the last line decided afresh was left to the plain chain alone because its
  /// scratch could not grow.
  bool fell_back() const { return !line_.facts; }

  /// Makes every later growth of a line's scratch fail as memory running out would: for
  /// tests of the fallback.
  void FailScratchForTesting() { fail_scratch_ = true; }

 private:
  // What the line says of one token: set when it first comes, as a word or as a wanted
  // third.
  struct TokenFacts {
    std::uint32_t token;
    bool seen;          // a word of the line taken so far; first and last hold
    bool wanted;        // some open pair's thirds were marked and this is one
    std::size_t first;  // its first and last word positions
    std::size_t last;
    std::size_t firsts_before;  // the first tokens seen when it last came as a second
  };
  // A pair that a word opened (at its position), and one whose thirds are still asked
  // for by bisection, with what those bisections have cost.
  struct OpenPair {
    std::uint32_t pair;
    std::size_t at;
  };
  struct AskedPair {
    std::uint32_t pair;
    std::uint64_t spent;
  };
  // What one line's decision holds, all of it set for each line by Reset.
  struct Line {
    std::string_view text;
    std::size_t words = 0;  // words the engine has taken, and the byte after them
    std::size_t at = 0;
    std::uint64_t engine_steps = 0;
    std::uint64_t plain_steps = 0;
    std::size_t plain_next = 0;
    bool facts = true;  // false once the scratch could not grow
    bool answer = false;
    std::vector<TokenFacts> tokens;
    std::vector<std::uint32_t> firsts;  // first tokens, in the order they came
    std::vector<OpenPair> opened;
    std::vector<AskedPair> asked;
  };

  void Reset(std::string_view line);
  bool Decide(std::string_view line);
  bool TakeWords();
  bool TakeWord(std::uint32_t token);
  bool AskThird(std::uint32_t token);
  bool OpenPairs(std::uint32_t second);
  void Open(std::uint32_t pair);
  void Note(std::uint32_t token, std::uint8_t roles);
  bool Charge(std::uint64_t steps);
  bool RunPlainChain(std::uint64_t until);
  bool TryEntry(const EntryIndex::EntryIds& entry);
  std::uint64_t ScanFor(std::uint32_t token, std::size_t from, std::size_t& end) const;
  const TokenFacts* Find(std::uint32_t token) const;
  TokenFacts& Facts(std::uint32_t token);
  template <typename T>
  void Grow(std::vector<T>& scratch, const T& item);

  // On the heap, so that the lookup's reference to it survives the builder.
  std::unique_ptr<const TokenTable> tokens_;
  EntryIndex index_;
  TokenLookup lookup_;
  // The pairs of each second token: [second_begin_[t], second_begin_[t + 1]) of
  // by_second_, each pair with its first token.
  std::vector<std::uint32_t> second_begin_;
  struct SecondPair {
    std::uint32_t first;
    std::uint32_t pair;
  };
  std::vector<SecondPair> by_second_;
  // The entries in list order, for the plain chain.
  EntryBuffer plain_;
  DecisionCache cache_;
  // Each token's and each pair's slot in the line's scratch; a slot counts only when the
  // scratch there names the token or pair back.
  std::vector<std::uint32_t> token_slot_;
  std::vector<std::uint32_t> pair_slot_;
  // What a random look into the tables costs, and a bisection of a list of pairs or
  // thirds: more where the tables are beyond the processor's caches.
  std::uint64_t probe_steps_;
  std::uint64_t bisect_steps_;
  std::uint64_t slack_;
  bool fail_scratch_ = false;
  Line line_;
};

}  // namespace check
