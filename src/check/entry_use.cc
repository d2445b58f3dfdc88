#include "check/entry_use.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace check {

namespace {

// Slots of the recent lines, each a length byte and EntryUse::kRecentLength bytes.
constexpr std::size_t kRecentSlots = 4096;
constexpr std::size_t kSlotSize = EntryUse::kRecentLength + 1;

// A quick hash of a line of up to kRecentLength bytes, eight at a time: lines that
// share one only take each other's slot.
std::uint64_t RecentHash(std::string_view line) {
  std::uint64_t hash = line.size();
  std::size_t at = 0;
  for (; at + 8 <= line.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, line.data() + at, 8);
    hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 29;
  }
  std::uint64_t rest = 0;
  if (at < line.size()) {
    std::memcpy(&rest, line.data() + at, line.size() - at);
  }
  hash = (hash ^ rest) * 0xBF58476D1CE4E5B9ull;
  return hash ^ (hash >> 31);
}

// The entries go to the Matcher's builder in batches, as the tool's list reader hands
// them over, so that the lookups of their tokens overlap.
constexpr std::size_t kBatch = 256;

std::unique_ptr<Matcher> BuildMatcher(const ListCheck& list) {
  Matcher::Builder entries;
  std::string_view batch[3 * kBatch];
  for (std::size_t begin = 0; begin < list.entries(); begin += kBatch) {
    const std::size_t count = std::min(kBatch, list.entries() - begin);
    for (std::size_t k = 0; k < count; ++k) {
      for (std::size_t f = 0; f < ListCheck::kFields; ++f) {
        batch[3 * k + f] = list.entry_token(begin + k, f);
      }
    }
    entries.Add(batch, count);
  }
  // Every line looked up is scanned, so the finder is wanted from the start.
  MatcherTuning tuning;
  tuning.build_price = 0;
  return std::make_unique<Matcher>(std::move(entries), tuning);
}

}  // namespace

EntryUse::EntryUse(const ListCheck& list)
    : matcher_(BuildMatcher(list)),
      marked_(matcher_->distinct_entries()),
      unmarked_(matcher_->distinct_entries()),
      recent_(kRecentSlots * kSlotSize) {}

bool EntryUse::Matches(std::string_view line) {
  if (unmarked_ != 0 && !SeenLately(line)) {
    matcher_->ForEachMatch(line, *this);
  }
  return true;
}

void EntryUse::Found(std::uint32_t entry) {
  if (!marked_[entry]) {
    marked_[entry] = true;
    --unmarked_;
  }
}

// Whether `line` fits a slot and was looked up lately; remembers it if not.
bool EntryUse::SeenLately(std::string_view line) {
  if (line.size() > kRecentLength) {
    return false;
  }
  char* slot = &recent_[RecentHash(line) % kRecentSlots * kSlotSize];
  if (static_cast<unsigned char>(slot[0]) == line.size() + 1 &&
      std::equal(line.begin(), line.end(), slot + 1)) {
    return true;
  }
  slot[0] = static_cast<char>(line.size() + 1);
  std::copy(line.begin(), line.end(), slot + 1);
  return false;
}

}  // namespace check
