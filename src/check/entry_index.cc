#include "check/entry_index.h"

#include <algorithm>
#include <cstddef>
#include <tuple>
#include <vector>

namespace check {

namespace {

bool Before(const EntryIndex::Entry& x, const EntryIndex::Entry& y) {
  return std::tie(x.first, x.second, x.third) < std::tie(y.first, y.second, y.third);
}

// Sorts by (first, second, third) with three stable counting passes over the token ids,
// the last field first: linear in the entries and the tokens, where a comparison sort
// would not be.
void SortEntries(std::vector<EntryIndex::Entry>& entries, std::uint32_t token_count) {
  std::vector<EntryIndex::Entry> sorted(entries.size());
  std::vector<std::size_t> start(std::size_t{token_count} + 1);
  for (std::uint32_t EntryIndex::Entry::*field :
       {&EntryIndex::Entry::third, &EntryIndex::Entry::second, &EntryIndex::Entry::first}) {
    std::fill(start.begin(), start.end(), 0);
    for (const EntryIndex::Entry& entry : entries) {
      ++start[std::size_t{entry.*field} + 1];
    }
    for (std::size_t t = 0; t < token_count; ++t) {
      start[t + 1] += start[t];
    }
    for (const EntryIndex::Entry& entry : entries) {
      sorted[start[entry.*field]++] = entry;
    }
    entries.swap(sorted);
  }
}

bool SamePair(const EntryIndex::Entry& x, const EntryIndex::Entry& y) {
  return x.first == y.first && x.second == y.second;
}

// Where `id` stands in the sorted ids[begin, end), or kNone. Without branches on the
// data: the ids a line brings are a random walk through the lists, which a predictor
// cannot follow.
std::uint32_t Bisect(const std::vector<std::uint32_t>& ids, EntryIndex::Range range,
                     std::uint32_t id) {
  if (range.size() == 0) {
    return EntryIndex::kNone;
  }
  const std::uint32_t* base = ids.data() + range.begin;
  std::uint32_t count = range.size();
  while (count > 1) {
    const std::uint32_t half = count / 2;
    base = base[half] <= id ? base + half : base;
    count -= half;
  }
  return *base == id ? static_cast<std::uint32_t>(base - ids.data()) : EntryIndex::kNone;
}

}  // namespace

EntryIndex::EntryIndex(std::vector<Entry>&& entries, std::uint32_t token_count)
    : roles_(token_count, 0) {
  SortEntries(entries, token_count);
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const Entry& x, const Entry& y) { return !Before(x, y); }),
                entries.end());
  std::size_t pairs = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    pairs += i == 0 || !SamePair(entries[i - 1], entries[i]);
  }
  // Exact sizes: growth by doubling would leave up to half of each array unused.
  pair_begin_.assign(std::size_t{token_count} + 1, 0);
  seconds_.reserve(pairs);
  third_begin_.clear();
  third_begin_.reserve(pairs + 1);
  thirds_.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (i == 0 || !SamePair(entries[i - 1], e)) {
      ++pair_begin_[e.first + 1];
      seconds_.push_back(e.second);
      third_begin_.push_back(static_cast<std::uint32_t>(thirds_.size()));
    }
    thirds_.push_back(e.third);
    roles_[e.first] |= kFirst;
    roles_[e.second] |= kSecond;
    roles_[e.third] |= kThird;
  }
  third_begin_.push_back(static_cast<std::uint32_t>(thirds_.size()));
  std::vector<Entry>().swap(entries);
  for (std::size_t t = 0; t < token_count; ++t) {
    pair_begin_[t + 1] += pair_begin_[t];
  }
  for (std::uint8_t r : roles_) {
    role_counts_[0] += (r & kFirst) != 0;
    role_counts_[1] += (r & kSecond) != 0;
    role_counts_[2] += (r & kThird) != 0;
  }
}

std::uint32_t EntryIndex::role_count(Role role) const {
  return role_counts_[role == kFirst ? 0 : role == kSecond ? 1 : 2];
}

std::uint32_t EntryIndex::FindPair(std::uint32_t first, std::uint32_t second) const {
  return Bisect(seconds_, Pairs(first), second);
}

bool EntryIndex::HasThird(std::uint32_t pair, std::uint32_t third) const {
  return Bisect(thirds_, Thirds(pair), third) != kNone;
}

std::size_t EntryIndex::memory_bytes() const {
  return roles_.capacity() + sizeof(std::uint32_t) * (pair_begin_.capacity() + seconds_.capacity() +
                                                      third_begin_.capacity() + thirds_.capacity());
}

}  // namespace check
