// Builds the finder's automaton from the list's tokens.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "check/engine/counting_sort.h"
#include "check/engine/token_finder.h"

namespace check {

namespace {

unsigned char ByteAt(std::string_view bytes, std::size_t i) {
  return static_cast<unsigned char>(bytes[i]);
}

// How many of the bytes a[from, limit) and b[from, limit) agree before the first that
// differs; both must be at least `limit` long. Eight at a time: a long shared prefix
// is read once, at the speed of the memory.
std::size_t Agreeing(std::string_view a, std::string_view b, std::size_t from, std::size_t limit) {
  std::size_t i = from;
  for (; i + 8 <= limit; i += 8) {
    if (std::memcmp(a.data() + i, b.data() + i, 8) != 0) {
      break;
    }
  }
  while (i < limit && a[i] == b[i]) {
    ++i;
  }
  return i - from;
}

// Grows `v` to hold at least `size` elements, by half again at least, so that a run of
// small growths costs a constant per element.
template <typename T>
void ReserveFor(std::vector<T>& v, std::size_t size) {
  if (size > v.capacity()) {
    v.reserve(std::max(size, v.capacity() + v.capacity() / 2));
  }
}

template <typename T>
void Free(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

}  // namespace

// Builds the automaton level by level. The tokens of every state of a level lie
// together in one array, and sorting each state's run by the next byte gives the next
// level; the array is permuted in place, never copied. A run whose tokens are known to
// share their next bytes goes down that chain of single-child states without a look at
// them, so a prefix that many tokens share is read once, not once per level. Every
// step costs a constant per token byte below K, read at most twice, or per state:
// the build is linear in the list.
class TokenFinder::Builder {
 public:
  Builder(TokenFinder& finder, const FinderTuning& tuning)
      : f_(finder),
        tokens_(finder.tokens_),
        max_states_(std::min({tuning.max_states, std::size_t{1} << 30, ListCap(finder.tokens_)})),
        max_depth_(tuning.max_depth),
        dense_cells_(std::min<std::size_t>(tuning.dense_cells, std::size_t{1} << 28)) {}

  void Run() {
    BuildTrie();
    NumberTerminals();
    ChooseDense();
    LinkFailures();
    SizeScratch();
  }

 private:
  // The tokens that go through one state of the level: order_[begin, end), the one
  // that ends at the state (if any) first once the level is split. `shared` counts the
  // levels below in which all of them go on to one child and none ends (kProbe: not
  // yet known, worth finding out).
  struct Span {
    std::uint32_t begin;
    std::uint32_t end;
    std::uint32_t shared;
  };
  static constexpr std::uint32_t kProbe = 0xFFFFFFFFu;
  // A state costs its State, its edge's byte and its output; a terminal beside its
  // state costs about this many states.
  static constexpr std::size_t kStateBytes = sizeof(State) + 1 + sizeof(std::uint32_t);
  static constexpr std::size_t kTerminalCost = (sizeof(Terminal) + kStateBytes / 2) / kStateBytes;

  // The list's own cap on the states (see FinderTuning::max_states): five eighths of a
  // state per byte of the tokens, the terminals' share per token, and never less than a
  // floor.
  //
  // The factor is pinned from below by forty_deep (100,000 random 7-letter tokens over 16
  // letters, lines of random text over the same letters): 0.50 of a state per byte at its
  // full depth; at half a state per byte it loses its last level, and its lines, which
  // then hold some 6-byte prefixes of tokens, take 5 % longer. Real lists hold less: the
  // bench's realistic list of 500,000 entries (118,645 tokens) 0.34, one of 396,000 such
  // tokens 0.30, numbered tokens 0.16 (first_tokens_after_160k). From above by
  // automaton_memory (36,000 random 64-byte tokens): 0.86 at full depth, 27 MiB under the
  // fixed cap alone against the plain way's 7 MiB. The floor (about 3.4 MiB) leaves its
  // full depth to every list whose automaton fits in it.
  //
  // What holds the factor from below is
  // TokenFinderTest.SettlesTheTokensOfRealAndSmallListsByItsScan (at half a state per byte
  // forty_deep's list is no longer settled by its scan; its time moves less than the bound's
  // slack), and first_tokens_after_100k and _160k take several times as long at an eighth. From
  // above, TokenFinderTest.HoldsMemoryInProportionToItsList (at twice the factor, or with no list
  // cap, random 64-byte tokens pass the memory their bytes allow); automaton_memory then comes near
  // its bound without passing it. The floor moves no worst input at a quarter or four times; at a
  // quarter the same test's small random lists lose their full depth.
  static constexpr std::uint64_t kListStates = 5;  // per kListBytes bytes of the tokens
  static constexpr std::uint64_t kListBytes = 8;
  static constexpr std::uint64_t kListFloor = std::uint64_t{1} << 18;
  static std::size_t ListCap(const TokenTable& tokens) {
    const std::uint64_t cap = std::uint64_t{tokens.byte_count()} * kListStates / kListBytes +
                              std::uint64_t{kTerminalCost} * tokens.size();
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(std::max(cap, kListFloor), std::uint64_t{1} << 30));
  }

  std::string_view Token(std::uint32_t id) const { return tokens_[id]; }
  // How many places ahead of a look at a token its bytes are asked for. No worst input
  // moves with it (a quarter, four times, or never asked ahead), prefix_load and the
  // load_* inputs included.
  static constexpr std::uint32_t kAhead = 32;
  std::uint32_t StateCount() const { return static_cast<std::uint32_t>(f_.child_byte_.size()); }

  void BuildTrie();
  std::size_t SplitLevel(std::size_t depth);
  std::size_t SplitRun(std::uint32_t k, std::size_t depth, bool sort);
  std::uint32_t Shared(const Span& run, std::size_t depth) const;
  void SortByByte(std::uint32_t begin, std::uint32_t end);
  void AddChildren(std::size_t depth, std::size_t children);
  Span Child(std::uint32_t begin, std::uint32_t end, bool only, std::size_t depth) const;
  void NumberTerminals();
  void ChooseDense();
  void LinkFailures();
  void BuildRow(std::uint32_t state);
  void SizeScratch();

  TokenFinder& f_;
  const TokenTable& tokens_;
  const std::size_t max_states_;
  const std::size_t max_depth_;
  const std::size_t dense_cells_;

  // The level being built: state level_first_ + k has the tokens of level_[k].
  std::uint32_t level_first_ = 0;
  std::vector<Span> level_;
  std::vector<Span> next_;
  std::vector<std::uint32_t> order_;   // the non-empty tokens, by run
  std::vector<unsigned char> key_;     // by place in order_: the byte the level sorts by
  std::vector<std::uint32_t> buffer_;  // room to sort the longest run
  std::vector<std::uint32_t> ended_;   // the token ending at each state, or kUnset
  std::size_t ended_count_ = 0;        // the states above the level where a token ends
  std::vector<std::uint32_t> level_begin_{0};
};

void TokenFinder::Builder::BuildTrie() {
  order_.reserve(tokens_.size());
  std::size_t most_states = 1;  // the root, and one a byte of each token's first bytes
  for (std::uint32_t id = 0; id < tokens_.size(); ++id) {
    const std::size_t size = Token(id).size();
    most_states += std::min(size, std::max<std::size_t>(max_depth_, 1));
    if (size == 0) {
      f_.empty_id_ = id;
    } else {
      order_.push_back(id);
    }
  }
  // Room for the most states there can be (SplitLevel lets no more in), asked for at
  // once: growing by copies would hold the old block beside the new one, and the last
  // shrink the whole automaton twice (36,000 random 64-byte tokens, automaton_memory in
  // bench/worst_inputs.py, peaked at twice the automaton). Pages never written are not
  // the process's memory.
  most_states = std::min(most_states, std::max<std::size_t>(max_states_, 257));
  f_.states_.reserve(most_states + 1);
  f_.child_byte_.reserve(most_states);
  ended_.reserve(most_states);
  key_.resize(order_.size());
  buffer_.resize(order_.size());
  level_.push_back({0, static_cast<std::uint32_t>(order_.size()), 0});
  f_.child_byte_.push_back(0);
  f_.states_.push_back({0, 0});
  ended_.push_back(kUnset);
  for (std::size_t depth = 0;; ++depth) {
    level_begin_.push_back(StateCount());
    const std::size_t children = SplitLevel(depth);
    if (children == 0) {
      break;
    }
    AddChildren(depth, children);
  }
  for (std::uint32_t s = level_first_; s < StateCount(); ++s) {
    f_.states_[s].child_begin = StateCount();
  }
  f_.states_.push_back({StateCount(), 0});
  Free(key_);
  Free(buffer_);
  Free(next_);
}

// Finds the token ending at each state of the level and sorts the others of each run by
// the byte at `depth`. Returns how many states the next level has, or 0 when it is not
// built: when no token goes on, or, but for depth 1, when it would pass max_states (its
// terminals counted in) or max_depth.
std::size_t TokenFinder::Builder::SplitLevel(std::size_t depth) {
  const bool deeper = depth == 0 || depth < max_depth_;
  std::size_t children = 0;
  for (std::uint32_t k = 0; k < level_.size(); ++k) {
    children += SplitRun(k, depth, deeper);
    ended_count_ += ended_[level_first_ + k] != kUnset;
  }
  // Were the next level the last, each of its states would be a terminal too.
  const std::size_t cost = StateCount() + children + kTerminalCost * (ended_count_ + children);
  if (children == 0 || !deeper || (depth != 0 && cost > max_states_)) {
    return 0;
  }
  return children;
}

// One run of SplitLevel; returns its number of children (when sorted).
std::size_t TokenFinder::Builder::SplitRun(std::uint32_t k, std::size_t depth, bool sort) {
  Span& run = level_[k];
  if (run.shared == kProbe) {
    run.shared = Shared(run, depth);
  }
  if (run.shared != 0) {
    return 1;
  }
  const std::uint32_t state = level_first_ + k;
  std::uint32_t ended = kUnset;  // tokens are distinct: at most one ends here
  for (std::uint32_t i = run.begin; i < run.end; ++i) {
    // The tokens lie in the table's order, not the level's: the bytes of one some
    // places on are asked for now, so that the look at each does not wait for memory.
    // Written here, not in a function of its own, which the compiler would drop as
    // having no effect.
    // Past the run too: the level's runs come one after another in order_.
    if (i + 2 * kAhead < order_.size()) {
      __builtin_prefetch(tokens_.start_address(order_[i + 2 * kAhead]));
    }
    if (i + kAhead < order_.size()) {
      const std::string_view ahead = Token(order_[i + kAhead]);
      __builtin_prefetch(ahead.data() + std::min(depth, ahead.size()));
    }
    const std::string_view token = Token(order_[i]);
    if (token.size() == depth) {
      ended = i;
    } else {
      key_[i] = ByteAt(token, depth);
    }
  }
  std::uint32_t begin = run.begin;
  if (ended != kUnset) {
    ended_[state] = order_[ended];
    std::swap(order_[ended], order_[begin]);
    key_[ended] = key_[begin];
    ++begin;
  }
  if (!sort || begin == run.end) {
    return 0;
  }
  SortByByte(begin, run.end);
  std::size_t children = 1;
  for (std::uint32_t i = begin + 1; i < run.end; ++i) {
    children += key_[i] != key_[i - 1];
  }
  return children;
}

// How many levels below `depth` all tokens of the run go on to one child without one
// ending: their common bytes from `depth`, short of the shortest token's end. Needs
// no more than max_depth, the deepest level there is.
std::uint32_t TokenFinder::Builder::Shared(const Span& run, std::size_t depth) const {
  const std::string_view first = Token(order_[run.begin]);
  std::size_t limit = std::min(first.size(), std::max(max_depth_, depth + 1));
  for (std::uint32_t i = run.begin + 1; i < run.end && limit > depth; ++i) {
    if (i + kAhead < run.end) {  // as in SplitRun
      const std::string_view ahead = Token(order_[i + kAhead]);
      __builtin_prefetch(ahead.data() + std::min(depth, ahead.size()));
    }
    const std::string_view token = Token(order_[i]);
    limit = std::min(limit, token.size());
    limit = depth + Agreeing(first, token, depth, limit);
  }
  // Short of the shortest token's end: the state where it ends is split as any other.
  return static_cast<std::uint32_t>(std::min<std::size_t>(limit - depth, kProbe - 1));
}

// Small runs by insertion, larger ones by counting: linear in the run either way.
void TokenFinder::Builder::SortByByte(std::uint32_t begin, std::uint32_t end) {
  std::uint32_t* const ids = order_.data();
  unsigned char* const keys = key_.data();
  if (end - begin <= 32) {
    for (std::uint32_t p = begin + 1; p < end; ++p) {
      const std::uint32_t id = ids[p];
      const unsigned char key = keys[p];
      std::uint32_t q = p;
      for (; q != begin && keys[q - 1] > key; --q) {
        ids[q] = ids[q - 1];
        keys[q] = keys[q - 1];
      }
      ids[q] = id;
      keys[q] = key;
    }
    return;
  }
  const unsigned char* const run_keys = keys + begin;
  const std::uint32_t* const run_ids = ids + begin;
  std::uint32_t* const buffer = buffer_.data();
  std::array<std::uint32_t, 256> stop;  // where each byte's tokens end
  CountingPass(
      end - begin, stop.size(), stop.data(), [run_keys](std::size_t i) { return run_keys[i]; },
      [run_ids, buffer](std::size_t i, std::uint32_t to) { buffer[to] = run_ids[i]; });
  std::copy(buffer, buffer + (end - begin), ids + begin);
  std::uint32_t i = begin;
  for (std::size_t b = 0; b < 256; ++b) {
    std::fill(keys + i, keys + begin + stop[b], static_cast<unsigned char>(b));
    i = begin + stop[b];
  }
}

// The run of a new state at depth `depth` + 1: a lone token goes on alone to its end,
// and the only child of its parent may well have more such levels below it.
TokenFinder::Builder::Span TokenFinder::Builder::Child(std::uint32_t begin, std::uint32_t end,
                                                       bool only, std::size_t depth) const {
  if (end - begin == 1) {
    const std::size_t below = std::min(Token(order_[begin]).size() - depth - 1, max_depth_);
    return {begin, end, static_cast<std::uint32_t>(std::min<std::size_t>(below, kProbe - 1))};
  }
  return {begin, end, only ? kProbe : 0};
}

// Gives every state of the level one child per distinct next byte, in byte order.
void TokenFinder::Builder::AddChildren(std::size_t depth, std::size_t children) {
  ReserveFor(f_.child_byte_, StateCount() + children);
  ReserveFor(f_.states_, StateCount() + children + 1);  // and the one past the last
  ReserveFor(ended_, StateCount() + children);
  next_.clear();
  next_.reserve(children);
  for (std::uint32_t k = 0; k < level_.size(); ++k) {
    const Span& run = level_[k];
    f_.states_[level_first_ + k].child_begin = StateCount();
    if (run.shared != 0) {
      f_.child_byte_.push_back(ByteAt(Token(order_[run.begin]), depth));
      next_.push_back({run.begin, run.end, run.shared - 1});
    } else {
      const std::uint32_t begin = run.begin + (ended_[level_first_ + k] != kUnset);
      for (std::uint32_t i = begin; i < run.end;) {
        std::uint32_t j = i + 1;
        while (j < run.end && key_[j] == key_[i]) {
          ++j;
        }
        f_.child_byte_.push_back(key_[i]);
        next_.push_back(Child(i, j, i == begin && j == run.end, depth));
        i = j;
      }
    }
  }
  f_.states_.resize(f_.child_byte_.size(), {0, 0});
  ended_.resize(f_.child_byte_.size(), kUnset);
  level_first_ += static_cast<std::uint32_t>(level_.size());
  level_.swap(next_);
}

// Terminals in state order: a state where a token ends, and, on the last level, a state
// with tokens going on behind it (a group). Every array is sized before it is filled.
void TokenFinder::Builder::NumberTerminals() {
  const std::uint32_t states = StateCount();
  // The groups' tokens, in state order, to the front of order_, which becomes
  // group_tokens_.
  std::size_t terminals = 0;
  for (std::uint32_t s = 0; s < level_first_; ++s) {
    terminals += ended_[s] != kUnset;
  }
  std::uint32_t grouped = 0;
  for (std::uint32_t k = 0; k < level_.size(); ++k) {
    const Span& run = level_[k];
    const std::uint32_t begin = run.begin + (ended_[level_first_ + k] != kUnset);
    terminals += ended_[level_first_ + k] != kUnset || begin != run.end;
    const std::uint32_t size = run.end - begin;
    std::copy(order_.begin() + begin, order_.begin() + run.end, order_.begin() + grouped);
    level_[k] = {grouped, grouped + size, 0};
    grouped += size;
  }
  order_.resize(grouped);
  order_.shrink_to_fit();
  f_.group_tokens_.swap(order_);
  f_.terminals_.reserve(terminals + 1);
  f_.slot_group_.resize(grouped);
  f_.token_ref_.assign(tokens_.size(), kUnset);
  f_.output_.assign(states, kUnset);
  std::uint32_t depth = 0;
  for (std::uint32_t s = 0; s < states; ++s) {
    while (s >= level_begin_[depth + 1]) {
      ++depth;
    }
    const Span* group = s >= level_first_ ? &level_[s - level_first_] : nullptr;
    if (ended_[s] == kUnset && (group == nullptr || group->begin == group->end)) {
      continue;
    }
    const auto terminal = static_cast<std::uint32_t>(f_.terminals_.size());
    f_.output_[s] = terminal;
    // Groups are on the last level only: the terminals above it have none.
    const std::uint32_t group_begin = group != nullptr ? group->begin : 0;
    f_.terminals_.push_back({depth, kUnset, ended_[s], group_begin, 0, kUnset, kUnset, 0, 0});
    if (ended_[s] != kUnset) {
      f_.token_ref_[ended_[s]] = terminal;
    }
    if (group != nullptr) {
      for (std::uint32_t g = group->begin; g < group->end; ++g) {
        f_.token_ref_[f_.group_tokens_[g]] = kLong | g;
        f_.slot_group_[g] = terminal;
      }
    }
  }
  f_.terminals_.push_back(
      {0, kUnset, kUnset, grouped, 0, kUnset, kUnset, 0, 0});  // ends the last group
  Free(ended_);
  Free(level_);
}

// Bytes on no edge share class 0. Dense rows go to every state of the shallowest
// depths whose rows fit in dense_cells: a state's failure target is shallower, so it
// is dense too and a row can copy its target's.
void TokenFinder::Builder::ChooseDense() {
  for (std::uint32_t s = 1; s < StateCount(); ++s) {
    std::uint16_t& cls = f_.byte_class_[f_.child_byte_[s]];
    if (cls == 0) {
      cls = static_cast<std::uint16_t>(f_.classes_++);
    }
  }
  f_.stride_ = f_.classes_ + 1;
  for (std::size_t d = 1; d < level_begin_.size(); ++d) {
    if (std::size_t{level_begin_[d]} * f_.stride_ > dense_cells_) {
      break;
    }
    f_.dense_count_ = level_begin_[d];
  }
  f_.dense_limit_ = f_.dense_count_ * f_.stride_;
  f_.dense_.assign(f_.dense_limit_, 0);
}

// Breadth-first: a state's failure target is shallower, so its links, output and row
// are ready when the state's children are linked.
void TokenFinder::Builder::LinkFailures() {
  std::vector<State>& states = f_.states_;
  std::vector<std::uint32_t>& output = f_.output_;
  for (std::uint32_t s = 0; s < StateCount(); ++s) {
    for (std::uint32_t c = states[s].child_begin; c < states[s + 1].child_begin; ++c) {
      const std::uint32_t fail =
          s == 0 ? 0 : f_.StateOf(f_.StepCode(states[s].fail, f_.child_byte_[c]));
      states[c].fail = fail;
      if (output[c] != kUnset) {
        f_.terminals_[output[c]].link = output[fail];
      } else {
        output[c] = output[fail];
      }
    }
    // After the children's outputs, which the row's cells mark.
    if (s < f_.dense_count_) {
      BuildRow(s);
    }
  }
}

void TokenFinder::Builder::BuildRow(std::uint32_t state) {
  std::uint32_t* row = f_.dense_.data() + f_.Code(state);
  if (state != 0) {
    const std::uint32_t* target = f_.dense_.data() + f_.Code(f_.states_[state].fail);
    std::copy(target, target + f_.classes_, row);
  }
  for (std::uint32_t c = f_.states_[state].child_begin; c < f_.states_[state + 1].child_begin;
       ++c) {
    const std::uint32_t code = f_.Code(c);
    row[f_.byte_class_[f_.child_byte_[c]]] = f_.output_[c] == kUnset ? code : code | kHasOutput;
  }
  row[f_.classes_] = f_.output_[state];
}

void TokenFinder::Builder::SizeScratch() {
  // The vectors grown level by level keep the room reserved for them: what they never
  // wrote costs no memory, and a shrink would copy them. The others were sized exactly.
  f_.groups_.reserve(std::min(f_.terminals_.size(), f_.group_tokens_.size()));
  f_.candidates_.reserve(tokens_.size());
}

TokenFinder::TokenFinder(const TokenTable& tokens, const FinderTuning& tuning)
    : tokens_(tokens),
      max_scanned_line_(std::min<std::size_t>(tuning.max_scanned_line, 0xFFFFFFFEu)),
      epoch_(tuning.first_epoch),
      last_epoch_(std::max<std::uint32_t>(tuning.last_epoch, 1)) {
  Builder(*this, tuning).Run();
}

}  // namespace check
