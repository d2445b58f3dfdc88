#include "check/engine/matcher.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace check {

bool EntryMatches(std::string_view line, const StringList& entry) {
  // Taking the first occurrence at each step is enough: an earlier start for one
  // token only leaves more room for the next.
  std::size_t p = line.find(entry.str1);
  if (p == std::string_view::npos) {
    return false;
  }
  std::size_t q = line.find(entry.str2, p + 1);
  if (q == std::string_view::npos) {
    return false;
  }
  return line.find(entry.str3, q + 1) != std::string_view::npos;
}

bool MatchesAnyEntry(std::string_view line, const PictureList& list) {
  for (const StringList& entry : list) {
    if (EntryMatches(line, entry)) {
      return true;
    }
  }
  return false;
}

void Matcher::Builder::Add(const StringList& entry) {
  // The three at once: their lookups overlap.
  const std::string_view tokens[] = {entry.str1, entry.str2, entry.str3};
  std::uint32_t ids[3];
  tokens_.Intern(tokens, 3, ids);
  entries_.push_back({ids[0], ids[1], ids[2]});
}

namespace {

// A finder that holds more than this no longer stays in the processor's caches: a scan
// then misses them at many of its bytes, a hundred steps each or more, and the plain
// chain is given this many steps per byte before it.
constexpr std::size_t kCachedFinder = std::size_t{16} << 20;
constexpr std::size_t kMissSteps = 32;
// A scan within the caches still costs a few nanoseconds a byte, about two steps of the
// plain chain, where a line that an early entry matches costs the plain chain three short
// searches: long lines of that kind would cost the engine several times the plain chain.
constexpr std::size_t kCachedSteps = 2;

// A run of head starts that do not decide their lines makes them rare: then one line in
// this many gets one, to see whether that still holds.
constexpr std::uint32_t kHeadStartProbe = 64;

std::size_t SaturatingAdd(std::size_t a, std::size_t b) {
  return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max()
                                                         : a + b;
}

}  // namespace

Matcher::Matcher(Builder&& builder, const MatcherTuning& tuning)
    : tokens_([&builder] {
        // Complete now: the spare room goes before the finder is built, and so do the
        // lookup slots (the word shortcut builds its own after the finder).
        builder.tokens_.Compact();
        return std::make_unique<TokenTable>(std::move(builder.tokens_));
      }()),
      index_(std::vector<EntryIndex::EntryIds>(builder.entries_), tokens_->size()),
      finder_(*tokens_, tuning.finder),
      words_(*tokens_, index_),
      cache_(tuning.cache_slots),
      walk_ratio_(tuning.walk_ratio),
      plain_(std::move(builder.entries_)),
      slack_(tuning.plain_slack),
      head_start_per_byte_(tuning.head_start_per_byte) {
  // Each candidate comes once per line, so these never grow.
  seconds_.reserve(index_.role_count(EntryIndex::kSecond));
  thirds_.reserve(index_.role_count(EntryIndex::kThird));
  plain_.shrink_to_fit();
  if (head_start_per_byte_ == MatcherTuning::kAuto) {
    head_start_per_byte_ = finder_.memory_bytes() > kCachedFinder ? kMissSteps : kCachedSteps;
  }
}

bool Matcher::Matches(std::string_view line) {
  if (!DecisionCache::Fits(line)) {
    return Decide(line);
  }
  const std::size_t hash = HashLine(line);
  const DecisionCache::Answer known = cache_.Find(line, hash);
  if (known != DecisionCache::Answer::kUnknown) {
    return known == DecisionCache::Answer::kYes;
  }
  const bool answer = Decide(line);
  cache_.Put(line, hash, answer);
  return answer;
}

std::size_t Matcher::WalkLimit(std::size_t candidates) const {
  const std::size_t most = std::numeric_limits<std::size_t>::max();
  return candidates != 0 && walk_ratio_ > most / candidates ? most : candidates * walk_ratio_;
}

// The engine and the plain chain take turns on a line: the engine goes on while its
// steps beyond the scan stay within the plain chain's and a slack, then the plain chain
// is given as many. Whichever decides first answers, so a line costs the engine at most
// about twice the cheaper of the two, and its scan.
bool Matcher::Decide(std::string_view line) {
  line_ = line;
  plain_next_ = 0;
  plain_steps_ = 0;
  engine_steps_ = 0;
  engine_limit_ = SaturatingAdd(slack_, line.size() / 16);
  if ((head_start_per_byte_ | excess_candidates_) != 0 && HeadStart(line)) {
    return answer_;
  }
  // After the head start: where the list's first entries keep deciding lines, they are
  // cheaper than the words' lookups too.
  if (words_.Accepts(line)) {
    return true;
  }
  finder_.Scan(line);
  search_seen_ = finder_.search_work();
  const std::vector<std::uint32_t>& candidates = finder_.candidates();
  // Candidates beyond the line's length come of long tokens sharing their first bytes:
  // a scan that finds them is dear, and the next lines are likely to find them too.
  const std::size_t excess = candidates.size() > line.size() ? candidates.size() - line.size() : 0;
  excess_candidates_ = excess_candidates_ / 4 * 3 + excess / 4;
  // The scan made the candidates and the loops below walk them.
  if (Charge(candidates.size())) {
    return answer_;
  }
  seconds_.clear();
  thirds_.clear();
  for (std::uint32_t token : candidates) {
    const std::uint8_t roles = index_.roles(token);
    if (roles & EntryIndex::kSecond) {
      seconds_.push_back(token);
    }
    if (roles & EntryIndex::kThird) {
      thirds_.push_back(token);
    }
  }
  if (seconds_.empty() || thirds_.empty()) {
    return false;
  }
  pair_walk_limit_ = WalkLimit(seconds_.size());
  third_walk_limit_ = WalkLimit(thirds_.size());
  for (std::uint32_t token : candidates) {
    if ((index_.roles(token) & EntryIndex::kFirst) && MatchesFirst(token)) {
      return answer_;
    }
  }
  return false;
}

// Before a dear scan the plain chain goes first, for about what the scan would cost.
// Where that seldom decides a line (the list's first entries seldom match), it is given
// only now and then.
bool Matcher::HeadStart(std::string_view line) {
  if (head_start_trust_ <= 0 && ++head_start_skipped_ % kHeadStartProbe != 0) {
    return false;
  }
  const std::size_t most = std::numeric_limits<std::size_t>::max();
  const std::size_t per_byte = head_start_per_byte_;
  const std::size_t scan =
      per_byte != 0 && line.size() > most / per_byte ? most : line.size() * per_byte;
  if (RunPlainChain(SaturatingAdd(scan, excess_candidates_))) {
    head_start_trust_ = std::min(head_start_trust_ + 4, 64);
    return true;
  }
  head_start_trust_ = std::max(head_start_trust_ - 1, 0);
  return false;
}

// Adds `steps` and the searches the finder made since the last call to the engine's
// count; once that passes its limit, the plain chain catches up. True when the line is
// decided (answer_ holds the verdict).
bool Matcher::Charge(std::size_t steps) {
  const std::size_t searched = finder_.search_work();
  engine_steps_ += steps + (searched - search_seen_);
  search_seen_ = searched;
  return engine_steps_ > engine_limit_ && RunPlainChain(engine_steps_);
}

// Entries in list order, three searches each, from where the line's run stopped, until
// it has taken `until` steps. True when it decided the line: an entry matched, or none
// is left.
bool Matcher::RunPlainChain(std::size_t until) {
  const TokenTable& tokens = *tokens_;
  const std::string_view line = line_;
  const std::size_t count = plain_.size();
  std::size_t steps = plain_steps_;
  std::size_t next = plain_next_;
  bool matched = false;
  while (!matched && steps < until && next < count) {
    const EntryIndex::EntryIds& entry = plain_[next++];
    const std::size_t p = FindToken(line, tokens[entry.first], 0, steps);
    if (p == std::string_view::npos) {
      continue;
    }
    const std::size_t q = FindToken(line, tokens[entry.second], p + 1, steps);
    matched = q != std::string_view::npos &&
              FindToken(line, tokens[entry.third], q + 1, steps) != std::string_view::npos;
  }
  plain_steps_ = steps;
  plain_next_ = next;
  if (matched || next == count) {
    answer_ = matched;
    return true;
  }
  engine_limit_ = SaturatingAdd(steps, SaturatingAdd(slack_, line.size() / 16));
  return false;
}

// The members of `range` (places of the index, `member` giving each one's token) that
// are among `candidates`: the range is walked when it is at most walk_limit long, and
// otherwise looked up for each candidate (`lookup` gives the place, or kNone). Stops
// when `try_one` (place, token) says the line is decided.
template <typename Member, typename Lookup, typename Try>
bool Matcher::AnyMember(EntryIndex::Range range, const std::vector<std::uint32_t>& candidates,
                        std::size_t walk_limit, Member member, Lookup lookup, Try try_one) {
  if (range.size() <= walk_limit) {
    if (Charge(range.size())) {
      return true;
    }
    for (std::uint32_t place = range.begin; place < range.end; ++place) {
      if (try_one(place, member(place))) {
        return true;
      }
    }
    return false;
  }
  if (Charge(candidates.size())) {
    return true;
  }
  for (std::uint32_t token : candidates) {
    const std::uint32_t place = lookup(token);
    if (place != EntryIndex::kNone && try_one(place, token)) {
      return true;
    }
  }
  return false;
}

// The first start of str1 is the best one: a later start only leaves less room for
// str2 and str3. True when the line is decided.
bool Matcher::MatchesFirst(std::uint32_t first) {
  const std::size_t p = finder_.First(first);
  if (Charge(1)) {
    return true;
  }
  if (p == TokenFinder::npos) {
    return false;
  }
  return AnyMember(
      index_.Pairs(first), seconds_, pair_walk_limit_,
      [this](std::uint32_t pair) { return index_.Second(pair); },
      [this, first](std::uint32_t second) { return index_.FindPair(first, second); },
      [this, p](std::uint32_t pair, std::uint32_t second) { return MatchesPair(pair, second, p); });
}

// Likewise the first start of str2 after p; str3 then only needs some start after it.
bool Matcher::MatchesPair(std::uint32_t pair, std::uint32_t second, std::size_t first_start) {
  const std::size_t q = finder_.NextAfter(second, first_start);
  if (Charge(1)) {
    return true;
  }
  if (q == TokenFinder::npos) {
    return false;
  }
  return AnyMember(
      index_.Thirds(pair), thirds_, third_walk_limit_,
      [this](std::uint32_t place) { return index_.Third(place); },
      [this, pair](std::uint32_t third) {
        return index_.HasThird(pair, third) ? pair : EntryIndex::kNone;
      },
      [this, q](std::uint32_t, std::uint32_t third) {
        const bool starts = finder_.StartsAfter(third, q);
        if (Charge(0)) {
          return true;
        }
        answer_ = starts;
        return starts;
      });
}

}  // namespace check
