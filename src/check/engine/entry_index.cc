#include "check/engine/entry_index.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <numeric>
#include <vector>

#include "check/engine/counting_sort.h"

namespace check {

namespace {

using Key = std::uint64_t;

// How many entries ahead the counts and keys of entries in no order are asked for: for
// repeated_load, whose entries come in scattered orders.
constexpr std::size_t kAhead = 16;

// How many bits `value` needs.
unsigned BitWidth(std::uint64_t value) {
  unsigned bits = 0;
  for (; value != 0; value >>= 1) {
    ++bits;
  }
  return bits;
}

// Sorts keys[0, size): a few by insertion, more by counting passes over the bits that
// differ among them, least significant first, each pass taking about as many bits as
// `size` has, at most 11 (2,048 counters, which stay in the first-level cache). Linear
// in `size`; `buffer` must hold `size` keys.
void SortKeys(Key* keys, std::size_t size, Key* buffer) {
  if (size <= 32) {
    for (std::size_t p = 1; p < size; ++p) {
      const Key key = keys[p];
      std::size_t q = p;
      for (; q != 0 && keys[q - 1] > key; --q) {
        keys[q] = keys[q - 1];
      }
      keys[q] = key;
    }
    return;
  }
  Key differ = 0;
  for (std::size_t i = 1; i < size; ++i) {
    differ |= keys[i] ^ keys[0];
  }
  const unsigned high = BitWidth(differ);
  unsigned low = 0;
  while (low < high && ((differ >> low) & 1) == 0) {
    ++low;
  }
  const unsigned width = std::min(11u, BitWidth(size));
  const Key mask = (Key{1} << width) - 1;
  std::array<std::uint32_t, 2048> bound;
  for (unsigned shift = low; shift < high; shift += width) {
    CountingPass(
        size, std::size_t{1} << width, bound.data(),
        [keys, shift, mask](std::size_t i) { return (keys[i] >> shift) & mask; },
        [keys, buffer](std::size_t i, std::uint32_t to) { buffer[to] = keys[i]; });
    std::copy(buffer, buffer + size, keys);
  }
}

// Where `id` stands in the sorted ids[begin, end), or kNone. Without branches on the
// data: the ids a line brings are a random walk through the lists, which a predictor
// cannot follow.
std::uint32_t Bisect(const std::vector<std::uint32_t>& ids, EntryIndex::Range range,
                     std::uint32_t id, std::size_t& probes) {
  if (range.size() == 0) {
    return EntryIndex::kNone;
  }
  const std::uint32_t* base = ids.data() + range.begin;
  std::uint32_t count = range.size();
  ++probes;  // the last look, at *base
  while (count > 1) {
    ++probes;
    const std::uint32_t half = count / 2;
    base = base[half] <= id ? base + half : base;
    count -= half;
  }
  return *base == id ? static_cast<std::uint32_t>(base - ids.data()) : EntryIndex::kNone;
}

}  // namespace

EntryIndex::EntryIndex(const EntryIds* entries, std::size_t count, std::uint32_t token_count)
    : EntryIndex(token_count) {
  if (CountByFirst(entries, count)) {
    IndexGroups(entries, count);
    CountRoles();
    return;
  }
  std::vector<Key> keys = GroupByFirst(entries, count);
  Index(keys);
}

EntryIndex::EntryIndex(std::uint32_t token_count)
    : roles_(token_count, 0),
      pair_begin_(std::size_t{token_count} + 1, 0),
      third_bits_(BitWidth(token_count == 0 ? 0 : token_count - 1)) {}

void EntryIndex::Index(std::vector<Key>& keys) {
  SortEachGroup(keys);
  const std::size_t pairs = DropRepeats(keys);
  BuildLists(keys, pairs);
  CountRoles();
}

// Counts each first token's entries into pair_begin_[t + 1]; true when the entries come
// grouped by first token in the order of its id, and then pair_begin_[t] is where first
// token t's entries begin.
bool EntryIndex::CountByFirst(const EntryIds* entries, std::size_t count) {
  bool grouped = true;
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) {
      __builtin_prefetch(&pair_begin_[std::size_t{entries[i + kAhead].first} + 1]);
    }
    ++pair_begin_[std::size_t{entries[i].first} + 1];
    grouped = grouped && (i == 0 || entries[i - 1].first <= entries[i].first);
  }
  if (grouped) {
    std::partial_sum(pair_begin_.begin(), pair_begin_.end(), pair_begin_.begin());
  }
  return grouped;
}

// Entries grouped by first token, as CountByFirst found them: each group's pairs sorted
// and kept once each in scratch the size of the largest group, then straight into the
// lists, which are then cut to their exact sizes. No copy of all the entries is made.
void EntryIndex::IndexGroups(const EntryIds* entries, std::size_t count) {
  const std::size_t largest = LargestGroup();
  std::vector<Key> group(largest);
  std::vector<Key> buffer(largest);
  // At most one pair and one third an entry: room that is taken only as it is written.
  seconds_.reserve(count);
  third_begin_.clear();
  third_begin_.reserve(count + 1);
  thirds_.reserve(count);
  std::uint32_t begin = 0;
  for (std::size_t t = 0; t + 1 < pair_begin_.size(); ++t) {
    const std::uint32_t end = pair_begin_[t + 1];
    pair_begin_[t] = static_cast<std::uint32_t>(seconds_.size());
    const std::size_t size = end - begin;
    for (std::size_t i = 0; i < size; ++i) {
      group[i] = KeyOf(entries[begin + i]);
    }
    SortKeys(group.data(), size, buffer.data());
    AppendGroup(static_cast<std::uint32_t>(t), group.data(), size);
    begin = end;
  }
  pair_begin_.back() = static_cast<std::uint32_t>(seconds_.size());
  third_begin_.push_back(static_cast<std::uint32_t>(thirds_.size()));
  seconds_.shrink_to_fit();
  third_begin_.shrink_to_fit();
  thirds_.shrink_to_fit();
}

// The entries' pairs as keys, grouped by first token in the order of its id, for entries
// that do not come so (CountByFirst has counted them): first token t's keys are
// [pair_begin_[t], pair_begin_[t + 1]) for now.
std::vector<EntryIndex::Key> EntryIndex::GroupByFirst(const EntryIds* entries, std::size_t count) {
  std::vector<Key> keys(count);
  // Each first token's count, then the end of its keys so far: where the next goes.
  std::partial_sum(pair_begin_.begin(), pair_begin_.end(), pair_begin_.begin());
  for (std::size_t i = 0; i < count; ++i) {
    // A first token's count, then the place of its key, asked for ahead: the first
    // tokens of entries in no order are scattered over the counts and the keys.
    if (i + 2 * kAhead < count) {
      __builtin_prefetch(&pair_begin_[entries[i + 2 * kAhead].first]);
    }
    if (i + kAhead < count) {
      __builtin_prefetch(&keys[pair_begin_[entries[i + kAhead].first]]);
    }
    keys[pair_begin_[entries[i].first]++] = KeyOf(entries[i]);
  }
  // Now pair_begin_[t] is where t's keys end, the next one's begin.
  std::copy_backward(pair_begin_.begin(), pair_begin_.end() - 1, pair_begin_.end());
  pair_begin_[0] = 0;
  return keys;
}

// Each first token's keys by (second, third). A first token's entries are few beside
// the list, so the sorts stay in the processor's caches.
void EntryIndex::SortEachGroup(std::vector<Key>& keys) const {
  std::vector<Key> buffer(LargestGroup());
  for (std::size_t t = 0; t + 1 < pair_begin_.size(); ++t) {
    SortKeys(keys.data() + pair_begin_[t], pair_begin_[t + 1] - pair_begin_[t], buffer.data());
  }
}

// Drops the repeats of an entry, which are next to each other now, and the room they
// took; returns the number of distinct pairs.
std::size_t EntryIndex::DropRepeats(std::vector<Key>& keys) {
  std::size_t kept = 0;
  std::size_t pairs = 0;
  std::uint32_t begin = 0;  // the group's begin, before it is moved down to `kept`
  for (std::size_t t = 0; t + 1 < pair_begin_.size(); ++t) {
    const std::uint32_t end = pair_begin_[t + 1];
    pair_begin_[t] = static_cast<std::uint32_t>(kept);
    for (std::uint32_t i = begin; i < end; ++i) {
      if (i != begin && keys[i] == keys[i - 1]) {
        continue;
      }
      pairs += i == begin || SecondOf(keys[i]) != SecondOf(keys[i - 1]);
      keys[kept++] = keys[i];
    }
    begin = end;
  }
  pair_begin_.back() = static_cast<std::uint32_t>(kept);
  keys.resize(kept);
  keys.shrink_to_fit();
  return pairs;
}

// The lists, at their exact sizes: growth by doubling would leave up to half of each
// array unused. pair_begin_ turns from places of keys into pair ids.
void EntryIndex::BuildLists(const std::vector<Key>& keys, std::size_t pairs) {
  seconds_.reserve(pairs);
  third_begin_.clear();
  third_begin_.reserve(pairs + 1);
  thirds_.reserve(keys.size());
  std::uint32_t begin = 0;
  for (std::size_t t = 0; t + 1 < pair_begin_.size(); ++t) {
    const std::uint32_t end = pair_begin_[t + 1];
    pair_begin_[t] = static_cast<std::uint32_t>(seconds_.size());
    AppendGroup(static_cast<std::uint32_t>(t), keys.data() + begin, end - begin);
    begin = end;
  }
  pair_begin_.back() = static_cast<std::uint32_t>(seconds_.size());
  third_begin_.push_back(static_cast<std::uint32_t>(thirds_.size()));
}

// The most entries that one first token has, as pair_begin_ counts them.
std::size_t EntryIndex::LargestGroup() const {
  std::size_t largest = 0;
  for (std::size_t t = 0; t + 1 < pair_begin_.size(); ++t) {
    largest = std::max<std::size_t>(largest, pair_begin_[t + 1] - pair_begin_[t]);
  }
  return largest;
}

// First token `first`'s keys, sorted, onto the lists: each distinct pair once, each
// distinct entry once, and the tokens' roles marked.
void EntryIndex::AppendGroup(std::uint32_t first, const Key* keys, std::size_t size) {
  if (size != 0) {
    roles_[first] |= kFirst;
  }
  for (std::size_t i = 0; i < size; ++i) {
    if (i != 0 && keys[i] == keys[i - 1]) {
      continue;
    }
    if (i == 0 || SecondOf(keys[i]) != SecondOf(keys[i - 1])) {
      seconds_.push_back(SecondOf(keys[i]));
      third_begin_.push_back(static_cast<std::uint32_t>(thirds_.size()));
      roles_[SecondOf(keys[i])] |= kSecond;
    }
    thirds_.push_back(ThirdOf(keys[i]));
    roles_[ThirdOf(keys[i])] |= kThird;
  }
}

void EntryIndex::CountRoles() {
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
  return Bisect(seconds_, Pairs(first), second, probes_);
}

bool EntryIndex::HasThird(std::uint32_t pair, std::uint32_t third) const {
  return Bisect(thirds_, Thirds(pair), third, probes_) != kNone;
}

std::uint32_t EntryIndex::FindThird(std::uint32_t pair, std::uint32_t third) const {
  return Bisect(thirds_, Thirds(pair), third, probes_);
}

std::size_t EntryIndex::memory_bytes() const {
  return roles_.capacity() + sizeof(std::uint32_t) * (pair_begin_.capacity() + seconds_.capacity() +
                                                      third_begin_.capacity() + thirds_.capacity());
}

}  // namespace check
