// Builds the finder's automaton from the list's tokens.
#include <algorithm>
#include <array>
#include <utility>

#include "check/token_finder.h"

namespace check {

namespace {

unsigned char ByteAt(std::string_view bytes, std::size_t i) {
  return static_cast<unsigned char>(bytes[i]);
}

}  // namespace

// Builds the automaton level by level: the token ids of each state of a level lie
// together in one array, and bucketing them by their next byte gives the next level.
// Every step costs a constant per token byte, so the build is linear in the list.
class TokenFinder::Builder {
 public:
  Builder(TokenFinder& finder, const FinderTuning& tuning)
      : f_(finder),
        tokens_(finder.tokens_),
        max_states_(std::min<std::size_t>(tuning.max_states, std::size_t{1} << 30)),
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
  std::string_view Token(std::uint32_t id) const { return tokens_[id]; }
  std::uint32_t StateCount() const { return static_cast<std::uint32_t>(f_.child_byte_.size()); }

  void BuildTrie();
  bool SplitLevel(std::size_t depth);
  void AddChildren(std::size_t depth);
  void SortByByte(std::uint32_t* first, std::uint32_t* last, std::size_t depth);
  void NumberTerminals();
  void ChooseDense();
  void LinkFailures();
  void BuildRow(std::uint32_t state);
  void SizeScratch();
  // A terminal whose long tokens, if any, are appended next.
  Terminal NewTerminal(std::uint32_t depth, std::uint32_t token) const {
    const auto group_begin = static_cast<std::uint32_t>(f_.group_tokens_.size());
    return {depth, kNone, token, group_begin, 0, kNone, kNone, 0, 0};
  }

  TokenFinder& f_;
  const TokenTable& tokens_;
  const std::size_t max_states_;
  const std::size_t max_depth_;
  const std::size_t dense_cells_;

  // The level being built: its states are level_first_ + k for k < level_count_, and
  // the tokens that go through state k are order_[range_[k], range_[k + 1]).
  std::uint32_t level_first_ = 0;
  std::uint32_t level_count_ = 1;
  std::vector<std::uint32_t> order_;
  std::vector<std::uint32_t> range_;
  // The same tokens less those that end at the level, sorted by their next byte.
  std::vector<std::uint32_t> next_;
  std::vector<std::uint32_t> next_range_;
  std::vector<std::uint32_t> buffer_;
  std::vector<std::uint32_t> state_token_;  // the token ending at each state, or kNone
  std::vector<std::uint32_t> level_begin_{0};
};

void TokenFinder::Builder::BuildTrie() {
  for (std::uint32_t id = 0; id < tokens_.size(); ++id) {
    if (Token(id).empty()) {
      f_.empty_id_ = id;
    } else {
      order_.push_back(id);
    }
  }
  range_ = {0, static_cast<std::uint32_t>(order_.size())};
  buffer_.resize(order_.size());
  f_.child_byte_.push_back(0);
  f_.states_.push_back({0, 0});
  state_token_.push_back(kNone);
  for (std::size_t depth = 0;; ++depth) {
    level_begin_.push_back(StateCount());
    if (!SplitLevel(depth)) {
      break;
    }
    AddChildren(depth);
  }
  for (std::uint32_t s = level_first_; s < StateCount(); ++s) {
    f_.states_[s].child_begin = StateCount();
  }
  f_.states_.push_back({StateCount(), 0});
}

// Drops the tokens that end at this level's states and sorts the rest of each state by
// the byte at `depth`. Returns whether the next level is built: it is when tokens go
// on, and, but for depth 1, when it keeps within max_states and max_depth.
bool TokenFinder::Builder::SplitLevel(std::size_t depth) {
  next_.clear();
  next_range_.assign(std::size_t{level_count_} + 1, 0);
  std::size_t children = 0;
  for (std::uint32_t k = 0; k < level_count_; ++k) {
    next_range_[k] = static_cast<std::uint32_t>(next_.size());
    for (std::uint32_t i = range_[k]; i < range_[k + 1]; ++i) {
      const std::uint32_t id = order_[i];
      if (Token(id).size() == depth) {
        state_token_[level_first_ + k] = id;  // tokens are distinct: at most one
      } else {
        next_.push_back(id);
      }
    }
    std::uint32_t* const first = next_.data() + next_range_[k];
    std::uint32_t* const last = next_.data() + next_.size();
    SortByByte(first, last, depth);
    for (std::uint32_t* p = first; p != last; ++p) {
      children += p == first || ByteAt(Token(*p), depth) != ByteAt(Token(p[-1]), depth);
    }
  }
  next_range_[level_count_] = static_cast<std::uint32_t>(next_.size());
  return !next_.empty() &&
         (depth == 0 || (depth < max_depth_ && StateCount() + children <= max_states_));
}

// Gives every state of the level one child per distinct next byte, in byte order.
void TokenFinder::Builder::AddChildren(std::size_t depth) {
  std::vector<std::uint32_t> child_range;
  for (std::uint32_t k = 0; k < level_count_; ++k) {
    f_.states_[level_first_ + k].child_begin = StateCount();
    for (std::uint32_t i = next_range_[k]; i < next_range_[k + 1]; ++i) {
      const unsigned char byte = ByteAt(Token(next_[i]), depth);
      if (i == next_range_[k] || byte != f_.child_byte_.back()) {
        f_.child_byte_.push_back(byte);
        f_.states_.push_back({0, 0});
        state_token_.push_back(kNone);
        child_range.push_back(i);
      }
    }
  }
  child_range.push_back(static_cast<std::uint32_t>(next_.size()));
  level_first_ += level_count_;
  level_count_ = StateCount() - level_first_;
  order_.swap(next_);
  range_.swap(child_range);
}

// Small runs by insertion, larger ones by counting: linear in the run either way.
void TokenFinder::Builder::SortByByte(std::uint32_t* first, std::uint32_t* last,
                                      std::size_t depth) {
  const std::size_t size = static_cast<std::size_t>(last - first);
  if (size <= 32) {
    for (std::uint32_t* p = first + (size != 0); p < last; ++p) {
      const std::uint32_t id = *p;
      const unsigned char key = ByteAt(Token(id), depth);
      std::uint32_t* q = p;
      for (; q != first && ByteAt(Token(q[-1]), depth) > key; --q) {
        *q = q[-1];
      }
      *q = id;
    }
    return;
  }
  std::array<std::uint32_t, 257> start{};
  for (const std::uint32_t* p = first; p != last; ++p) {
    ++start[ByteAt(Token(*p), depth) + 1u];
  }
  for (std::size_t b = 1; b < start.size(); ++b) {
    start[b] += start[b - 1];
  }
  for (const std::uint32_t* p = first; p != last; ++p) {
    buffer_[start[ByteAt(Token(*p), depth)]++] = *p;
  }
  std::copy(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(size), first);
}

// Terminals in state order: a state where a token ends, and, on the last level, a state
// with tokens going on behind it (a group).
void TokenFinder::Builder::NumberTerminals() {
  const std::uint32_t states = StateCount();
  f_.token_ref_.assign(tokens_.size(), kNone);
  f_.output_.assign(states, kNone);
  std::uint32_t depth = 0;
  for (std::uint32_t s = 0; s < states; ++s) {
    while (s >= level_begin_[depth + 1]) {
      ++depth;
    }
    const bool last_level = s >= level_first_;
    const std::uint32_t k = s - level_first_;
    const bool group = last_level && next_range_[k] != next_range_[k + 1];
    if (state_token_[s] == kNone && !group) {
      continue;
    }
    const auto terminal = static_cast<std::uint32_t>(f_.terminals_.size());
    f_.output_[s] = terminal;
    f_.terminals_.push_back(NewTerminal(depth, state_token_[s]));
    if (state_token_[s] != kNone) {
      f_.token_ref_[state_token_[s]] = terminal;
    }
    if (group) {
      for (std::uint32_t i = next_range_[k]; i < next_range_[k + 1]; ++i) {
        f_.token_ref_[next_[i]] = kLong | static_cast<std::uint32_t>(f_.group_tokens_.size());
        f_.group_tokens_.push_back(next_[i]);
        f_.slot_group_.push_back(terminal);
      }
    }
  }
  f_.terminals_.push_back(NewTerminal(0, kNone));  // ends the last group
  std::vector<std::uint32_t>().swap(state_token_);
  std::vector<std::uint32_t>().swap(order_);
  std::vector<std::uint32_t>().swap(buffer_);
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
      if (output[c] != kNone) {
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
    row[f_.byte_class_[f_.child_byte_[c]]] = f_.output_[c] == kNone ? code : code | kHasOutput;
  }
  row[f_.classes_] = f_.output_[state];
}

void TokenFinder::Builder::SizeScratch() {
  // Vectors grown by doubling give back their slack.
  f_.states_.shrink_to_fit();
  f_.child_byte_.shrink_to_fit();
  f_.terminals_.shrink_to_fit();
  f_.group_tokens_.shrink_to_fit();
  f_.slot_group_.shrink_to_fit();
  f_.memo_stamp_.assign(f_.group_tokens_.size(), 0);
  f_.memo_first_.assign(f_.group_tokens_.size(), 0);
  f_.candidates_.reserve(tokens_.size());
}

TokenFinder::TokenFinder(const TokenTable& tokens, const FinderTuning& tuning)
    : tokens_(tokens),
      max_scanned_line_(std::min<std::size_t>(tuning.max_scanned_line, 0xFFFFFFFEu)),
      epoch_(tuning.first_epoch) {
  Builder(*this, tuning).Run();
}

}  // namespace check
