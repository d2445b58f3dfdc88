// Whether a display line names a registered entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "check/engine/decision_cache.h"
#include "check/engine/entry_index.h"
#include "check/engine/token_finder.h"
#include "check/engine/token_table.h"
#include "check/engine/word_shortcut.h"
#include "check/line_decision.h"
#include "check/picture_list.h"

namespace check {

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
  /// How the tokens of a line are found. At most 2^19 automaton states (about 7 MiB):
  /// an automaton far beyond the processor's caches misses them at nearly every byte of
  /// a scan and holds a terminal of 36 bytes at most of its deepest states, while a
  /// shallower one only leaves more tokens to confirm, each a short search that the
  /// plain chain's turns bound.
  FinderTuning finder = [] {
    FinderTuning tuning;
    tuning.max_states = std::size_t{1} << 19;
    return tuning;
  }();
  /// Slots of the cache of recent short lines, 64 bytes each: 4096 are 256 KiB, which
  /// stay in the processor's second-level cache.
  std::size_t cache_slots = 4096;
  /// A first token's list of pairs (and a pair's list of third tokens) is walked when
  /// it is at most this many times as long as the line's candidates for the second
  /// (third) field; otherwise each such candidate is looked up in it by bisection. 0
  /// always bisects, which only tests may do: a line's cost then grows with the
  /// product of its candidates.
  std::uint32_t walk_ratio = 1;
  /// Steps (a walk step, a bisection, sixteen bytes of a search; see FindToken) that
  /// the engine may take on a line beyond its scan, plus one per sixteen bytes of the
  /// line, before the plain chain is given as many. Lines of real lists take fewer.
  std::size_t plain_slack = 64;
  /// Steps of the plain chain per byte of a line that it is given before the line is
  /// scanned (kAuto: chosen by the size of the finder's automaton, a few while it fits
  /// in the processor's caches, many beyond). Candidates beyond a line's length, as the
  /// lines before had them, add to it.
  std::size_t head_start_per_byte = kAuto;
  static constexpr std::size_t kAuto = ~std::size_t{0};
};

/// Decides lines against one list, built once before the scan. Gives exactly the
/// result of MatchesAnyEntry for every line and every list, empty tokens included.
///
/// One scan of the line finds the list's tokens in it; then only entries whose first
/// token occurs are looked at, each at most once, and each with questions about the
/// line that the plain chain asks for the same entry. Lines already decided are
/// answered from a cache of bounded size.
///
/// Memory is linear in the list's distinct tokens and entries, plus 12 bytes per entry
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

   private:
    friend class Matcher;
    TokenTable tokens_;
    std::vector<EntryIndex::EntryIds> entries_;
  };

  explicit Matcher(Builder&& builder, const MatcherTuning& tuning = MatcherTuning());
  Matcher(Matcher&&) = default;
  Matcher(const Matcher&) = delete;
  Matcher& operator=(const Matcher&) = delete;

  /// Whether some entry of the list has its three tokens starting in `line` at strictly
  /// rising positions: MatchesAnyEntry over the entries added. Allocates nothing. Time:
  /// one scan of the line, linear in its length and in the distinct tokens that may
  /// occur in it, plus at most one step per entry whose first token occurs (bisections
  /// take fewer when the line holds few of the other tokens); a short line seen lately
  /// costs only a hash and a comparison. Never much more than the plain chain: the
  /// engine's work on a line beyond one scan of it is dovetailed with the plain chain,
  /// which answers when it decides first; and when a scan is dear the plain chain is
  /// given a head start.
  bool Matches(std::string_view line) override;

  /// The steps (see MatcherTuning::plain_slack) that the last line decided afresh took:
  /// the engine's beyond its scan, and the plain chain's.
  std::size_t engine_steps() const { return engine_steps_; }
  std::size_t plain_steps() const { return plain_steps_; }

 private:
  bool Decide(std::string_view line);
  bool HeadStart(std::string_view line);
  void Candidates(std::string_view line);
  bool Charge(std::size_t steps);
  bool RunPlainChain(std::size_t until);
  bool MatchesFirst(std::uint32_t first);
  bool MatchesPair(std::uint32_t pair, std::uint32_t second, std::size_t first_start);
  template <typename Member, typename Lookup, typename Try>
  bool AnyMember(EntryIndex::Range range, const std::vector<std::uint32_t>& candidates,
                 std::size_t walk_limit, Member member, Lookup lookup, Try try_one);
  std::size_t WalkLimit(std::size_t candidates) const;

  // On the heap, so that the finder's reference to it survives a move of the matcher.
  std::unique_ptr<const TokenTable> tokens_;
  EntryIndex index_;
  TokenFinder finder_;
  WordShortcut words_;
  DecisionCache cache_;
  std::uint32_t walk_ratio_;

  // The current line's candidates for the second and the third field, and the longest
  // lists that are walked rather than bisected for it.
  std::vector<std::uint32_t> seconds_;
  std::vector<std::uint32_t> thirds_;
  std::size_t pair_walk_limit_ = 0;
  std::size_t third_walk_limit_ = 0;

  // The plain chain: the entries in list order, and where the current line's run of it
  // stands (the next entry to try, the steps it took).
  std::vector<EntryIndex::EntryIds> plain_;
  std::string_view line_;
  std::size_t plain_next_ = 0;
  std::size_t plain_steps_ = 0;
  // The engine's steps on the current line beyond its scan, the search steps of the
  // finder already counted in them, and the most it may take before the plain chain
  // is given as many.
  std::size_t engine_steps_ = 0;
  std::size_t search_seen_ = 0;
  std::size_t engine_limit_ = 0;
  std::size_t slack_;
  bool answer_ = false;  // the verdict, once a step above says the line is decided

  // The head start: steps per line byte, the candidates beyond their lines' lengths that
  // the last scans found (a running average), and how far a run of head starts that do
  // not decide the line may go on before they are given only now and then.
  std::size_t head_start_per_byte_;
  std::size_t excess_candidates_ = 0;
  int head_start_trust_ = 8;
  std::uint32_t head_start_skipped_ = 0;
};

}  // namespace check
