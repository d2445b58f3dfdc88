#include "check/engine/token_table.h"

#include <algorithm>
#include <cmath>

#include "check/byte_search.h"

namespace check {

ProbeWatch::ProbeWatch(std::size_t slot_count, std::size_t most_taken) {
  // Twice the longest run random hashes make, and a few slots more for small tables:
  // at less, random lists of 100,000 tokens turn keyed now and then (and pay the keyed
  // hash on every line); at the 64 log2(slots) once allowed a table half full, the
  // groups of hash_variants (bench/worst_inputs.py) made runs of 987 slots unseen.
  constexpr double kMargin = 2;
  constexpr std::size_t kSlack = 16;
  const double load = slot_count == 0 ? 0 : static_cast<double>(most_taken) / slot_count;
  if (load >= 1) {
    limit_ = slot_count;  // one run may hold every slot
    return;
  }
  const double longest =
      load <= 0 ? 0 : std::log(static_cast<double>(slot_count)) / (load - 1 - std::log(load));
  limit_ = kSlack + static_cast<std::size_t>(kMargin * longest);
}

std::uint32_t TokenTable::Hash(std::string_view token) const {
  // Either hash's low bits pick the slot. QuickHash called by name, so that it is inlined.
  if (keyed_) {
    return static_cast<std::uint32_t>(KeyedHash(token, key_));
  }
  return quick_ == &QuickHash ? QuickHash(token, seed_) : quick_(token, seed_);
}

// The slot that holds `token`, or the free slot where it belongs.
std::size_t TokenTable::FindSlot(std::string_view token, std::uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.held == kFree ||
        (slot.hash == hash && byte_search::SameBytes((*this)[slot.held - 1], token))) {
      return i;
    }
  }
}

// The slots anew, `slot_count` of them, from the hashes the slots hold.
void TokenTable::Rebuild(std::size_t slot_count) {
  std::vector<Slot> old(slot_count, Slot{kFree, 0});
  old.swap(slots_);
  watch_ = ProbeWatch(slot_count, slot_count / 2);  // Insert keeps it at most half full
  const std::size_t mask = slots_.size() - 1;
  std::size_t farthest = 0;  // from a token's first slot to where it lies
  for (const Slot& slot : old) {
    if (slot.held != kFree) {
      std::size_t i = slot.hash & mask;
      while (slots_[i].held != kFree) {
        i = (i + 1) & mask;
      }
      slots_[i] = slot;
      farthest = std::max(farthest, (i - slot.hash) & mask);
    }
  }
  if (!keyed_ && watch_.TooLong(farthest)) {
    UseKeyedHash();
  }
}

void TokenTable::UseKeyedHash() {
  keyed_ = true;
  for (Slot& slot : slots_) {
    if (slot.held != kFree) {
      slot.hash = Hash((*this)[slot.held - 1]);
    }
  }
  Rebuild(slots_.size());
}

std::size_t TokenTable::LongestProbe() const {
  return ProbeWatch::LongestRun(slots_.size(),
                                [this](std::size_t i) { return slots_[i].held != kFree; });
}

void TokenTable::Compact(bool keep_lookup) {
  if (!keep_lookup) {
    slots_ = std::vector<Slot>();
  } else if (!keyed_ && watch_.TooLong(LongestProbe())) {
    // Runs that no token's own lookup walks, made of tokens on neighbouring slots, which
    // a lookup of a missing token would walk.
    UseKeyedHash();
  }
  bytes_.shrink_to_fit();
  starts_.shrink_to_fit();
  wide_starts_.shrink_to_fit();
}

void TokenTable::StartSlots() {
  if (slots_.empty()) {
    Rebuild(kFirstSlots);
  }
}

std::uint32_t TokenTable::Insert(std::string_view token, std::uint32_t hash) {
  std::size_t slot = FindSlot(token, hash);
  if (slots_[slot].held != kFree) {
    return slots_[slot].held - 1;
  }
  // At most half full keeps the probe runs short. The table grows only for a token that
  // is new, so that it is never larger than its tokens need.
  if (2 * (std::size_t{size()} + 1) > slots_.size()) {
    const bool keyed = keyed_;
    Rebuild(2 * slots_.size());
    hash = keyed_ == keyed ? hash : Hash(token);  // growing may turn the table keyed
    slot = FindSlot(token, hash);
  }
  const std::uint32_t id = size();
  bytes_.Append(token.data(), token.size());
  AddStart(bytes_.size());
  slots_[slot] = Slot{id + 1, hash};
  // A lookup of a token looks at the slots from its first one to where it lies, a
  // distance fixed until the table grows (and checked then): bounded here, every
  // Intern is.
  if (!keyed_ && watch_.TooLong((slot - hash) & (slots_.size() - 1))) {
    UseKeyedHash();
  }
  return id;
}

void TokenTable::AddStart(std::size_t start) {
  if (wide_starts_.empty() && start >> 16 >> 16 == 0) {  // fits in 32 bits
    starts_.push_back(static_cast<std::uint32_t>(start));
    return;
  }
  if (wide_starts_.empty()) {
    for (std::size_t i = 0; i < starts_.size(); ++i) {
      wide_starts_.push_back(starts_[i]);
    }
    starts_ = ReallocArray<std::uint32_t>();
  }
  wide_starts_.push_back(start);
}

std::uint32_t TokenTable::Find(std::string_view token) const {
  const Slot& slot = slots_[FindSlot(token, Hash(token))];
  return slot.held == kFree ? kNotFound : slot.held - 1;
}

std::uint32_t TokenTable::Intern(std::string_view token) {
  StartSlots();
  return Insert(token, Hash(token));
}

void TokenTable::Intern(const std::string_view* tokens, std::size_t count, std::uint32_t* ids) {
  for (std::size_t begin = 0; begin < count; begin += kBatch) {
    const std::size_t n = std::min(kBatch, count - begin);
    StartSlots();
    // All hashes first and their slots asked for, so that the slots of a large table
    // come from memory together rather than one after another.
    std::uint32_t hashes[kBatch];
    const bool keyed = keyed_;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
      hashes[i] = Hash(tokens[begin + i]);
      __builtin_prefetch(&slots_[hashes[i] & mask]);
    }
    // A lookup in a table beyond the processor's caches waits on three places of memory, one
    // after another: the token's slot, the offset of the token it holds, that token's bytes.
    // The last two are asked for here a round at a time for the whole group, so that each
    // round's waits overlap; for a table in the caches, or groups of tokens mostly new to
    // it (whose slots are free), the rounds cost more than they save: a list of 150,000
    // entries of random tokens loads quicker without them, repeated_load with them.
    if (slots_.size() > kFarSlots && often_found_) {
      std::uint32_t held[kBatch];  // what the token's slot, or one soon after, holds
      for (std::size_t i = 0; i < n; ++i) {
        held[i] = kFree;
        for (std::size_t k = hashes[i] & mask, looked = 0; looked < kPeek; ++looked) {
          const Slot& slot = slots_[k];
          if (slot.held == kFree || slot.hash == hashes[i]) {
            held[i] = slot.held;
            break;
          }
          k = (k + 1) & mask;
        }
        if (held[i] != kFree) {
          __builtin_prefetch(start_address(held[i] - 1));
        }
      }
      for (std::size_t i = 0; i < n; ++i) {
        if (held[i] != kFree) {
          __builtin_prefetch((*this)[held[i] - 1].data());
        }
      }
    }
    const std::uint32_t before = size();
    std::size_t found = 0;
    for (std::size_t i = 0; i < n; ++i) {
      // A turn to the keyed hash within the group leaves the hashes above stale.
      const std::string_view token = tokens[begin + i];
      ids[begin + i] = Insert(token, keyed_ == keyed ? hashes[i] : Hash(token));
      found += ids[begin + i] < before;
    }
    often_found_ = 4 * found > n;
  }
}

TokenLookup::TokenLookup(const TokenTable& tokens, const HashKey& key,
                         TokenTable::QuickHashFunction quick)
    : tokens_(tokens), key_(key), seed_(QuickSeed(key)), quick_(quick) {
  const std::size_t count = tokens.size();
  // Half the slots free up to a million tokens; beyond, a million free and at least one
  // in five, so that a large list pays 5 bytes a token. A miss then walks a few to a
  // dozen neighbouring slots, the tags of most of them telling it apart without a look
  // at the token.
  const std::size_t free = std::max(count / 4, std::min<std::size_t>(count, std::size_t{1} << 20));
  slots_.resize(count + free + 16);
  while (id_bits_ < 32 && (std::uint64_t{1} << id_bits_) <= count) {
    ++id_bits_;
  }
  id_mask_ = id_bits_ == 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << id_bits_) - 1;
  watch_ = ProbeWatch(slots_.size(), count);
  if (!Fill()) {
    keyed_ = true;
    Fill();
  }
}

std::uint32_t TokenLookup::Hash(std::string_view token) const {
  if (keyed_) {
    return static_cast<std::uint32_t>(KeyedHash(token, key_));
  }
  return quick_ == &QuickHash ? QuickHash(token, seed_) : quick_(token, seed_);
}

// The bits of `hash` above the id's in a slot: its low bits, which Home does not use.
std::uint32_t TokenLookup::Tag(std::uint32_t hash) const {
  return id_bits_ == 32 ? 0 : hash << id_bits_;
}

// The first slot to look at for `hash`: its high bits scaled to the slots.
std::size_t TokenLookup::Home(std::uint32_t hash) const {
  return static_cast<std::size_t>((std::uint64_t{hash} * slots_.size()) >> 32);
}

// Every token into its slot; false as soon as a probe passes the run limit, or when
// the slots taken make a run beyond it.
bool TokenLookup::Fill() {
  std::fill(slots_.begin(), slots_.end(), 0);
  const std::size_t size = slots_.size();
  const std::uint32_t count = tokens_.size();
  // A group's hashes first and their slots asked for, so that the slots of a large
  // lookup come from memory together rather than one after another.
  constexpr std::uint32_t kBatch = 16;
  std::uint32_t hashes[kBatch];
  for (std::uint32_t begin = 0; begin < count; begin += kBatch) {
    const std::uint32_t n = std::min(kBatch, count - begin);
    for (std::uint32_t k = 0; k < n; ++k) {
      hashes[k] = Hash(tokens_[begin + k]);
      __builtin_prefetch(&slots_[Home(hashes[k])]);
    }
    for (std::uint32_t k = 0; k < n; ++k) {
      std::size_t i = Home(hashes[k]);
      for (std::size_t probe = 0; slots_[i] != 0; i = i + 1 == size ? 0 : i + 1) {
        if (!keyed_ && watch_.TooLong(++probe)) {
          return false;
        }
      }
      slots_[i] = Tag(hashes[k]) | (begin + k + 1);
    }
  }
  return keyed_ || !watch_.TooLong(LongestProbe());
}

std::uint32_t TokenLookup::Find(std::string_view token) const {
  const std::uint32_t hash = Hash(token);
  const std::uint32_t tag = Tag(hash);
  const std::size_t size = slots_.size();
  for (std::size_t i = Home(hash); slots_[i] != 0; i = i + 1 == size ? 0 : i + 1) {
    const std::uint32_t slot = slots_[i];
    if ((slot & ~id_mask_) == tag &&
        byte_search::SameBytes(tokens_[(slot & id_mask_) - 1], token)) {
      return (slot & id_mask_) - 1;
    }
  }
  return TokenTable::kNotFound;
}

std::size_t TokenLookup::LongestProbe() const {
  return ProbeWatch::LongestRun(slots_.size(), [this](std::size_t i) { return slots_[i] != 0; });
}

}  // namespace check
