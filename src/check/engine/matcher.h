// Whether a display line names a registered entry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "check/engine/decision_cache.h"
#include "check/engine/entry_buffer.h"
#include "check/engine/entry_index.h"
#include "check/engine/prices.h"
#include "check/engine/token_finder.h"
#include "check/engine/token_table.h"
#include "check/engine/word_shortcut.h"
#include "check/line_decision.h"
#include "check/picture_list.h"

namespace check {

class WordMatcher;

/// True when `str1`, `str2` and `str3` of `entry` start in `line` at strictly rising
/// positions. Occurrences may overlap, and bytes are compared without regard for
/// where double-byte characters begin.
bool EntryMatches(std::string_view line, const StringList& entry);

/// True when some entry of `list` matches `line`; false for an empty list. The plain
/// chain, entry by entry in list order: the reference for Matcher.
bool MatchesAnyEntry(std::string_view line, const PictureList& list);

/// Sizes that choose between equivalent ways for Matcher to decide: the answers never
/// depend on them. Tests make them small to reach every way.
struct MatcherTuning {
  /// How the tokens of a line are found.
  FinderTuning finder;
  /// Slots of the cache of recent short lines, 64 bytes each: 4096 are 256 KiB, which
  /// stay in the processor's second-level cache. Chosen for the bench's scripts, which
  /// repeat display lines: one slot makes cast-500k and coded-50k notably slower, and
  /// sixteen times as many a little slower too. No worst input moves with it.
  std::size_t cache_slots = 4096;
  /// A first token's list of pairs (and a pair's list of third tokens) is walked when
  /// it is at most this many times as long as the line's candidates for the second
  /// (third) field; otherwise each such candidate is looked up in it by bisection. 0
  /// always bisects, which only tests may do: a line's cost then grows with the
  /// product of its candidates. Pinned from below by dense_lines (always bisecting, its
  /// lines cost several times as much, still within its bound); walking lists up to 64
  /// times the candidates moves no worst input and no bench configuration.
  std::uint32_t walk_ratio = 1;
  /// What the engine's kinds of work cost in steps; those left 0 are measured when the
  /// finder is built. Tests give them to make the counts the same on every machine.
  Prices prices;
  /// Steps (see FindToken: a search's blocks; or a walk step, a bisection, a byte of a
  /// scan, priced by `prices`) that the engine's count on a line may be ahead of the
  /// plain chain's before the plain chain is given steps to come within it again (a
  /// turn of the plain chain costs only what the engine is over it by: realistic-500k
  /// takes 8 % longer when the plain chain is given the engine's whole count, as the
  /// bench's display lines come near the slack). kTimedSlack: what the tool
  /// spends between two lines the matcher decides, timed on the run (TimedAllowance;
  /// kFirstSlack until timed), so that the time the engine may take on a line beside
  /// what the plain chain takes is time the tool spends on every line anyway, and the
  /// whole run stays within about twice what it takes with the plain chain alone,
  /// however many lines it has. Tests give it, to make the counts the same on every
  /// machine. kFirstSlack moves no worst input at 0 or at 64 times it: it holds for the
  /// first few dozen lines only.
  std::size_t plain_slack = kTimedSlack;
  static constexpr std::size_t kTimedSlack = ~std::size_t{0};
  static constexpr std::size_t kFirstSlack = 64;
  /// The plain chain's steps on lines, all told, after which the finder and the word
  /// lookup are built; until then it decides lines alone. kBuildCost: about what building
  /// them costs. 0 builds them with the matcher.
  std::size_t build_price = kBuildCost;
  static constexpr std::size_t kBuildCost = ~std::size_t{0};
  /// Whether the word lookup is built with the finder. A matcher asked only for every
  /// entry a line matches (ForEachMatch, StartsIn) has no use for it; Matches without it
  /// decides every line that the cache does not by the scan.
  bool word_shortcut = true;
};

/// Decides lines against one list, built once before the scan. Gives exactly the
/// result of MatchesAnyEntry for every line and every list, empty tokens included.
///
/// One scan of the line finds the list's tokens in it; then only entries whose first
/// token occurs are looked at, each at most once, and each with questions about the
/// line that the plain chain asks for the same entry. Lines already decided are
/// answered from a cache of bounded size.
///
/// All the work on a line beyond the plain chain's (the scan, in parts; the tokens of
/// each group of long ones; walks, bisections; the word lookups; searches, which stop
/// after a part to be paid for) is counted in steps of one currency and paid for before
/// it is done where its cost is known first. Whenever the count is more than plain_slack ahead of
/// the plain chain's, the plain chain, run beside it entry by entry from where it stopped, is given
/// the steps that bring it within the slack again; the first of the two to decide answers. So a
/// line costs the engine at most about twice the plain chain's steps on it plus the slack, whatever
/// the lines before it were: nothing of them is kept but the cache's answers.
///
/// Memory is linear in the list's distinct tokens and entries, plus 14 bytes per entry
/// added (the list order, for the plain chain); a line needs no memory of its own. The matcher
/// keeps what it needs, so the entries' strings may go away once added. The scratch of a line and
/// the cache are in the object: one matcher serves one thread.
class Matcher final : public LineDecision {
 public:
  /// Takes entries one at a time, so that a list need not be held whole to build a
  /// matcher.
  class Builder {
   public:
    /// Adds `entry`. Equal entries may be added any number of times, and tokens may be
    /// empty (an empty token starts at every position of a line, its end included).
    void Add(const StringList& entry);

    /// Adds `count` entries, three consecutive tokens of `tokens` each in field order, as
    /// a ListReader batch holds them: as Add on each in order, but quicker, since the
    /// lookups of their tokens overlap. The tokens need not outlive the call.
    void Add(const std::string_view* tokens, std::size_t count);

   private:
    friend class Matcher;
    friend class WordMatcher;  // builds from the same tokens and entries
    static constexpr std::size_t kBatch = 32;
    void AddBatch(const std::string_view* tokens, std::size_t count);
    bool SameAsBefore(const std::string_view* tokens, std::size_t i) const;
    // The tokens, compacted, for the matcher to keep; the builder is left without them.
    std::unique_ptr<const TokenTable> TakeTokens();

    TokenTable tokens_;
    EntryBuffer entries_;
    std::vector<unsigned char> first_bytes_;          // each entry's first token's first byte
    std::vector<unsigned char> second_bytes_;         // and its second
    std::array<std::string_view, 3 * kBatch> fresh_;  // a group's tokens to look up
    std::array<std::uint32_t, 3 * kBatch> fresh_ids_;
  };

  explicit Matcher(Builder&& builder, const MatcherTuning& tuning = MatcherTuning());
  // Not movable: the word shortcut refers to the index inside the matcher.
  Matcher(Matcher&&) = delete;
  Matcher(const Matcher&) = delete;
  Matcher& operator=(const Matcher&) = delete;

  /// Whether some entry of the list has its three tokens starting in `line` at strictly
  /// rising positions: MatchesAnyEntry over the entries added. Allocates nothing but the
  /// finder and the word lookup, once (see built()); should their memory not be had, the
  /// plain chain decides this line and every later one alone, with the same answers. Time:
  /// one scan of the line, linear in its length and in the distinct tokens that may
  /// occur in it, plus at most one step per entry whose first token occurs (bisections
  /// take fewer when the line holds few of the other tokens), and never much more than
  /// twice the plain chain's (see above); a short line seen lately costs only a hash
  /// and a comparison.
  bool Matches(std::string_view line) override;

  /// The steps that the last line decided afresh took: the engine's, and the plain
  /// chain's.
  std::size_t engine_steps() const { return line_.engine_steps; }
  std::size_t plain_steps() const { return line_.plain_steps; }

  /// What the engine's kinds of work cost in steps: the tuning's, and those it left 0 as
  /// measured when the finder was built (0 until then).
  const Prices& prices() const { return prices_; }

  /// What the engine has done on the lines Matches decided afresh since it was built,
  /// counted where the work is done, not where it is charged: for tests that hold
  /// every charge to the work it pays for.
  struct Work {
    std::size_t read = 0;      // bytes of lines the finder scanned
    std::size_t marked = 0;    // tokens' records a scan met first in its line
    std::size_t expanded = 0;  // tokens of groups of long tokens made candidates
    std::size_t sorted = 0;    // candidates sorted into seconds and thirds
    std::size_t queries = 0;   // the finder's queries answered
    std::size_t searched = 0;  // steps of the finder's searches of lines
    std::size_t walked = 0;    // places of the index walked
    std::size_t probes = 0;    // looks of bisections of the index, outside the words
    std::size_t words = 0;     // words the word shortcut looked up (their bisections in)
  };
  Work WorkDone() const;

  /// Whether the finder and the word lookup are built: from the start with a build
  /// price of 0, otherwise once the plain chain has spent as much on lines before; never
  /// when building them ran out of memory.
  bool built() const { return finder_ != nullptr; }

  /// Receives the entries that ForEachMatch finds in a line.
  class MatchSink {
   public:
    /// The distinct entry numbered `entry` (see EntryNumber) matches the line.
    virtual void Found(std::uint32_t entry) = 0;

   protected:
    ~MatchSink() = default;
  };

  /// Hands `sink` every distinct entry added that matches `line` (EntryMatches), each
  /// once, in no set order. Builds the finder and the word lookup first when they are
  /// not yet built. Time: one scan of the line, as Matches takes when it reads one, then
  /// for each first token that starts in it the fewer of its pairs and the line's
  /// candidates for the second field (those a bisection of its pairs each), and for each
  /// pair whose second token starts after the first token the fewer of its third tokens
  /// and the line's candidates for the third field (likewise): the work of the engine on
  /// a line that no entry matches, with no plain chain beside it. So a line costs at
  /// most the scan and a step or a bisection per distinct entry; the queries about long
  /// tokens may search the line, as the plain chain would for the same entry. Should the
  /// finder's memory not be had, every entry added is tried the plain way (three
  /// searches), and one added more than once is handed over as often.
  void ForEachMatch(std::string_view line, MatchSink& sink);

  /// Where a token added starts in a line: its id (the matcher's own numbering of the
  /// distinct tokens) and its offset.
  struct Start {
    std::uint32_t token;
    std::uint32_t at;
  };

  /// Appends to `out` every start in `word` (shorter than 4 GiB) of every distinct
  /// token added, as the token's id and its offset in `word`; the starts of one token
  /// come together, by rising offset. Builds the finder first when it is not yet built.
  /// Time: one scan of the word, then for each token that may start in it a query for
  /// each of its starts and one more, each at most a search of the word. False, with
  /// nothing appended, when the finder's memory (or 4 bytes a token of scratch for
  /// ForEachMatchAmong) cannot be had; then ForEachMatch is the way left.
  bool StartsIn(std::string_view word, std::vector<Start>& out);

  /// Hands `sink` every distinct entry whose three tokens start at strictly rising
  /// offsets among `starts`, each once, in no set order: ForEachMatch of a line in which
  /// `starts` are all the starts of the tokens added, given in any order but each
  /// token's by rising offset. Only after StartsIn has answered true. Time: linear in the
  /// starts, then ForEachMatch's work after its scan, with a bisection of a token's
  /// starts where that would search the line. Allocates only to grow its scratch, once
  /// for the most distinct tokens and starts a call has had.
  void ForEachMatchAmong(const Start* starts, std::size_t count, MatchSink& sink);

  /// How many distinct entries were added; they are numbered from 0.
  std::uint32_t distinct_entries() const { return index_.entry_count(); }

  /// The number among the distinct entries of the entry added `added`th (from 0): two
  /// bisections of the index.
  std::uint32_t EntryNumber(std::size_t added) const;

 private:
  // What one line's decision holds, all of it set for each line by Reset.
  struct Line {
    std::string_view text;
    // Lines decided afresh, counted from 1, for first_seen_.
    std::uint32_t number = 0;
    // The plain chain: the next entry to try, the steps it took.
    std::size_t plain_next = 0;
    std::size_t plain_steps = 0;
    // The engine's steps, the finder's search steps already counted in them, and the
    // count past which the plain chain is given steps.
    std::size_t engine_steps = 0;
    std::size_t search_seen = 0;
    std::size_t engine_limit = 0;
    // The candidates for the second and the third field, and the longest lists that are
    // walked rather than bisected for them.
    std::vector<std::uint32_t> seconds;
    std::vector<std::uint32_t> thirds;
    std::size_t pair_walk_limit = 0;
    std::size_t third_walk_limit = 0;
    bool answer = false;  // the verdict, once a step says the line is decided
  };

  bool Build();
  bool DecidePlainlyUntilBuilt();
  void Reset(std::string_view line);
  bool Decide(std::string_view line);
  void TakeTimedPrices();
  void GatherFollowing(std::string_view line, unsigned char byte, std::size_t from);
  bool ScanLine();
  bool SortCandidates();
  bool ChargeOrDecide(std::size_t steps);
  template <typename Query>
  bool Ask(Query query, std::size_t& answer);
  bool RunPlainChain(std::size_t until);
  bool MatchesFirst(std::uint32_t first);
  bool MatchesPair(std::uint32_t pair, std::uint32_t second, std::size_t first_start);
  template <typename Member, typename Lookup, typename Try>
  bool AnyMember(EntryIndex::Range range, const std::vector<std::uint32_t>& candidates,
                 std::size_t walk_limit, Member member, Lookup lookup, Try try_one);
  std::size_t WalkLimit(std::size_t candidates) const;
  void SplitCandidates(const std::vector<std::uint32_t>& candidates);
  template <typename Starts>
  void EachMatchOfFirst(std::uint32_t first, Starts& starts, MatchSink& sink);
  template <typename Starts>
  void EachMatchOfPair(std::uint32_t pair, std::uint32_t second, std::size_t first_start,
                       Starts& starts, MatchSink& sink);
  void GroupStarts(const Start* starts, std::size_t count);
  void EachMatchPlainly(std::string_view line, MatchSink& sink);
  template <typename Member, typename Lookup, typename Visit>
  void EachMember(EntryIndex::Range range, const std::vector<std::uint32_t>& candidates,
                  std::size_t walk_limit, Member member, Lookup lookup, Visit visit);

  // On the heap, so that the finder's reference to it survives a move of the matcher.
  std::unique_ptr<const TokenTable> tokens_;
  EntryIndex index_;
  // Built once the plain chain has spent what they cost (see DecidePlainlyUntilBuilt).
  FinderTuning finder_tuning_;
  Prices given_prices_;  // those not 0 are not measured
  bool word_shortcut_;
  std::unique_ptr<TokenFinder> finder_;
  std::unique_ptr<WordShortcut> words_;
  DecisionCache cache_;
  std::uint32_t walk_ratio_;

  // The entries in list order, for the plain chain, and the first and second byte of
  // each one's first token (0 for none known).
  EntryBuffer list_order_;
  std::vector<unsigned char> first_bytes_;
  std::vector<unsigned char> second_bytes_;
  // Of the line: where each byte first stands (first_at_), valid where first_seen_ holds
  // the line's number; the bytes that follow the byte somewhere in it (follows_, bits),
  // valid where follows_seen_ does, and how many searches for tokens that begin with it
  // have found nothing (misses_, valid where misses_seen_ holds the line's number).
  std::array<std::uint32_t, 256> first_at_{};
  std::array<std::uint32_t, 256> first_seen_{};
  std::array<std::array<std::uint64_t, 4>, 256> follows_{};
  std::array<std::uint32_t, 256> follows_seen_{};
  std::array<std::uint32_t, 256> misses_{};
  std::array<std::uint32_t, 256> misses_seen_{};
  std::size_t slack_;
  // What building the finder costs, and what the plain chain has spent on lines before.
  std::size_t build_price_;
  std::size_t plain_spent_ = 0;
  // The finder and the word lookup could not get their memory: the plain chain alone.
  bool plain_only_ = false;
  // What the engine's work costs in steps, measured by Build; the word's timed on the
  // lines (word_price_), taken up at the next line so that a line is charged at one
  // price throughout. While a line's words are timed, the plain chain's turns are
  // timed too (turn_ticks_, turns_timed_) and left out.
  Prices prices_;
  TimedPrice word_price_;
  bool timing_turns_ = false;
  double turn_ticks_ = 0;
  std::size_t turns_timed_ = 0;
  // The slack, when it is timed: a decided line picked at random leaves the clock's
  // reading at its end (outside_from_, negative: none) for the next line decided.
  bool timed_slack_;
  TimedAllowance slack_time_;
  double outside_from_ = -1;
  Line line_;
  // The work counted here rather than by the finder, the index or the word shortcut.
  std::size_t walked_ = 0;
  std::size_t sorted_ = 0;
  std::size_t word_probes_ = 0;

  // ForEachMatchAmong's scratch: the place of each token among the line's (kNone
  // between calls), the line's distinct tokens, where each one's starts begin in `at`
  // (and one past the last), and the starts grouped by token.
  struct Among {
    std::vector<std::uint32_t> place;
    std::vector<std::uint32_t> tokens;
    std::vector<std::uint32_t> begin;
    std::vector<std::uint32_t> at;
  };
  Among among_;
};

}  // namespace check
