#include "check/engine/word_matcher.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

#include "check/byte_search.h"
#include "check/shift_jis.h"

namespace check {

namespace {

// What a byte says of the character it starts: an ordinary one-byte character, a
// one-byte separator, a lead byte, or 81, the lead byte of a full-width space.
enum ByteKind : std::uint8_t { kOrdinary, kSeparator, kLead, kLead81 };

struct ByteKinds {
  ByteKind kind[256];
  constexpr ByteKinds() : kind() {
    for (int b = 0; b < 256; ++b) {
      const bool lead = IsShiftJisLeadByte(static_cast<unsigned char>(b));
      kind[b] = b == ' ' || b == '\t' || b == '\v' || b == '\f' ? kSeparator
                : b == 0x81                                     ? kLead81
                : lead                                          ? kLead
                                                                : kOrdinary;
    }
  }
};
constexpr ByteKinds kKinds;

ByteKind KindAt(std::string_view line, std::size_t pos) {
  return kKinds.kind[static_cast<unsigned char>(line[pos])];
}

// The length of the separator at `pos` (a character boundary), or 0 for none.
std::size_t SeparatorAt(std::string_view line, std::size_t pos) {
  const ByteKind kind = KindAt(line, pos);
  if (kind == kSeparator) {
    return 1;
  }
  return kind == kLead81 && pos + 1 < line.size() && line[pos + 1] == '\x40' ? 2 : 0;
}

}  // namespace

bool NextWord(std::string_view line, std::size_t& pos, std::string_view& word) {
  const std::size_t size = line.size();
  while (pos < size) {
    const std::size_t cut = SeparatorAt(line, pos);
    if (cut == 0) {
      break;
    }
    pos += cut;
  }
  const std::size_t start = pos;
  while (pos < size) {
    const ByteKind kind = KindAt(line, pos);
    if (kind == kOrdinary) {
      ++pos;
    } else if (kind == kSeparator || pos + 1 == size) {
      pos += kind == kSeparator ? 0 : 1;  // a lead byte as the last byte stands alone
      break;
    } else if (kind == kLead81 && line[pos + 1] == '\x40') {
      break;
    } else {
      pos += 2;
    }
  }
  word = line.substr(start, pos - start);
  return pos > start;
}

std::size_t FindWord(std::string_view line, std::string_view token, std::size_t pos) {
  std::string_view word;
  while (NextWord(line, pos, word)) {
    if (byte_search::SameBytes(word, token)) {
      return pos;
    }
  }
  return std::string_view::npos;
}

bool WordEntryMatches(std::string_view line, const StringList& entry) {
  // The first word equal to each token is the best one: a later one only leaves fewer
  // words for the next.
  const std::size_t first = FindWord(line, entry.str1, 0);
  if (first == std::string_view::npos) {
    return false;
  }
  const std::size_t second = FindWord(line, entry.str2, first);
  return second != std::string_view::npos &&
         FindWord(line, entry.str3, second) != std::string_view::npos;
}

bool MatchesAnyEntryByWords(std::string_view line, const PictureList& list) {
  for (const StringList& entry : list) {
    if (WordEntryMatches(line, entry)) {
      return true;
    }
  }
  return false;
}

namespace {

constexpr std::size_t kNowhere = std::numeric_limits<std::size_t>::max();
constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;

// Tables larger than this no longer stay in the processor's caches: a random look into
// them then waits for memory, about what walking 48 bytes of a line takes; within them,
// about 4. The steps of the plain chain and of the engine are priced alike, so the price
// moves both sides of the bound together. No worst input of WORD_CASES moves with them
// (8 MiB as 1 or 64 MiB; 4 steps as 1 or 16; 48 as 1, 12 or 192), nor a unit test.
constexpr std::size_t kCachedTables = std::size_t{8} << 20;
constexpr std::uint64_t kCachedProbe = 4;
constexpr std::uint64_t kMissedProbe = 48;

std::uint64_t Log2(std::uint64_t n) {
  std::uint64_t bits = 0;
  while (n >> bits > 1) {
    ++bits;
  }
  return bits;
}

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

}  // namespace

WordMatcher::WordMatcher(Builder&& builder, const WordMatcherTuning& tuning)
    : tokens_(builder.TakeTokens()),
      index_(builder.entries_.data(), builder.entries_.size(), tokens_->size()),
      lookup_(*tokens_),
      plain_(std::move(builder.entries_)),
      cache_(tuning.cache_slots),
      token_slot_(tokens_->size(), kNoSlot),
      pair_slot_(index_.pair_count(), kNoSlot),
      slack_(tuning.plain_slack) {
  plain_.shrink_to_fit();
  // The pairs by second token: counted, then placed.
  const std::uint32_t token_count = tokens_->size();
  second_begin_.assign(std::size_t{token_count} + 1, 0);
  for (std::uint32_t pair = 0; pair < index_.pair_count(); ++pair) {
    ++second_begin_[index_.Second(pair) + 1];
  }
  for (std::uint32_t t = 0; t < token_count; ++t) {
    second_begin_[t + 1] += second_begin_[t];
  }
  by_second_.resize(index_.pair_count());
  std::vector<std::uint32_t> next(second_begin_.begin(), second_begin_.end() - 1);
  for (std::uint32_t first = 0; first < token_count; ++first) {
    const EntryIndex::Range pairs = index_.Pairs(first);
    for (std::uint32_t pair = pairs.begin; pair < pairs.end; ++pair) {
      by_second_[next[index_.Second(pair)]++] = SecondPair{first, pair};
    }
  }
  const std::size_t table_bytes = index_.memory_bytes() + tokens_->memory_bytes() +
                                  token_slot_.size() * 8 + by_second_.size() * 12;
  probe_steps_ = table_bytes > kCachedTables ? kMissedProbe : kCachedProbe;
  bisect_steps_ =
      probe_steps_ + Log2(std::uint64_t{std::max(index_.pair_count(), index_.entry_count())} + 1);
}

bool WordMatcher::Matches(std::string_view line) {
  if (plain_.empty()) {
    return false;
  }
  return cache_.Decided(line, [this](std::string_view text) { return Decide(text); });
}

void WordMatcher::Reset(std::string_view line) {
  Line& l = line_;
  l.text = line;
  l.words = 0;
  l.at = 0;
  l.engine_steps = 0;
  l.plain_steps = 0;
  l.plain_next = 0;
  l.facts = true;
  l.answer = false;
  l.tokens.clear();
  l.firsts.clear();
  l.opened.clear();
  l.asked.clear();
}

bool WordMatcher::Decide(std::string_view line) {
  Reset(line);
  try {
    if (TakeWords()) {
      return line_.answer;
    }
    return false;  // every word taken, no wanted third among them
  } catch (const std::bad_alloc&) {
    // The plain chain needs no scratch; the entries it has already tried stay decided.
    line_.facts = false;
    RunPlainChain(std::numeric_limits<std::uint64_t>::max());
    return line_.answer;
  }
}

// The line's words, each charged for its bytes and its lookup before it is looked up.
// True when the line is decided before its end (answer holds the verdict).
bool WordMatcher::TakeWords() {
  Line& l = line_;
  std::size_t pos = l.at;
  std::string_view word;
  while (NextWord(l.text, pos, word)) {
    if (Charge((pos - l.at) + word.size() / 8 + probe_steps_)) {
      return true;
    }
    const std::uint32_t token = lookup_.Find(word);
    if (token != TokenTable::kNotFound && TakeWord(token)) {
      return true;
    }
    ++l.words;
    l.at = pos;
  }
  return false;
}

// The word at position line_.words, a token: asked for as a third, opening pairs as a
// second, then noted. True when the line is decided.
bool WordMatcher::TakeWord(std::uint32_t token) {
  const std::uint8_t roles = index_.roles(token);
  if ((roles & EntryIndex::kThird) && AskThird(token)) {
    return true;
  }
  if ((roles & EntryIndex::kSecond) && OpenPairs(token)) {
    return true;
  }
  Note(token, roles);
  return false;
}

// Whether some pair opened before this word wants `third`: marked, or found by bisection
// in a pair still asked. A pair is asked until its bisections have cost what marking its
// thirds costs; then they are marked. True when the line is decided.
bool WordMatcher::AskThird(std::uint32_t third) {
  Line& l = line_;
  if (Charge(static_cast<std::uint64_t>(l.asked.size()) * bisect_steps_)) {
    return true;
  }
  const TokenFacts* facts = Find(third);
  l.answer = facts != nullptr && facts->wanted;
  for (std::size_t i = 0; !l.answer && i < l.asked.size();) {
    AskedPair& asked = l.asked[i];
    if (index_.HasThird(asked.pair, third)) {
      l.answer = true;
      break;
    }
    asked.spent += bisect_steps_;
    const EntryIndex::Range thirds = index_.Thirds(asked.pair);
    const std::uint64_t marking = thirds.size() * probe_steps_;
    if (asked.spent < marking) {
      ++i;
      continue;
    }
    if (Charge(marking)) {
      return true;
    }
    for (std::uint32_t place = thirds.begin; place < thirds.end; ++place) {
      Facts(index_.Third(place)).wanted = true;
    }
    l.asked[i] = l.asked.back();
    l.asked.pop_back();
  }
  return l.answer;
}

// Opens the pairs (first, second) whose first token came since second's last word (its
// first one included, for a pair of one token twice): each first's pairs bisected, or
// second's pairs walked, whichever is shorter. True when the line is decided.
bool WordMatcher::OpenPairs(std::uint32_t second) {
  Line& l = line_;
  const TokenFacts* facts = Find(second);
  const std::size_t since = facts != nullptr ? facts->firsts_before : 0;
  const std::size_t previous = facts != nullptr && facts->seen ? facts->last : 0;
  const std::size_t fresh = l.firsts.size() - since;
  const std::uint32_t begin = second_begin_[second];
  const std::uint32_t end = second_begin_[second + 1];
  if (fresh <= end - begin) {
    if (Charge(fresh * bisect_steps_)) {
      return true;
    }
    for (std::size_t i = since; i < l.firsts.size(); ++i) {
      const std::uint32_t pair = index_.FindPair(l.firsts[i], second);
      if (pair != EntryIndex::kNone) {
        Open(pair);
      }
    }
  } else {
    if (Charge(static_cast<std::uint64_t>(end - begin) * probe_steps_)) {
      return true;
    }
    for (std::uint32_t k = begin; k < end; ++k) {
      const TokenFacts* first = Find(by_second_[k].first);
      if (first != nullptr && first->seen && (facts == nullptr || first->first >= previous)) {
        Open(by_second_[k].pair);
      }
    }
  }
  Facts(second).firsts_before = l.firsts.size();
  return false;
}

void WordMatcher::Open(std::uint32_t pair) {
  Line& l = line_;
  Grow(l.opened, OpenPair{pair, l.words});
  pair_slot_[pair] = static_cast<std::uint32_t>(l.opened.size() - 1);
  Grow(l.asked, AskedPair{pair, 0});
}

// The word's own facts, once it has been asked for and has opened its pairs, so that it
// counts only for later words.
void WordMatcher::Note(std::uint32_t token, std::uint8_t roles) {
  Line& l = line_;
  TokenFacts& facts = Facts(token);
  if (!facts.seen) {
    facts.seen = true;
    facts.first = l.words;
    if (roles & EntryIndex::kFirst) {
      Grow(l.firsts, token);
    }
  }
  facts.last = l.words;
}

const WordMatcher::TokenFacts* WordMatcher::Find(std::uint32_t token) const {
  const std::uint32_t slot = token_slot_[token];
  const std::vector<TokenFacts>& tokens = line_.tokens;
  return slot < tokens.size() && tokens[slot].token == token ? &tokens[slot] : nullptr;
}

WordMatcher::TokenFacts& WordMatcher::Facts(std::uint32_t token) {
  const std::uint32_t slot = token_slot_[token];
  std::vector<TokenFacts>& tokens = line_.tokens;
  if (slot < tokens.size() && tokens[slot].token == token) {
    return tokens[slot];
  }
  Grow(tokens, TokenFacts{token, false, false, 0, 0, 0});
  token_slot_[token] = static_cast<std::uint32_t>(tokens.size() - 1);
  return tokens.back();
}

// Appends to a line's scratch, which doubles as it grows (never beyond what the list
// and the line can fill); throws std::bad_alloc when it cannot.
template <typename T>
void WordMatcher::Grow(std::vector<T>& scratch, const T& item) {
  if (scratch.size() == scratch.capacity() && fail_scratch_) {
    throw std::bad_alloc();
  }
  scratch.push_back(item);
}

// Adds `steps` about to be taken to the engine's count; when that is more than the slack
// ahead of the plain chain's, the plain chain is first given as many. True when the line
// is decided (answer holds the verdict); the steps are then never taken.
bool WordMatcher::Charge(std::uint64_t steps) {
  Line& l = line_;
  l.engine_steps = SaturatingAdd(l.engine_steps, steps);
  return l.engine_steps > SaturatingAdd(l.plain_steps, slack_) && RunPlainChain(l.engine_steps);
}

// Entries in list order from where the line's run stopped, until it has taken `until`
// steps. True when it decided the line: an entry matched, or none is left.
bool WordMatcher::RunPlainChain(std::uint64_t until) {
  Line& l = line_;
  bool matched = false;
  while (!matched && l.plain_steps < until && l.plain_next < plain_.size()) {
    matched = TryEntry(plain_[l.plain_next++]);
  }
  if (matched || l.plain_next == plain_.size()) {
    l.answer = matched;
    return true;
  }
  return false;
}

// Whether `entry` matches: each token's first word after the one before, taken from the
// facts of the words the engine has taken and, beyond them, by comparing words.
bool WordMatcher::TryEntry(const EntryIndex::EntryIds& entry) {
  Line& l = line_;
  const std::size_t resume = l.facts ? l.at : 0;
  l.plain_steps += 1 + probe_steps_;
  // Word positions below `taken` are known from the facts; `end` is where comparing
  // words goes on once they are passed.
  std::size_t first = kNowhere;
  std::size_t end = resume;
  const TokenFacts* facts = l.facts ? Find(entry.first) : nullptr;
  if (facts != nullptr && facts->seen) {
    first = facts->first;
  } else {
    l.plain_steps += ScanFor(entry.first, end, end);
    if (end == std::string_view::npos) {
      return false;
    }
  }
  std::size_t second = kNowhere;
  if (first != kNowhere) {
    l.plain_steps += bisect_steps_;
    const std::uint32_t pair = index_.FindPair(entry.first, entry.second);
    const std::uint32_t slot = pair_slot_[pair];
    if (slot < l.opened.size() && l.opened[slot].pair == pair) {
      second = l.opened[slot].at;
    }
  }
  if (second == kNowhere) {
    l.plain_steps += ScanFor(entry.second, end, end);
    if (end == std::string_view::npos) {
      return false;
    }
  } else {
    l.plain_steps += probe_steps_;
    const TokenFacts* third = Find(entry.third);
    if (third != nullptr && third->seen && third->last > second) {
      return true;
    }
  }
  l.plain_steps += ScanFor(entry.third, end, end);
  return end != std::string_view::npos;
}

// Compares the words of the line from `from` with `token`: `end` gets the end of the
// first equal one (or npos); returns the steps, a byte walked each.
std::uint64_t WordMatcher::ScanFor(std::uint32_t token, std::size_t from, std::size_t& end) const {
  end = FindWord(line_.text, (*tokens_)[token], from);
  return (end == std::string_view::npos ? line_.text.size() : end) - from + 1;
}

}  // namespace check
