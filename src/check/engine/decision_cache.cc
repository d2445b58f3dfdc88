#include "check/engine/decision_cache.h"

#include <cstring>

namespace check {

namespace {

using Word = std::size_t;
constexpr unsigned kWordBits = sizeof(Word) * 8;
// An odd constant with well-spread bits (the golden ratio), in the build's width.
constexpr Word kMultiplier =
    static_cast<Word>(sizeof(Word) == 8 ? 0x9E3779B97F4A7C15ull : 0x9E3779B1ull);

Word Rotate(Word x, unsigned bits) { return x << bits | x >> (kWordBits - bits); }

std::uint32_t Tag(std::size_t hash) { return static_cast<std::uint32_t>(hash >> (kWordBits - 32)); }

}  // namespace

std::size_t HashLine(std::string_view bytes) {
  const char* const data = bytes.data();
  const std::size_t size = bytes.size();
  Word h = static_cast<Word>(size) * kMultiplier;
  Word word;
  std::size_t i = 0;
  for (; i + sizeof(Word) <= size; i += sizeof(Word)) {
    // The multiplications do not wait for each other; only a rotation and an xor link
    // one word to the next.
    std::memcpy(&word, data + i, sizeof(Word));
    h = Rotate(h, kWordBits * 3 / 8) ^ (word * kMultiplier);
  }
  if (i < size) {
    // The last word's worth of bytes, overlapping the words before when the line is
    // long enough: a fixed-size copy instead of a loop.
    word = 0;
    if (size >= sizeof(Word)) {
      std::memcpy(&word, data + size - sizeof(Word), sizeof(Word));
    } else {
      for (std::size_t k = 0; k < size; ++k) {
        word = word << 8 | static_cast<unsigned char>(data[k]);
      }
    }
    h = Rotate(h, kWordBits * 3 / 8) ^ (word * kMultiplier);
  }
  // Every input bit reaches the low bits, which choose the slot, and the high ones.
  h ^= h >> (kWordBits / 2);
  h *= kMultiplier;
  h ^= h >> (kWordBits / 2);
  return h;
}

DecisionCache::DecisionCache(std::size_t slots) {
  std::size_t size = 1;
  while (size < slots) {
    size *= 2;
  }
  slots_.resize(size);
}

DecisionCache::Answer DecisionCache::Find(std::string_view line, std::size_t hash) const {
  const Slot& slot = slots_[SlotOf(hash)];
  if (slot.tag != Tag(hash) || slot.size != line.size() + 1 ||
      (!line.empty() && std::memcmp(slot.bytes, line.data(), line.size()) != 0)) {
    return Answer::kUnknown;
  }
  return slot.answer ? Answer::kYes : Answer::kNo;
}

void DecisionCache::Put(std::string_view line, std::size_t hash, bool answer) {
  Slot& slot = slots_[SlotOf(hash)];
  slot.tag = Tag(hash);
  slot.size = static_cast<std::uint8_t>(line.size() + 1);
  slot.answer = answer;
  if (!line.empty()) {
    std::memcpy(slot.bytes, line.data(), line.size());
  }
}

}  // namespace check
