// Where the tokens of a list stand in one line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "check/engine/token_table.h"

namespace check {

/// Sizes that choose between equivalent ways of finding tokens: the answers never
/// depend on them. Tests make them small to reach every way.
struct FinderTuning {
  /// Most automaton states (about 13 bytes each), a terminal (a state where a token
  /// ends, or, at depth K, where longer tokens go on: 36 bytes more) counting as three
  /// more. The automaton holds the tokens' first K bytes for the largest K this allows
  /// (at least 1); a token longer than K is confirmed by a search in the line from where
  /// its first K bytes were found.
  ///
  /// The list caps the states too, and the smaller cap holds: five eighths of a state
  /// per byte of the tokens (TokenTable::byte_count) and three per token (its
  /// terminal), and never less than 2^18 (about 3.4 MiB). So the automaton's states take
  /// at most about 8 bytes per byte of the tokens and 40 per token, whatever the tokens
  /// share, and a list whose automaton at full depth fits in 2^18 keeps its full depth.
  /// Real lists hold about a third of a state per byte beside their terminals, and
  /// random short tokens over few letters about half: they keep the depth this value
  /// alone gives them. What the list's cap holds back is the long chains of states that
  /// tokens sharing nothing past their first bytes make (36,000 random 64-byte tokens:
  /// 27 MiB under this value alone, 20 MiB under both).
  ///
  /// 2^21 states are about 27 MiB. A shallower automaton leaves more tokens to confirm,
  /// each a search from the first start of its first K bytes, which many tokens sharing
  /// them make long: a list of numbered tokens just past the limit would cost several
  /// times one just below it. Numbered tokens share most of their bytes and hold about a
  /// sixth of a state per byte, so the list's cap does not cut them. Tests make this
  /// value small to reach every depth.
  ///
  /// Pinned from above by probe_timed_600k, forty_deep_600k, forty_deep_600k_68,
  /// scattered_automaton_600k and early_lookups (at four times this value their
  /// automata pass twice the plain way's memory + 32 MiB); from below by
  /// TokenFinderTest.SettlesTheTokensOfRealAndSmallListsByItsScan (at a quarter the
  /// bench's picture names are no longer settled by the scan) and
  /// first_tokens_after_160k, whose numbered tokens then take several times as long.
  std::size_t max_states = std::size_t{1} << 21;
  /// Cells (4 bytes each) of the full rows of transitions that the shallowest states
  /// get, one cell per byte class and one more; deeper states search their children.
  /// Pinned from above by TokenFinderTest.HoldsMemoryInProportionToItsList (at four
  /// times this value the rows of random 64-byte tokens pass the memory a list's bytes
  /// and tokens allow). No worst input moves with it, in either direction or with no
  /// dense rows at all.
  std::size_t dense_cells = std::size_t{1} << 19;
  /// The deepest K may go (at least 1). A token's first bytes pin where it may start;
  /// past a few dozen they pin it about as well as all of them, and a long token's
  /// bytes as states would cost 13 bytes each. Pinned from below by
  /// TokenFinderTest.SettlesTheTokensOfRealAndSmallListsByItsScan (at a quarter random
  /// 64-byte tokens are left to searches). Deeper moves no worst input but
  /// two_long_groups, whose long first tokens it settles by the scan and makes quicker.
  std::size_t max_depth = 64;
  /// The line count the finder's per-line stamps start from; tests start it near the
  /// wrap of 32 bits.
  std::uint32_t first_epoch = 0;
  /// The last line count: after it the stamps are cleared and the count starts again
  /// from 1 (at least 1). Tests make it small, so that stamps of earlier turns of the
  /// count are there when it comes round to them again.
  std::uint32_t last_epoch = 0xFFFFFFFFu;
  /// The longest line the automaton reads (it keeps positions in 32 bits, and at most
  /// this value); the queries about a longer line are plain searches of it.
  std::size_t max_scanned_line = 0xFFFFFFFEu;
};

/// Finds, for one line at a time, where the tokens of a TokenTable start.
///
/// Scan reads the line once; the queries that follow are about that line only, until
/// the next Scan. Positions are byte offsets into the line from 0; a token "starts at
/// i" when its bytes equal line[i, i + size). The empty token starts at every position
/// from 0 to the line's length. Bytes are compared as they are: no decoding, and a
/// token may start on the second byte of a double-byte character.
///
/// Cost: a scan is linear in the line's length plus the number of distinct candidates,
/// never in the number of occurrences, and is done in parts of a chosen cost. A query answers in
/// constant time, except that a token that the automaton cannot settle by itself (a long one, or
/// the next start of a token after a given position when it occurs on both sides of it) is looked
/// up with one forward search of the line from that position. A line longer than
/// max_scanned_line (4 GiB less 2 bytes unless tuned) is not read: every token is then
/// a candidate and every query a search, as in the plain chain. The finder keeps a
/// pointer to `tokens`, which must outlive it and take no new token; its scratch for
/// a line is sized when it is built, so a scan and the queries allocate nothing.
/// Memory: about 13 bytes per automaton state (at most one per token byte, and at most
/// five eighths of a state per byte beyond the floor that FinderTuning::max_states
/// states), about
/// 44 per token, and the dense rows.
class TokenFinder {
 public:
  static constexpr std::size_t npos = std::string_view::npos;

  explicit TokenFinder(const TokenTable& tokens, const FinderTuning& tuning = FinderTuning());

  /// Reads `line`, which must stay valid until the next Scan or Start, whole: Start,
  /// ScanOn until done, then every group expanded.
  void Scan(std::string_view line);

  /// Begins a line that is read in parts: ScanOn until done(), then ExpandGroup for
  /// every group seen; only then may the line be queried. `line` must stay valid until
  /// the next Scan or Start.
  void Start(std::string_view line);

  /// Reads on in the line until it is read or `budget` steps are spent, and returns the
  /// steps spent: `byte_steps` per byte read and `candidate_steps` per token or group
  /// that a byte makes a candidate. Stops before a byte when fewer than byte_steps
  /// remain, so it spends at most the budget and one byte's new candidates (at most
  /// max_depth + 1). Reads at least one byte when the budget is at least byte_steps;
  /// byte_steps 0 reads the rest of the line whatever the budget.
  std::size_t ScanOn(std::size_t budget, std::size_t byte_steps, std::size_t candidate_steps = 1);
  bool done() const { return at_ == npos; }
  /// What is left to read: bytes, or while a line too long to read lists every token
  /// as a candidate, tokens (a step each).
  std::size_t unread() const {
    return done() ? 0 : (unscanned_ ? tokens_.size() : line_.size()) - at_;
  }

  /// The groups of long tokens (tokens longer than the automaton's depth, sharing their
  /// first bytes) that the read line holds, known once done(); each is still to be
  /// expanded into its tokens. GroupSize is the count of tokens ExpandGroup adds to the
  /// candidates.
  std::size_t groups() const { return groups_.size(); }
  std::size_t GroupSize(std::size_t group) const;
  void ExpandGroup(std::size_t group);

  /// The ids of the tokens that may start in the line, each once, in no set order:
  /// every token that starts somewhere in it is among them, and some that do not may
  /// be as well (the queries tell). The tokens of a group are among them once it is
  /// expanded.
  const std::vector<std::uint32_t>& candidates() const { return candidates_; }

  /// What a query answers when its search of the line has spent what AllowSearch gave
  /// it: the same query asked again goes on from where the search stopped.
  static constexpr std::size_t kPending = npos - 1;

  /// The steps (see FindToken) that the next query's searches may take, and a little
  /// more (a block of sixteen starts and the comparisons at them), before the query
  /// answers kPending; the same query asked again after another AllowSearch goes on
  /// where the search stopped. Unlimited until it is called.
  void AllowSearch(std::size_t steps);

  /// The first start of token `id` in the line, or npos (or kPending).
  std::size_t First(std::uint32_t id);

  /// The first start of token `id` after `position` (strictly greater), or npos (or
  /// kPending).
  std::size_t NextAfter(std::uint32_t id, std::size_t position);

  /// Some start of token `id` after `position` (strictly greater), or npos (or
  /// kPending).
  std::size_t AnyStartAfter(std::uint32_t id, std::size_t position);

  /// Whether token `id` starts somewhere after `position` (strictly greater), while
  /// searches are not limited by AllowSearch.
  bool StartsAfter(std::uint32_t id, std::size_t position) {
    return AnyStartAfter(id, position) != npos;
  }

 private:
  static constexpr std::uint32_t kUnset = 0xFFFFFFFFu;
  static constexpr std::uint32_t kLong = 0x80000000u;       // token_ref_: a slot of group_tokens_
  static constexpr std::uint32_t kHasOutput = 0x80000000u;  // in dense_

  class Builder;

  // The scan walks codes: a dense state's code is where its row starts in dense_, a
  // sparse state's code follows the rows, so that a dense step needs no multiply.
  std::uint32_t Code(std::uint32_t state) const {
    return state < dense_count_ ? state * stride_ : state - dense_count_ + dense_limit_;
  }
  std::uint32_t StateOf(std::uint32_t code) const {
    return code < dense_limit_ ? code / stride_ : code - dense_limit_ + dense_count_;
  }
  // The code of the state after `byte` from `state`.
  std::uint32_t StepCode(std::uint32_t state, unsigned char byte) const;
  void NextEpoch();
  void MarkSeen(std::uint32_t terminal, std::size_t end);
  void MoveToFront(std::uint32_t terminal);
  void PropagateLastStops();
  std::size_t ListTokens(std::size_t budget);
  std::size_t ScanBytes(std::size_t from, std::size_t end);
  void Finish();
  std::size_t FirstStart(std::uint32_t id);
  std::size_t NextStart(std::uint32_t id, std::size_t position);
  std::size_t AnyStart(std::uint32_t id, std::size_t position);
  std::size_t LastStart(std::uint32_t terminal) const {
    return std::size_t{terminals_[terminal].last_stop} - terminals_[terminal].depth;
  }

  const TokenTable& tokens_;
  std::string_view line_;
  std::vector<std::uint32_t> candidates_;

  // A state of the automaton. States are numbered breadth-first from the root 0; the
  // children of a state are consecutive and sorted by byte.
  struct State {
    std::uint32_t child_begin;  // children: [child_begin, the next state's child_begin)
    std::uint32_t fail;         // the longest proper suffix that is a state
  };
  // A state where a short token ends or behind which long tokens go on (a group), with
  // what one line found of it; all in one place, as the scan touches them together.
  struct Terminal {
    std::uint32_t depth;
    std::uint32_t link;         // the next terminal on the failure chain, or kUnset
    std::uint32_t token;        // the short token ending here, or kUnset
    std::uint32_t group_begin;  // long tokens: group_tokens_[group_begin, the next one's)
    // Of the line, valid when stamp is epoch_:
    std::uint32_t stamp;
    std::uint32_t newer, older;  // the order of last ends, see head_
    std::uint32_t first;         // first start
    std::uint32_t last_stop;     // end + 1 of the last occurrence; 0 while unknown
  };

  std::vector<State> states_;              // and one past the last, for its child_begin
  std::vector<unsigned char> child_byte_;  // the byte on the edge into each state
  std::vector<std::uint32_t> output_;      // the nearest terminal on the failure chain, self
                                           // first, or kUnset
  // States below dense_count_ (all of the shallowest depths) step by one lookup.
  std::uint32_t dense_count_ = 0;
  std::uint32_t classes_ = 1;                    // byte classes; 0 holds bytes on no edge
  std::uint32_t stride_ = 2;                     // a row: a cell per class, then the state's output
  std::uint32_t dense_limit_ = 0;                // dense_count_ * stride_
  std::array<std::uint16_t, 256> byte_class_{};  // byte -> class
  // dense_[s * stride_ + class]: the next state's code, with kHasOutput when the state
  // has an output; dense_[s * stride_ + classes_]: the output of s.
  std::vector<std::uint32_t> dense_;

  std::vector<Terminal> terminals_;  // in state order, and one past the last
  std::vector<std::uint32_t> group_tokens_;
  std::vector<std::uint32_t> slot_group_;  // slot of group_tokens_ -> its terminal
  std::vector<std::uint32_t> token_ref_;   // token -> terminal, or kLong | slot
  std::uint32_t empty_id_ = kUnset;

  // Of the line:
  std::size_t max_scanned_line_;
  bool unscanned_ = false;  // the line was too long to scan: every query is a search
  std::uint32_t epoch_;
  std::uint32_t last_epoch_;
  std::uint32_t head_ = kUnset;        // the deepest outputs met, newest last end first
  std::size_t at_ = npos;              // the next byte to read, npos once the line is read
  std::uint32_t code_ = 0;             // the automaton's code after the bytes read
  std::vector<std::uint32_t> groups_;  // the terminals of the groups met

 public:
  /// The steps (see FindToken) that the queries' searches of lines have taken since the
  /// finder was built: what the queries cost beyond the scan.
  std::size_t search_work() const { return search_work_; }

  /// The bytes the automaton and the scratch for a line hold.
  std::size_t memory_bytes() const;

  /// What the finder has done since it was built, counted where it is done (for tests
  /// that hold what the work is charged to what it was): bytes read by scans, terminals
  /// a scan met for the first time in its line (each a look at a record of its own),
  /// tokens of groups expanded, and queries answered.
  struct Work {
    std::size_t read = 0;
    std::size_t marked = 0;
    std::size_t expanded = 0;
    std::size_t queries = 0;
  };
  const Work& work() const { return work_; }

 private:
  std::size_t Find(std::uint32_t id, std::size_t from);
  std::size_t search_work_ = 0;
  Work work_;
  std::size_t search_limit_ = npos;  // search_work_ at which a search stops
  // A search of the line that stopped: for token `id` from `from`, to go on at `at`.
  struct Stopped {
    bool valid = false;
    std::uint32_t id = 0;
    std::size_t from = 0;
    std::size_t at = 0;
  };
  Stopped stopped_;
};

/// Where `byte` first stands in at[0, size), or null: by the C library's memchr or by the
/// tool's own blocks, whichever was the quicker when timed once in the process (the
/// 32-bit Windows C runtime's memchr goes a byte at a time).
const char* FindByte(const char* at, unsigned char byte, std::size_t size);

/// The first start of `token` in `text` at or after `from`, or npos: the answer of
/// std::string_view::find. Adds to `work` the steps it took: one per sixteen starts
/// looked at, one per start where the token's first and last bytes both stand and one
/// per sixteen bytes compared there; so the time of a search is about proportional to
/// its steps whatever the bytes.
std::size_t FindToken(std::string_view text, std::string_view token, std::size_t from,
                      std::size_t& work);

/// FindToken, stopping before a block of starts (but the first) once `work` has reached
/// `limit`: then answers TokenFinder::kPending with `from` set to where the search goes
/// on.
std::size_t FindTokenWithin(std::string_view text, std::string_view token, std::size_t& from,
                            std::size_t& work, std::size_t limit);

}  // namespace check
