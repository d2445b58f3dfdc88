#include "check/token_table.h"

namespace check {

namespace {

// FNV-1a, then a finalizer: FNV alone leaves the low bits, which pick the slot, alike
// for tokens that differ only in their last bytes (a1, a2, ...), and the probe runs grew
// long.
std::uint32_t Hash(std::string_view bytes) {
  std::uint32_t h = 2166136261u;
  for (char c : bytes) {
    h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

}  // namespace

// The slot that holds `token`, or the free slot where it belongs.
std::size_t TokenTable::Slot(std::string_view token, std::uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Entry& slot = slots_[i];
    if (slot.held == kFree || (slot.hash == hash && (*this)[slot.held - 1] == token)) {
      return i;
    }
  }
}

void TokenTable::Grow() {
  std::vector<Entry> old(slots_.empty() ? 16 : 2 * slots_.size(), Entry{kFree, 0});
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Entry& entry : old) {
    if (entry.held != kFree) {
      std::size_t i = entry.hash & mask;
      while (slots_[i].held != kFree) {
        i = (i + 1) & mask;
      }
      slots_[i] = entry;
    }
  }
}

void TokenTable::Compact(bool keep_lookup) {
  if (!keep_lookup) {
    slots_ = std::vector<Entry>();
  }
  bytes_.shrink_to_fit();
  starts_.shrink_to_fit();
}

std::uint32_t TokenTable::Find(std::string_view token) const {
  const Entry& slot = slots_[Slot(token, Hash(token))];
  return slot.held == kFree ? kNotFound : slot.held - 1;
}

std::uint32_t TokenTable::Intern(std::string_view token) {
  // At most half full keeps the probe runs short.
  if (2 * (std::size_t{size()} + 1) > slots_.size()) {
    Grow();
  }
  const std::uint32_t hash = Hash(token);
  const std::size_t slot = Slot(token, hash);
  if (slots_[slot].held != kFree) {
    return slots_[slot].held - 1;
  }
  const std::uint32_t id = size();
  bytes_.append(token.data(), token.size());
  starts_.push_back(bytes_.size());
  slots_[slot] = Entry{id + 1, hash};
  return id;
}

}  // namespace check
