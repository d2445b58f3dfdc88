#include "check/engine/token_table.h"

#include <algorithm>

namespace check {

namespace {

// The keyed hash, cut to the slot's width: its low bits pick the slot.
std::uint32_t Hash(std::string_view bytes, const HashKey& key) {
  return static_cast<std::uint32_t>(KeyedHash(bytes, key));
}

}  // namespace

// The slot that holds `token`, or the free slot where it belongs.
std::size_t TokenTable::FindSlot(std::string_view token, std::uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.held == kFree || (slot.hash == hash && (*this)[slot.held - 1] == token)) {
      return i;
    }
  }
}

void TokenTable::Grow() {
  std::vector<Slot> old(slots_.empty() ? 16 : 2 * slots_.size(), Slot{kFree, 0});
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.held != kFree) {
      std::size_t i = slot.hash & mask;
      while (slots_[i].held != kFree) {
        i = (i + 1) & mask;
      }
      slots_[i] = slot;
    }
  }
}

std::size_t TokenTable::LongestProbe() const {
  // Twice round, for the run that wraps past the last slot.
  std::size_t longest = 0;
  std::size_t run = 0;
  for (std::size_t i = 0; i < 2 * slots_.size(); ++i) {
    run = slots_[i % slots_.size()].held == kFree ? 0 : run + 1;
    longest = std::max(longest, run);
  }
  return std::min(longest, slots_.size());
}

void TokenTable::Compact(bool keep_lookup) {
  if (!keep_lookup) {
    slots_ = std::vector<Slot>();
  }
  bytes_.shrink_to_fit();
  starts_.shrink_to_fit();
}

void TokenTable::Reserve(std::size_t more) {
  // At most half full keeps the probe runs short.
  while (2 * (std::size_t{size()} + more) > slots_.size()) {
    Grow();
  }
}

std::uint32_t TokenTable::Insert(std::string_view token, std::uint32_t hash) {
  const std::size_t slot = FindSlot(token, hash);
  if (slots_[slot].held != kFree) {
    return slots_[slot].held - 1;
  }
  const std::uint32_t id = size();
  bytes_.append(token.data(), token.size());
  starts_.push_back(bytes_.size());
  slots_[slot] = Slot{id + 1, hash};
  return id;
}

std::uint32_t TokenTable::Find(std::string_view token) const {
  const Slot& slot = slots_[FindSlot(token, Hash(token, key_))];
  return slot.held == kFree ? kNotFound : slot.held - 1;
}

std::uint32_t TokenTable::Intern(std::string_view token) {
  Reserve(1);
  return Insert(token, Hash(token, key_));
}

void TokenTable::Intern(const std::string_view* tokens, std::size_t count, std::uint32_t* ids) {
  for (std::size_t begin = 0; begin < count; begin += kGroup) {
    const std::size_t n = std::min(kGroup, count - begin);
    Reserve(n);
    // All hashes first and their slots asked for, so that the slots of a large table
    // come from memory together rather than one after another. A list keeps a
    // character's entries together, so a place in the group often holds the token it
    // held the time before: that one needs no lookup at all.
    std::uint32_t hashes[kGroup];
    bool known[kGroup];
    for (std::size_t i = 0; i < n; ++i) {
      const std::string_view token = tokens[begin + i];
      known[i] = recent_[i] != kFree && (*this)[recent_[i] - 1] == token;
      if (known[i]) {
        continue;
      }
      hashes[i] = Hash(token, key_);
      __builtin_prefetch(&slots_[hashes[i] & (slots_.size() - 1)]);
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (!known[i]) {
        recent_[i] = Insert(tokens[begin + i], hashes[i]) + 1;
      }
      ids[begin + i] = recent_[i] - 1;
    }
  }
}

}  // namespace check
