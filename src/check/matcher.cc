#include "check/matcher.h"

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

Matcher::Matcher(Builder&& builder, const MatcherTuning& tuning)
    : tokens_([&builder] {
        // Complete now: the lookup slots and the spare room go before the finder is built.
        builder.tokens_.Compact();
        return std::make_unique<TokenTable>(std::move(builder.tokens_));
      }()),
      index_(std::move(builder.entries_), tokens_->size()),
      finder_(*tokens_, tuning.finder),
      cache_(tuning.cache_slots),
      walk_ratio_(tuning.walk_ratio) {
  // Each candidate comes once per line, so these never grow.
  seconds_.reserve(index_.role_count(EntryIndex::kSecond));
  thirds_.reserve(index_.role_count(EntryIndex::kThird));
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

bool Matcher::Decide(std::string_view line) {
  finder_.Scan(line);
  const std::vector<std::uint32_t>& candidates = finder_.candidates();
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
      return true;
    }
  }
  return false;
}

// The first start of str1 is the best one: a later start only leaves less room for
// str2 and str3.
bool Matcher::MatchesFirst(std::uint32_t first) {
  const std::size_t p = finder_.First(first);
  if (p == TokenFinder::npos) {
    return false;
  }
  const EntryIndex::Range pairs = index_.Pairs(first);
  if (pairs.size() <= pair_walk_limit_) {
    for (std::uint32_t pair = pairs.begin; pair < pairs.end; ++pair) {
      if (MatchesPair(pair, index_.Second(pair), p)) {
        return true;
      }
    }
    return false;
  }
  for (std::uint32_t second : seconds_) {
    const std::uint32_t pair = index_.FindPair(first, second);
    if (pair != EntryIndex::kNone && MatchesPair(pair, second, p)) {
      return true;
    }
  }
  return false;
}

// Likewise the first start of str2 after p; str3 then only needs some start after it.
bool Matcher::MatchesPair(std::uint32_t pair, std::uint32_t second, std::size_t first_start) {
  const std::size_t q = finder_.NextAfter(second, first_start);
  if (q == TokenFinder::npos) {
    return false;
  }
  const EntryIndex::Range thirds = index_.Thirds(pair);
  if (thirds.size() <= third_walk_limit_) {
    for (std::uint32_t place = thirds.begin; place < thirds.end; ++place) {
      if (finder_.StartsAfter(index_.Third(place), q)) {
        return true;
      }
    }
    return false;
  }
  for (std::uint32_t third : thirds_) {
    if (index_.HasThird(pair, third) && finder_.StartsAfter(third, q)) {
      return true;
    }
  }
  return false;
}

}  // namespace check
