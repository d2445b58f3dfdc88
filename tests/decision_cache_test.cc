#include "check/engine/decision_cache.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace check {
namespace {

using Answer = DecisionCache::Answer;

Answer Find(const DecisionCache& cache, std::string_view line) {
  return cache.Find(line, HashLine(line));
}

void Put(DecisionCache& cache, std::string_view line, bool answer) {
  cache.Put(line, HashLine(line), answer);
}

TEST(DecisionCacheTest, AnswersOnlyForTheLineItWasGiven) {
  DecisionCache cache(64);
  EXPECT_EQ(Find(cache, "abc"), Answer::kUnknown);
  Put(cache, "abc", true);
  Put(cache, "xyz", false);
  EXPECT_EQ(Find(cache, "abc"), Answer::kYes);
  EXPECT_EQ(Find(cache, "xyz"), Answer::kNo);
  // Lines that share a prefix, or differ in one byte anywhere, are other lines.
  for (const char* other : {"ab", "abcd", "abd", "bbc", "ABC"}) {
    EXPECT_EQ(Find(cache, other), Answer::kUnknown) << other;
  }
  Put(cache, "abc", false);
  EXPECT_EQ(Find(cache, "abc"), Answer::kNo);
}

TEST(DecisionCacheTest, HoldsLinesUpToTheLimit) {
  DecisionCache cache(16);
  const std::string longest(DecisionCache::kLineLimit, '\x83');
  const std::string too_long(DecisionCache::kLineLimit + 1, '\x83');
  const std::string zeros("\0\0\0", 3);
  EXPECT_TRUE(DecisionCache::Fits(longest));
  EXPECT_FALSE(DecisionCache::Fits(too_long));
  Put(cache, longest, true);
  Put(cache, "", true);
  Put(cache, zeros, false);
  EXPECT_EQ(Find(cache, longest), Answer::kYes);
  EXPECT_EQ(Find(cache, longest.substr(1)), Answer::kUnknown);
  EXPECT_EQ(Find(cache, ""), Answer::kYes);
  EXPECT_EQ(Find(cache, zeros), Answer::kNo);
  EXPECT_EQ(Find(cache, std::string("\0\0", 2)), Answer::kUnknown);
}

TEST(DecisionCacheTest, ANewerLineTakesTheSlot) {
  DecisionCache cache(1);
  Put(cache, "first", true);
  Put(cache, "second", false);
  EXPECT_EQ(Find(cache, "first"), Answer::kUnknown);
  EXPECT_EQ(Find(cache, "second"), Answer::kNo);
  // Even lines of one hash are told apart by their bytes.
  cache.Put("abc", 7, true);
  EXPECT_EQ(cache.Find("abc", 7), Answer::kYes);
  EXPECT_EQ(cache.Find("abd", 7), Answer::kUnknown);
  EXPECT_EQ(cache.Find("ab", 7), Answer::kUnknown);
  // A cache asked for no slots still holds the last line.
  DecisionCache none(0);
  Put(none, "first", true);
  EXPECT_EQ(Find(none, "first"), Answer::kYes);
}

// Far more lines than slots: whatever the cache answers is what was last put for that
// line, and the line put last is always held.
TEST(DecisionCacheTest, NeverAnswersWrongUnderEviction) {
  DecisionCache cache(64);
  std::mt19937 random(58);
  std::vector<std::string> lines;
  for (int i = 0; i < 300; ++i) {
    std::string line(
        std::uniform_int_distribution<std::size_t>(0, DecisionCache::kLineLimit)(random), 'a');
    for (char& ch : line) {
      ch = static_cast<char>("ab\x83\0"[std::uniform_int_distribution<int>(0, 3)(random)]);
    }
    lines.push_back(line);
  }
  std::vector<int> last(lines.size(), -1);  // -1: never put
  int hits = 0;
  for (int step = 0; step < 20000; ++step) {
    const std::size_t i = std::uniform_int_distribution<std::size_t>(0, lines.size() - 1)(random);
    const Answer found = Find(cache, lines[i]);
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
    Put(cache, lines[i], answer);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (lines[k] == lines[i]) {
        last[k] = answer;
      }
    }
    ASSERT_EQ(Find(cache, lines[i]), answer ? Answer::kYes : Answer::kNo);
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
