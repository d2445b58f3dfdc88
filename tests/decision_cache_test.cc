#include "check/decision_cache.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace check {
namespace {

using Answer = DecisionCache::Answer;

TEST(DecisionCacheTest, AnswersOnlyForTheLineItWasGiven) {
  DecisionCache cache(64);
  EXPECT_EQ(cache.Find("abc"), Answer::kUnknown);
  cache.Put("abc", true);
  cache.Put("xyz", false);
  EXPECT_EQ(cache.Find("abc"), Answer::kYes);
  EXPECT_EQ(cache.Find("xyz"), Answer::kNo);
  // Lines that share a prefix, or differ in one byte anywhere, are other lines.
  for (const char* other : {"ab", "abcd", "abd", "bbc", "ABC"}) {
    EXPECT_EQ(cache.Find(other), Answer::kUnknown) << other;
  }
  cache.Put("abc", false);
  EXPECT_EQ(cache.Find("abc"), Answer::kNo);
}

TEST(DecisionCacheTest, HoldsLinesUpToTheLimit) {
  DecisionCache cache(16);
  const std::string longest(DecisionCache::kLineLimit, '\x83');
  const std::string too_long(DecisionCache::kLineLimit + 1, '\x83');
  const std::string zeros("\0\0\0", 3);
  cache.Put(longest, true);
  cache.Put(too_long, true);
  cache.Put("", true);
  cache.Put(zeros, false);
  EXPECT_EQ(cache.Find(longest), Answer::kYes);
  EXPECT_EQ(cache.Find(too_long), Answer::kUnknown);
  EXPECT_EQ(cache.Find(""), Answer::kYes);
  EXPECT_EQ(cache.Find(zeros), Answer::kNo);
  EXPECT_EQ(cache.Find(std::string("\0\0", 2)), Answer::kUnknown);
}

TEST(DecisionCacheTest, ANewerLineTakesTheSlot) {
  DecisionCache cache(1);
  EXPECT_EQ(cache.slot_count(), 1u);
  cache.Put("first", true);
  cache.Put("second", false);
  EXPECT_EQ(cache.Find("first"), Answer::kUnknown);
  EXPECT_EQ(cache.Find("second"), Answer::kNo);
  EXPECT_EQ(DecisionCache(0).slot_count(), 1u);
  EXPECT_EQ(DecisionCache(5).slot_count(), 8u);
}

// Far more lines than slots: whatever the cache answers is what was last put for that
// line, and the line put last is always held.
TEST(DecisionCacheTest, NeverAnswersWrongUnderEviction) {
  DecisionCache cache(64);
  std::mt19937 random(58);
  std::vector<std::string> lines;
  for (int i = 0; i < 300; ++i) {
    std::string line(std::uniform_int_distribution<std::size_t>(0, 60)(random), 'a');
    for (char& ch : line) {
      ch = static_cast<char>("ab\x83\0"[std::uniform_int_distribution<int>(0, 3)(random)]);
    }
    lines.push_back(line);
  }
  std::vector<int> last(lines.size(), -1);  // -1: never put
  int hits = 0;
  for (int step = 0; step < 20000; ++step) {
    const std::size_t i = std::uniform_int_distribution<std::size_t>(0, lines.size() - 1)(random);
    const Answer found = cache.Find(lines[i]);
    if (found != Answer::kUnknown) {
      // Equal lines drawn twice share their answer: compare with the last put for
      // any line equal to this one.
      int expected = -1;
      for (std::size_t k = 0; k < lines.size(); ++k) {
        if (lines[k] == lines[i] && last[k] != -1) {
          expected = last[k];
        }
      }
      ASSERT_EQ(found == Answer::kYes, expected == 1) << step;
      ++hits;
    }
    const bool answer = std::uniform_int_distribution<int>(0, 1)(random) == 1;
    cache.Put(lines[i], answer);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (lines[k] == lines[i]) {
        last[k] = answer;
      }
    }
    if (lines[i].size() <= DecisionCache::kLineLimit) {
      ASSERT_EQ(cache.Find(lines[i]), answer ? Answer::kYes : Answer::kNo);
    }
  }
  EXPECT_GT(hits, 1000);
}

TEST(HashLineTest, SpreadsShortLinesOverTheSlots) {
  // Lines as scripts repeat them: one text, a number that changes in one place.
  std::set<std::size_t> slots;
  for (int i = 0; i < 4096; ++i) {
    slots.insert(HashLine("\x83\x4c\x83\x83\x83\x89 name pose " + std::to_string(i)) & 4095);
  }
  // Random hashing fills about 63 % of the slots.
  EXPECT_GT(slots.size(), 2400u);
}

TEST(HashLineTest, EveryByteCounts) {
  for (std::size_t size = 1; size <= DecisionCache::kLineLimit; ++size) {
    const std::string line(size, 'x');
    for (std::size_t at = 0; at < size; ++at) {
      std::string changed = line;
      changed[at] = 'y';
      ASSERT_NE(HashLine(line), HashLine(changed)) << size << " " << at;
    }
    ASSERT_NE(HashLine(line), HashLine(line + '\0'));
  }
}

}  // namespace
}  // namespace check
