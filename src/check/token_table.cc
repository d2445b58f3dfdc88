#include "check/token_table.h"

namespace check {

namespace {

// FNV-1a: the table is built once and tokens are short.
std::size_t Hash(std::string_view bytes) {
  std::uint32_t h = 2166136261u;
  for (char c : bytes) {
    h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  return h;
}

}  // namespace

// The slot that holds `token`, or the free slot where it belongs.
std::size_t TokenTable::Slot(std::string_view token) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = Hash(token) & mask;; i = (i + 1) & mask) {
    const std::uint32_t held = slots_[i];
    if (held == kFree || (*this)[held - 1] == token) {
      return i;
    }
  }
}

void TokenTable::Grow() {
  slots_.assign(slots_.empty() ? 16 : 2 * slots_.size(), kFree);
  for (std::uint32_t id = 0; id < size(); ++id) {
    slots_[Slot((*this)[id])] = id + 1;
  }
}

void TokenTable::Compact() {
  slots_ = std::vector<std::uint32_t>();
  bytes_.shrink_to_fit();
  starts_.shrink_to_fit();
}

std::uint32_t TokenTable::Intern(std::string_view token) {
  // At most half full keeps the probe runs short.
  if (2 * (std::size_t{size()} + 1) > slots_.size()) {
    Grow();
  }
  const std::size_t slot = Slot(token);
  if (slots_[slot] != kFree) {
    return slots_[slot] - 1;
  }
  const std::uint32_t id = size();
  bytes_.append(token.data(), token.size());
  starts_.push_back(bytes_.size());
  slots_[slot] = id + 1;
  return id;
}

}  // namespace check
