// An Aho-Corasick automaton over the tokens' first K bytes, walked once per line.
#include "check/engine/token_finder.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>

#include "check/byte_search.h"

namespace check {

std::uint32_t TokenFinder::StepCode(std::uint32_t state, unsigned char byte) const {
  const unsigned char* const child_byte = child_byte_.data();
  for (;;) {
    if (state < dense_count_) {
      return dense_[Code(state) + byte_class_[byte]] & ~kHasOutput;
    }
    const State* const s = &states_[state];
    std::uint32_t first = s->child_begin;
    std::uint32_t last = s[1].child_begin;
    // Deep states have a child or two: a linear look beats bisection there.
    while (last - first > 8) {
      const std::uint32_t middle = first + (last - first) / 2;
      if (child_byte[middle] <= byte) {
        first = middle;
      } else {
        last = middle;
      }
    }
    for (; first < last; ++first) {
      if (child_byte[first] == byte) {
        return Code(first);
      }
    }
    if (state == 0) {
      return Code(0);
    }
    state = s->fail;
  }
}

void TokenFinder::NextEpoch() {
  // Once the count comes round, old stamps would read as fresh; clear them instead.
  if (epoch_ >= last_epoch_) {
    for (Terminal& t : terminals_) {
      t.stamp = 0;
    }
    epoch_ = 1;
    return;
  }
  ++epoch_;
}

// The terminals on a chain that are seen are a suffix of it: each was walked to its
// end when it was first seen. So the walk stops at the first one seen before. A seen
// terminal's tokens become candidates.
void TokenFinder::MarkSeen(std::uint32_t terminal, std::size_t end) {
  for (std::uint32_t i = terminal; i != kUnset && terminals_[i].stamp != epoch_;) {
    ++work_.marked;
    Terminal& t = terminals_[i];
    t.stamp = epoch_;
    t.first = static_cast<std::uint32_t>(end + 1 - t.depth);
    t.last_stop = 0;
    if (t.token != kUnset) {
      candidates_.push_back(t.token);
    }
    if (t.group_begin != terminals_[i + 1].group_begin) {
      groups_.push_back(i);
    }
    i = t.link;
  }
}

// Keeps the deepest outputs ordered by their last occurrence, most recent first.
void TokenFinder::MoveToFront(std::uint32_t terminal) {
  Terminal& t = terminals_[terminal];
  if (t.last_stop != 0) {  // in the list, and not at its head
    terminals_[t.newer].older = t.older;
    if (t.older != kUnset) {
      terminals_[t.older].newer = t.newer;
    }
  }
  t.older = head_;
  t.newer = kUnset;
  if (head_ != kUnset) {
    terminals_[head_].newer = terminal;
  }
  head_ = terminal;
}

// A terminal last occurs where the last of the deepest outputs whose chains hold it
// does. Taking those outputs from the latest, a walk up a chain stops at a terminal
// that already holds a later end, whose chain above holds later ends too: every
// terminal is raised at most once.
void TokenFinder::PropagateLastStops() {
  for (std::uint32_t t = head_; t != kUnset; t = terminals_[t].older) {
    const std::uint32_t stop = terminals_[t].last_stop;
    for (std::uint32_t up = terminals_[t].link; up != kUnset && terminals_[up].last_stop < stop;
         up = terminals_[up].link) {
      terminals_[up].last_stop = stop;
    }
  }
}

void TokenFinder::Scan(std::string_view line) {
  Start(line);
  while (!done()) {
    ScanOn(npos, 0);
  }
  for (std::size_t g = 0; g < groups(); ++g) {
    ExpandGroup(g);
  }
}

void TokenFinder::Start(std::string_view line) {
  line_ = line;
  candidates_.clear();
  groups_.clear();
  head_ = kUnset;
  at_ = 0;
  code_ = Code(0);
  stopped_ = Stopped{};
  unscanned_ = line.size() > max_scanned_line_;
  if (!unscanned_) {
    NextEpoch();
  }
}

std::size_t TokenFinder::ScanOn(std::size_t budget, std::size_t byte_steps,
                                std::size_t candidate_steps) {
  if (at_ == npos) {
    return 0;
  }
  if (unscanned_) {
    return ListTokens(budget);
  }
  const std::size_t size = line_.size();
  const std::size_t begin = at_;
  const std::size_t met_before = candidates_.size() + groups_.size();
  std::size_t spent = 0;
  for (;;) {
    std::size_t end = size;
    if (byte_steps != 0) {
      end = begin + std::min(size - begin, spent < budget ? (budget - spent) / byte_steps : 0);
      end = std::max(end, at_);
    }
    if (at_ == end) {
      break;
    }
    const std::size_t from = at_;
    at_ = ScanBytes(at_, end);
    work_.read += at_ - from;
    spent = (at_ - begin) * byte_steps +
            (candidates_.size() + groups_.size() - met_before) * candidate_steps;
  }
  if (at_ == size) {
    Finish();
  }
  return spent;
}

// Every token is a candidate and every query searches the line: the ids are listed in
// parts, one step each.
std::size_t TokenFinder::ListTokens(std::size_t budget) {
  const std::size_t count = std::min(tokens_.size() - at_, std::max<std::size_t>(budget, 1));
  for (std::size_t id = at_; id < at_ + count; ++id) {
    candidates_.push_back(static_cast<std::uint32_t>(id));
  }
  at_ = at_ + count == tokens_.size() ? npos : at_ + count;
  return count;
}

void TokenFinder::Finish() {
  PropagateLastStops();
  if (empty_id_ != kUnset) {
    candidates_.push_back(empty_id_);
  }
  at_ = npos;
}

std::size_t TokenFinder::GroupSize(std::size_t group) const {
  const std::uint32_t t = groups_[group];
  return terminals_[t + 1].group_begin - terminals_[t].group_begin;
}

void TokenFinder::ExpandGroup(std::size_t group) {
  const std::uint32_t t = groups_[group];
  work_.expanded += terminals_[t + 1].group_begin - terminals_[t].group_begin;
  candidates_.insert(candidates_.end(), group_tokens_.begin() + terminals_[t].group_begin,
                     group_tokens_.begin() + terminals_[t + 1].group_begin);
}

// Reads line_[from, end) on from code_, and stops early after a byte that meets a
// terminal not seen before in the line: its candidates count against the part's steps.
// Returns where it stopped.
std::size_t TokenFinder::ScanBytes(std::size_t from, std::size_t end) {
  // Locals, so that the stores below do not make the compiler reload them.
  const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(line_.data());
  const std::uint32_t* const dense = dense_.data();
  const std::uint16_t* const byte_class = byte_class_.data();
  const std::uint32_t* const output = output_.data();
  Terminal* const terminals = terminals_.data();
  const std::uint32_t dense_limit = dense_limit_;
  const std::uint32_t sparse_bias = dense_limit_ - dense_count_;  // code - state
  const std::uint32_t classes = classes_;
  const std::uint32_t epoch = epoch_;
  std::uint32_t code = code_;
  std::size_t i = from;
  while (i < end) {
    std::uint32_t t;
    if (code < dense_limit) {
      // Most bytes end no token: the cell says so without a look at the output.
      const std::uint32_t cell = dense[code + byte_class[bytes[i]]];
      code = cell & ~kHasOutput;
      if ((cell & kHasOutput) == 0) {
        ++i;
        continue;
      }
      t = code < dense_limit ? dense[code + classes] : output[code - sparse_bias];
    } else {
      code = StepCode(code - sparse_bias, bytes[i]);
      t = code < dense_limit ? dense[code + classes] : output[code - sparse_bias];
      if (t == kUnset) {
        ++i;
        continue;
      }
    }
    const bool fresh = terminals[t].stamp != epoch;
    if (fresh) {
      MarkSeen(t, i);
    }
    // Only the deepest output's end is kept here, one write a byte however many
    // tokens end at i; PropagateLastStops hands it up the chain afterwards.
    if (t != head_) {
      MoveToFront(t);
    }
    terminals[t].last_stop = static_cast<std::uint32_t>(i + 1);
    ++i;
    if (fresh) {
      break;
    }
  }
  code_ = code;
  return i;
}

std::size_t TokenFinder::First(std::uint32_t id) {
  const std::size_t start = FirstStart(id);
  work_.queries += start != kPending;
  return start;
}

std::size_t TokenFinder::NextAfter(std::uint32_t id, std::size_t position) {
  const std::size_t start = NextStart(id, position);
  work_.queries += start != kPending;
  return start;
}

std::size_t TokenFinder::AnyStartAfter(std::uint32_t id, std::size_t position) {
  const std::size_t start = AnyStart(id, position);
  work_.queries += start != kPending;
  return start;
}

std::size_t TokenFinder::FirstStart(std::uint32_t id) {
  if (unscanned_) {
    return Find(id, 0);
  }
  if (id == empty_id_) {
    return 0;
  }
  const std::uint32_t ref = token_ref_[id];
  if ((ref & kLong) == 0) {
    return terminals_[ref].stamp == epoch_ ? std::size_t{terminals_[ref].first} : npos;
  }
  const std::uint32_t slot = ref & ~kLong;
  const std::uint32_t group = slot_group_[slot];
  if (terminals_[group].stamp != epoch_) {
    return npos;
  }
  // The token starts where its group's bytes do: not before their first start.
  return Find(id, terminals_[group].first);
}

std::size_t TokenFinder::NextStart(std::uint32_t id, std::size_t position) {
  if (position >= line_.size()) {
    return npos;  // also keeps position + 1 from wrapping
  }
  if (unscanned_) {
    return Find(id, position + 1);
  }
  if (id == empty_id_) {
    return position + 1;
  }
  const std::uint32_t ref = token_ref_[id];
  const std::uint32_t t = (ref & kLong) == 0 ? ref : slot_group_[ref & ~kLong];
  const Terminal& terminal = terminals_[t];
  if (terminal.stamp != epoch_ || LastStart(t) <= position) {
    return npos;
  }
  if ((ref & kLong) == 0 && terminal.first > position) {
    return terminal.first;
  }
  // Between the first and last start: the same search the plain chain makes.
  return Find(id, std::max<std::size_t>(position + 1, terminal.first));
}

std::size_t TokenFinder::AnyStart(std::uint32_t id, std::size_t position) {
  if (position >= line_.size()) {
    return npos;
  }
  if (unscanned_) {
    return Find(id, position + 1);
  }
  if (id == empty_id_) {
    return position + 1;
  }
  const std::uint32_t ref = token_ref_[id];
  if ((ref & kLong) == 0) {
    return terminals_[ref].stamp == epoch_ && LastStart(ref) > position ? LastStart(ref) : npos;
  }
  return NextStart(id, position);
}

// The searches the queries make, and what they cost.

void TokenFinder::AllowSearch(std::size_t steps) {
  search_limit_ = steps > npos - search_work_ ? npos : search_work_ + steps;
}

std::size_t TokenFinder::Find(std::uint32_t id, std::size_t from) {
  const bool goes_on = stopped_.valid && stopped_.id == id && stopped_.from == from;
  std::size_t at = goes_on ? stopped_.at : from;
  const std::size_t found = FindTokenWithin(line_, tokens_[id], at, search_work_, search_limit_);
  stopped_ = found == kPending ? Stopped{true, id, from, at} : Stopped{};
  return found;
}

std::size_t TokenFinder::memory_bytes() const {
  // The states as held, not the room reserved for them, which they never wrote.
  return states_.size() * sizeof(State) + child_byte_.size() +
         output_.capacity() * sizeof(std::uint32_t) + dense_.capacity() * sizeof(std::uint32_t) +
         terminals_.capacity() * sizeof(Terminal) +
         (group_tokens_.capacity() + slot_group_.capacity() + token_ref_.capacity() +
          groups_.capacity() + candidates_.capacity()) *
             sizeof(std::uint32_t);
}

namespace {

using byte_search::Block;
using byte_search::kBlockSize;
using byte_search::Lanes;

// A search's skip passes this many bytes for a step: about what a block of sixteen
// starts takes where the C library's memchr is quick (a block tested and this many
// bytes passed cost about the same on a 64-bit build with wide vectors), and less than
// it takes the tool's own blocks, so that the steps never count more than the search's
// time (absent_first_bytes: lines of 3,500 bytes the first tokens of 37 entries cannot
// start in, where a dearer count would let the engine take as much more beside the plain
// chain). It passes at most kSkipSpan bytes a call, so that a search with little left to
// spend stops soon after.
//
// No worst input moves with either, absent_first_bytes included, at a quarter or four
// times kSkipStep, nor with kSkipSpan at one step, a quarter or four times: a skip is
// as quick as the plain way's own search here, so its count moves the engine's share
// less than the bounds' slack. kSkipStep follows the plain chain's count of its
// searches for a first byte (kMemchrStep in matcher.cc), which absent_first_bytes pins.
constexpr std::size_t kSkipStep = 256;
constexpr std::size_t kSkipSpan = 64 * kSkipStep;
// Blocks without a first byte in a row after which a search skips while skips go no
// further: forty_deep (random lines where a token's first byte stands every sixteen
// bytes or so, and a skip after every empty block costs a call where a block's test
// would do); and how far a skip must go for the next to come after one empty block.
// At 1, forty_deep, forty_deep_600k(_68), scattered_automaton and bisected_pairs take
// much longer, within their bounds; at four times this value no worst input moves.
constexpr std::size_t kEmptyBlocks = 4;

// The tool's own skip: where `byte` first stands in at[0, size), or null.
const char* SkipByBlocks(const char* at, unsigned char byte, std::size_t size) {
  const std::size_t found = byte_search::Find(std::string_view(at, size), static_cast<char>(byte));
  return found != std::string_view::npos ? at + found : nullptr;
}

// Whether the C library's memchr, vector-wide on most 64-bit systems, is quicker than the
// tool's own blocks, which the 32-bit Windows C runtime's byte-at-a-time memchr is
// several times slower than: timed once in a process, on 4 KiB without the byte.
bool MemchrIsQuicker() {
  static const bool quicker = [] {
    const std::string text(4096, 'a');
    auto time = [&text](auto skip) {
      auto best = std::chrono::steady_clock::duration::max();
      for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        std::size_t found = 0;
        for (int i = 0; i < 64; ++i) {
          found += skip(text.data() + i, 'b', text.size() - i) != nullptr;
        }
        best = std::min(best, std::chrono::steady_clock::now() - start +
                                  std::chrono::steady_clock::duration(found));
      }
      return best;
    };
    return time([](const char* at, unsigned char byte, std::size_t size) {
             return static_cast<const char*>(std::memchr(at, byte, size));
           }) <= time(SkipByBlocks);
  }();
  return quicker;
}

// Whether the 16 bytes at `a` and `b` are alike.
bool SameBlock(const char* a, const char* b) {
  Block x;
  Block y;
  byte_search::Load(a, x);
  byte_search::Load(b, y);
  const Lanes differ = x != y;
  return !byte_search::Any(differ);
}

// Whether the 64 bytes at `a` and `b` are alike: four blocks, one test.
bool Same64(const char* a, const char* b) {
  Block x0, x1, x2, x3, y0, y1, y2, y3;
  byte_search::Load(a, x0);
  byte_search::Load(a + 16, x1);
  byte_search::Load(a + 32, x2);
  byte_search::Load(a + 48, x3);
  byte_search::Load(b, y0);
  byte_search::Load(b + 16, y1);
  byte_search::Load(b + 32, y2);
  byte_search::Load(b + 48, y3);
  const Lanes differ = (x0 != y0) | (x1 != y1) | (x2 != y2) | (x3 != y3);
  return !byte_search::Any(differ);
}

// The first block alone, so that a difference near the start costs one step; past it
// the bytes go 64 at a time. A step is counted per sixteen bytes compared.
bool SameBytesCounted(const char* a, const char* b, std::size_t size, std::size_t& work) {
  // Same64's width. Comparing a block at a time instead moves no worst input, the long
  // tokens of shared_prefix and read_cut_tokens included.
  constexpr std::size_t kWide = 4 * kBlockSize;
  std::size_t at = 0;
  if (size >= kBlockSize) {
    ++work;
    if (!SameBlock(a, b)) {
      return false;
    }
    at = kBlockSize;
  }
  for (; at + kWide <= size; at += kWide) {
    work += 4;
    if (!Same64(a + at, b + at)) {
      return false;
    }
  }
  for (; at + kBlockSize <= size; at += kBlockSize) {
    ++work;
    if (!SameBlock(a + at, b + at)) {
      return false;
    }
  }
  return std::memcmp(a + at, b + at, size - at) == 0;
}

}  // namespace

// Blocks of sixteen starts are tested at once for the token's first and last bytes; only
// the starts where both stand have the bytes between compared. Where a block holds no
// first byte at all, a skip goes on to the next one: the C library's memchr (the plain
// way's own search, on most machines the fastest there is through bytes a token cannot
// start at), or the tool's own blocks where those are quicker. So a search costs a step
// per block tested, one per skip and per kSkipStep bytes it passes, plus one per start
// where both bytes stand (and per block of the token compared there), never a call per
// byte where a text is made of the token's first byte.
std::size_t FindTokenWithin(std::string_view text, std::string_view token, std::size_t& from,
                            std::size_t& work, std::size_t limit) {
  const std::size_t size = text.size();
  const std::size_t n = token.size();
  ++work;
  if (from > size || size - from < n) {
    return std::string_view::npos;
  }
  if (n == 0) {
    return from;
  }
  const char* const data = text.data();
  const auto first = static_cast<unsigned char>(token[0]);
  const auto last = static_cast<unsigned char>(token[n - 1]);
  const std::size_t end = size - n + 1;  // starts lie in [from, end)
  std::size_t at = from;
  // Blocks without a first byte in a row, counted without a branch: where a token's first
  // byte stands in about every other block, a branch on it would be mispredicted at every
  // third. A search begins with a skip and skips again after `patience` of them: one
  // while the last skip went far, kEmptyBlocks while skips go a few blocks only (a skip
  // is a call, which a few blocks' tests cost as much as).
  std::size_t patience = kEmptyBlocks;
  std::size_t empty = patience;
  Block firsts_wanted{};
  Block lasts_wanted{};
  if (at + kBlockSize <= end) {
    std::memset(&firsts_wanted, first, sizeof firsts_wanted);
    std::memset(&lasts_wanted, last, sizeof lasts_wanted);
  }
  while (at + kBlockSize <= end) {
    if (work >= limit && at != from) {  // a block at least, so that asking again goes on
      from = at;
      return TokenFinder::kPending;
    }
    ++work;
    if (__builtin_expect(empty >= patience, 0)) {
      // To the next first byte, at most what the search may still spend (and kSkipSpan)
      // at once.
      const std::size_t left = work < limit ? limit - work : 0;
      const std::size_t allowed =
          left >= kSkipSpan / kSkipStep ? kSkipSpan : std::max(left, std::size_t{1}) * kSkipStep;
      const std::size_t span = std::min(end - at, allowed);
      const char* const found = FindByte(data + at, first, span);
      const std::size_t skipped =
          found != nullptr ? static_cast<std::size_t>(found - (data + at)) : span;
      work += skipped / kSkipStep;
      at += skipped;
      patience = skipped >= kEmptyBlocks * kBlockSize ? 1 : kEmptyBlocks;
      empty = found != nullptr ? 0 : patience;
      continue;
    }
    Block heads;
    Block tails;
    byte_search::Load(data + at, heads);
    byte_search::Load(data + at + n - 1, tails);
    const Lanes firsts = heads == firsts_wanted;
    const Lanes both = firsts & (tails == lasts_wanted);
    empty = (empty + 1) & -static_cast<std::size_t>(!byte_search::Any(firsts));
    if (byte_search::Any(both)) {
      std::uint64_t words[2];
      std::memcpy(words, &both, sizeof words);
      for (std::size_t half = 0; half < 2; ++half) {
        for (std::uint64_t w = words[half]; w != 0;) {
          // A set lane is eight set bits: the lowest set bit names the first one.
          const auto bit = static_cast<unsigned>(__builtin_ctzll(w)) & ~7u;
          w &= ~(std::uint64_t{0xFF} << bit);
          const std::size_t lane = half * 8 + bit / 8;
          ++work;
          if (n <= 2 || SameBytesCounted(data + at + lane + 1, token.data() + 1, n - 2, work)) {
            return at + lane;
          }
        }
      }
    }
    at += kBlockSize;
  }
  for (; at < end; ++at) {
    if (static_cast<unsigned char>(data[at]) == first &&
        static_cast<unsigned char>(data[at + n - 1]) == last) {
      ++work;
      if (n <= 2 || SameBytesCounted(data + at + 1, token.data() + 1, n - 2, work)) {
        return at;
      }
    }
  }
  return std::string_view::npos;
}

// Not inlined, so that the block loop of a search keeps its registers.
__attribute__((noinline)) const char* FindByte(const char* at, unsigned char byte,
                                               std::size_t size) {
  return MemchrIsQuicker() ? static_cast<const char*>(std::memchr(at, byte, size))
                           : SkipByBlocks(at, byte, size);
}

std::size_t FindToken(std::string_view text, std::string_view token, std::size_t from,
                      std::size_t& work) {
  return FindTokenWithin(text, token, from, work, std::string_view::npos);
}

}  // namespace check
