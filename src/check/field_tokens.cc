#include "check/field_tokens.h"

#include <algorithm>

#include "check/byte_search.h"

namespace check {

namespace {

std::uint32_t Tag(std::uint64_t mixed) { return static_cast<std::uint32_t>(mixed >> 32); }

}  // namespace

// The polynomial's low bits depend on few bytes: the slot, the tag and the filter's bit
// come from all of its bits, mixed (the finalizer of splitmix64).
std::uint64_t FieldTokens::Mix(std::uint64_t hash) {
  hash = (hash ^ (hash >> 30)) * 0xBF58476D1CE4E5B9ull;
  hash = (hash ^ (hash >> 27)) * 0x94D049BB133111EBull;
  return hash ^ (hash >> 31);
}

std::uint64_t FieldTokens::Hash(std::string_view bytes) {
  std::uint64_t hash = 0;
  for (char byte : bytes) {
    hash = hash * kBase + Byte(byte);
  }
  return hash;
}

std::uint64_t FieldTokens::Power(std::size_t exponent) {
  std::uint64_t result = 1;
  for (std::uint64_t base = kBase; exponent != 0; exponent >>= 1, base *= base) {
    if (exponent & 1) {
      result *= base;
    }
  }
  return result;
}

std::uint32_t FieldTokens::Find(std::string_view token) const {
  return FindMixed(token, Mix(Hash(token)));
}

std::uint32_t FieldTokens::FindMixed(std::string_view token, std::uint64_t mixed) const {
  if (slots_.empty()) {
    return kNone;
  }
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = static_cast<std::size_t>(mixed) & mask;; at = (at + 1) & mask) {
    const std::uint64_t slot = slots_[at];
    if (slot == 0) {
      return kNone;
    }
    const std::uint32_t id = static_cast<std::uint32_t>(slot) - 1;
    if (static_cast<std::uint32_t>(slot >> 32) == Tag(mixed) &&
        byte_search::SameBytes(tokens_[id], token)) {
      return id;
    }
  }
}

std::uint32_t FieldTokens::Intern(std::string_view token) {
  if (2 * (tokens_.size() + 1) > slots_.size()) {
    Grow();
  }
  const std::uint64_t mixed = Mix(Hash(token));
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = static_cast<std::size_t>(mixed) & mask;
  for (; slots_[at] != 0; at = (at + 1) & mask) {
    const std::uint32_t id = static_cast<std::uint32_t>(slots_[at]) - 1;
    if (static_cast<std::uint32_t>(slots_[at] >> 32) == Tag(mixed) &&
        byte_search::SameBytes(tokens_[id], token)) {
      return id;
    }
  }
  const auto id = static_cast<std::uint32_t>(tokens_.size());
  tokens_.push_back(token);
  if (token.size() < kShortLength) {
    has_short_length_[token.size()] = true;
  } else {
    lengths_.push_back(token.size());
  }
  slots_[at] = std::uint64_t{Tag(mixed)} << 32 | (std::uint64_t{id} + 1);
  return id;
}

// Doubles the table (at most half full, so that runs of taken slots stay short) and
// places every token again.
void FieldTokens::Grow() {
  std::vector<std::uint64_t> old;
  old.swap(slots_);
  slots_.assign(old.empty() ? 16 : 2 * old.size(), 0);
  const std::size_t mask = slots_.size() - 1;
  for (std::uint64_t slot : old) {
    if (slot == 0) {
      continue;
    }
    std::size_t at =
        static_cast<std::size_t>(Mix(Hash(tokens_[static_cast<std::uint32_t>(slot) - 1])));
    for (at &= mask; slots_[at] != 0; at = (at + 1) & mask) {
    }
    slots_[at] = slot;
  }
}

// The lengths of long tokens were kept one a token: there are at most B / kShortLength
// of them for B bytes of tokens.
void FieldTokens::Seal() {
  std::sort(lengths_.begin(), lengths_.end());
  lengths_.erase(std::unique(lengths_.begin(), lengths_.end()), lengths_.end());
  std::vector<std::size_t> all;
  for (std::size_t length = 0; length < kShortLength; ++length) {
    if (has_short_length_[length]) {
      all.push_back(length);
    }
  }
  all.insert(all.end(), lengths_.begin(), lengths_.end());
  lengths_.swap(all);
  unsigned bits = 12;
  while ((std::size_t{1} << bits) < 8 * tokens_.size()) {
    ++bits;
  }
  filter_.assign((std::size_t{1} << bits) / 64, 0);
  filter_shift_ = 64 - bits;
  for (std::string_view token : tokens_) {
    const std::uint64_t bit = Hash(token) * 0x9E3779B97F4A7C15ull >> filter_shift_;
    filter_[bit >> 6] |= std::uint64_t{1} << (bit & 63);
  }
}

}  // namespace check
