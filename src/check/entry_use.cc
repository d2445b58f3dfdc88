#include "check/entry_use.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace check {

namespace {

// A slot of the recent lines: a length byte and EntryUse::kRecentLength bytes.
constexpr std::size_t kSlotSize = EntryUse::kRecentLength + 1;

// The bytes that part tokens in list.txt: no token holds one.
bool IsListSpace(char byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }

std::size_t PowerOfTwoAtLeast(std::size_t n) {
  std::size_t p = 1;
  while (p < n) {
    p *= 2;
  }
  return p;
}

// A quick hash of a line of up to kRecentLength bytes (or a word), eight at a time:
// lines that share one only take each other's slot.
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

// A quick hash of a word of up to EntryUse::kLongestWord bytes: its first and last eight
// bytes (all of it up to 16), the rest eight at a time.
std::uint64_t WordHash(std::string_view word) {
  const std::size_t n = word.size();
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
  std::memcpy(&head, word.data(), std::min<std::size_t>(n, 8));
  if (n > 8) {
    std::memcpy(&tail, word.data() + n - 8, 8);
  }
  std::uint64_t hash = (head ^ n) * 0x9E3779B97F4A7C15ull;
  for (std::size_t at = 8; at + 16 <= n; at += 8) {
    std::uint64_t middle;
    std::memcpy(&middle, word.data() + at, 8);
    hash = (hash ^ middle) * 0xD6E8FEB86659FD93ull;
  }
  hash = (hash ^ (hash >> 32) ^ tail) * 0xBF58476D1CE4E5B9ull;
  return hash ^ (hash >> 29);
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
  // Every line looked up is scanned, so the finder is wanted from the start; the word
  // lookup, which only Matches asks, is not.
  MatcherTuning tuning;
  tuning.build_price = 0;
  tuning.word_shortcut = false;
  return std::make_unique<Matcher>(std::move(entries), tuning);
}

}  // namespace

EntryUse::EntryUse(const ListCheck& list, std::size_t word_slots)
    : matcher_(BuildMatcher(list)),
      marked_(matcher_->distinct_entries()),
      unmarked_(matcher_->distinct_entries()),
      recent_(kRecentSlots * kSlotSize),
      words_(PowerOfTwoAtLeast(word_slots)) {
  static_assert(sizeof(WordSlot) == 64, "a recent word fills one cache line");
}

bool EntryUse::Matches(std::string_view line) {
  if (unmarked_ != 0 && !SeenLately(line) && !ByWords(line)) {
    matcher_->ForEachMatch(line, *this);
  }
  return true;
}

// The line's entries from its words' starts. False, having marked nothing, when the
// line or one of its words is too long to be taken so, or the starts cannot be had.
bool EntryUse::ByWords(std::string_view line) {
  if (!by_words_ || line.size() > kLongestLine || !SplitWords(line)) {
    return false;
  }
  line_starts_.clear();
  for (const Word& word : line_words_) {
    if (!AddWord(line.substr(word.at, word.length), word)) {
      return false;
    }
  }
  matcher_->ForEachMatchAmong(line_starts_.data(), line_starts_.size(), *this);
  return true;
}

// The words of `line` with their slots. False when a word is too long to be kept.
bool EntryUse::SplitWords(std::string_view line) {
  line_words_.clear();
  const std::size_t mask = words_.size() - 1;
  std::size_t at = 0;
  while (at < line.size()) {
    if (IsListSpace(line[at])) {
      ++at;
      continue;
    }
    std::size_t end = at + 1;
    while (end < line.size() && !IsListSpace(line[end])) {
      ++end;
    }
    if (end - at > kLongestWord) {
      return false;
    }
    const auto slot = static_cast<std::uint32_t>(WordHash(line.substr(at, end - at)) & mask);
    line_words_.push_back(
        {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(end - at), slot});
    at = end;
  }
  return true;
}

// Appends the starts of the tokens in `word`, which begins at `at` in the line: from its
// recent slot, or found and kept there when they fit.
bool EntryUse::AddWord(std::string_view word, const Word& place) {
  const std::uint32_t at = place.at;
  WordSlot& slot = words_[place.slot];
  if (slot.length == word.size() && std::equal(word.begin(), word.end(), slot.bytes)) {
    for (std::size_t i = 0; i < slot.count; ++i) {
      line_starts_.push_back({slot.token[i], at + slot.at[i]});
    }
    return true;
  }
  word_starts_.clear();
  if (!matcher_->StartsIn(word, word_starts_)) {
    by_words_ = false;
    return false;
  }
  for (const Matcher::Start& start : word_starts_) {
    line_starts_.push_back({start.token, at + start.at});
  }
  if (word_starts_.size() <= kSlotStarts) {
    slot.length = static_cast<std::uint8_t>(word.size());
    slot.count = static_cast<std::uint8_t>(word_starts_.size());
    std::copy(word.begin(), word.end(), slot.bytes);
    for (std::size_t i = 0; i < word_starts_.size(); ++i) {
      slot.token[i] = word_starts_[i].token;
      slot.at[i] = static_cast<std::uint8_t>(word_starts_[i].at);
    }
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
