#include "check/engine/entry_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace check {
namespace {

using EntryIds = EntryIndex::EntryIds;

EntryIndex IndexOf(const std::vector<EntryIds>& entries, std::uint32_t tokens) {
  return EntryIndex(entries.data(), entries.size(), tokens);
}

// The ids `get` gives for each place of `range`, in order.
template <typename Get>
std::vector<std::uint32_t> Collect(EntryIndex::Range range, Get get) {
  std::vector<std::uint32_t> ids;
  for (std::uint32_t place = range.begin; place < range.end; ++place) {
    ids.push_back(get(place));
  }
  return ids;
}

// The seconds of `first`'s pairs in index order, and the thirds of `pair`.
std::vector<std::uint32_t> SecondsOf(const EntryIndex& index, std::uint32_t first) {
  return Collect(index.Pairs(first), [&](std::uint32_t pair) { return index.Second(pair); });
}

std::vector<std::uint32_t> ThirdsOf(const EntryIndex& index, std::uint32_t pair) {
  return Collect(index.Thirds(pair), [&](std::uint32_t place) { return index.Third(place); });
}

TEST(EntryIndexTest, GroupsEntriesByFirstTokenThenPair) {
  // Out of order and with repeats; token 5 is in no entry.
  const EntryIndex index =
      IndexOf({{3, 1, 2}, {0, 4, 1}, {3, 0, 4}, {3, 1, 0}, {0, 4, 1}, {3, 1, 2}, {1, 1, 1}}, 6);
  EXPECT_EQ(index.entry_count(), 5u);
  EXPECT_EQ(index.pair_count(), 4u);
  EXPECT_EQ(SecondsOf(index, 0), (std::vector<std::uint32_t>{4}));
  EXPECT_EQ(SecondsOf(index, 1), (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(SecondsOf(index, 2), (std::vector<std::uint32_t>{}));
  EXPECT_EQ(SecondsOf(index, 3), (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(index.Pairs(5).size(), 0u);

  const std::uint32_t pair = index.FindPair(3, 1);
  ASSERT_NE(pair, EntryIndex::kNone);
  EXPECT_EQ(index.Second(pair), 1u);
  EXPECT_EQ(ThirdsOf(index, pair), (std::vector<std::uint32_t>{0, 2}));
  EXPECT_TRUE(index.HasThird(pair, 0));
  EXPECT_TRUE(index.HasThird(pair, 2));
  EXPECT_FALSE(index.HasThird(pair, 1));
  EXPECT_FALSE(index.HasThird(pair, 4));  // an entry of another pair of the same first
  EXPECT_EQ(index.FindPair(3, 4), EntryIndex::kNone);
  EXPECT_EQ(index.FindPair(4, 1), EntryIndex::kNone);  // a first token of no pair
  EXPECT_EQ(index.FindPair(2, 4), EntryIndex::kNone);
}

TEST(EntryIndexTest, KnowsTheFieldsEachTokenStandsIn) {
  const EntryIndex index = IndexOf({{0, 1, 2}, {2, 2, 3}, {0, 0, 0}}, 5);
  EXPECT_EQ(index.roles(0), EntryIndex::kFirst | EntryIndex::kSecond | EntryIndex::kThird);
  EXPECT_EQ(index.roles(1), EntryIndex::kSecond);
  EXPECT_EQ(index.roles(2), EntryIndex::kFirst | EntryIndex::kSecond | EntryIndex::kThird);
  EXPECT_EQ(index.roles(3), EntryIndex::kThird);
  EXPECT_EQ(index.roles(4), 0);
  EXPECT_EQ(index.role_count(EntryIndex::kFirst), 2u);
  EXPECT_EQ(index.role_count(EntryIndex::kSecond), 3u);
  EXPECT_EQ(index.role_count(EntryIndex::kThird), 3u);
}

TEST(EntryIndexTest, EmptyIndexes) {
  EntryIndex none;
  EXPECT_EQ(none.entry_count(), 0u);
  EXPECT_EQ(none.pair_count(), 0u);

  const EntryIndex tokens_only = IndexOf({}, 3);
  for (std::uint32_t t = 0; t < 3; ++t) {
    EXPECT_EQ(tokens_only.roles(t), 0);
    EXPECT_EQ(tokens_only.Pairs(t).size(), 0u);
    EXPECT_EQ(tokens_only.FindPair(t, t), EntryIndex::kNone);
  }
  EXPECT_EQ(tokens_only.role_count(EntryIndex::kThird), 0u);
}

// Random lists against a set of triples: every lookup, for every combination of ids.
TEST(EntryIndexTest, AgreesWithASetOfEntries) {
  std::mt19937 random(8);
  for (int round = 0; round < 50; ++round) {
    const std::uint32_t tokens = 1 + round % 12;
    std::uniform_int_distribution<std::uint32_t> id(0, tokens - 1);
    std::vector<EntryIds> entries(std::uniform_int_distribution<std::size_t>(0, 200)(random));
    std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> model;
    for (EntryIds& e : entries) {
      e = {id(random), id(random), id(random)};
      model.insert({e.first, e.second, e.third});
    }
    const EntryIndex index = IndexOf(entries, tokens);
    ASSERT_EQ(index.entry_count(), model.size());
    std::uint32_t pairs_seen = 0;
    for (std::uint32_t a = 0; a < tokens; ++a) {
      std::set<std::uint32_t> seconds;
      for (const auto& [x, y, z] : model) {
        if (x == a) {
          seconds.insert(y);
        }
      }
      ASSERT_EQ(SecondsOf(index, a), std::vector<std::uint32_t>(seconds.begin(), seconds.end()));
      // Pair ids run on from one first token to the next.
      ASSERT_EQ(index.Pairs(a).begin, pairs_seen);
      pairs_seen += index.Pairs(a).size();
      for (std::uint32_t b = 0; b < tokens; ++b) {
        const std::uint32_t pair = index.FindPair(a, b);
        ASSERT_EQ(pair != EntryIndex::kNone, seconds.count(b) == 1) << a << " " << b;
        if (pair == EntryIndex::kNone) {
          continue;
        }
        std::vector<std::uint32_t> thirds;
        for (std::uint32_t c = 0; c < tokens; ++c) {
          const bool held = model.count({a, b, c}) == 1;
          ASSERT_EQ(index.HasThird(pair, c), held) << a << " " << b << " " << c;
          if (held) {
            thirds.push_back(c);
          }
        }
        ASSERT_EQ(ThirdsOf(index, pair), thirds);
      }
    }
    ASSERT_EQ(pairs_seen, index.pair_count());
  }
}

// The whole index against a set of triples: each first token's seconds, each pair's
// thirds, the roles.
void ExpectIndexOf(const EntryIndex& index, std::uint32_t tokens,
                   const std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>>& model) {
  std::map<std::uint32_t, std::map<std::uint32_t, std::vector<std::uint32_t>>> want;
  std::vector<std::uint8_t> roles(tokens, 0);
  for (const auto& [x, y, z] : model) {
    want[x][y].push_back(z);
    roles[x] |= EntryIndex::kFirst;
    roles[y] |= EntryIndex::kSecond;
    roles[z] |= EntryIndex::kThird;
  }
  ASSERT_EQ(index.entry_count(), model.size());
  for (std::uint32_t a = 0; a < tokens; ++a) {
    ASSERT_EQ(index.roles(a), roles[a]) << a;
    std::vector<std::uint32_t> seconds;
    for (const auto& [b, thirds] : want[a]) {
      seconds.push_back(b);
      const std::uint32_t pair = index.FindPair(a, b);
      ASSERT_NE(pair, EntryIndex::kNone) << a << " " << b;
      ASSERT_EQ(ThirdsOf(index, pair), thirds) << a << " " << b;
    }
    ASSERT_EQ(SecondsOf(index, a), seconds) << a;
  }
}

// Large first-token groups, ids of many bits (so that sorting a group takes several
// passes), entries given in any order or already grouped by first token, with repeats.
TEST(EntryIndexTest, AgreesWithASetOfEntriesInEveryOrder) {
  struct Shape {
    std::uint32_t tokens;
    std::uint32_t firsts;  // first tokens are drawn from 0 to firsts - 1
    std::size_t entries;
  };
  const Shape kShapes[] = {
      {3, 3, 3000},           // ids of two bits, groups of a thousand
      {5000, 4, 20000},       // groups of 5,000 over ids of 13 bits: two passes of each
      {70000, 30, 60000},     // ids of 17 bits: a key of 34
      {100000, 50000, 6000},  // groups of one or two: insertion only
  };
  std::mt19937 random(21);
  for (const Shape& shape : kShapes) {
    std::uniform_int_distribution<std::uint32_t> id(0, shape.tokens - 1);
    std::uniform_int_distribution<std::uint32_t> first(0, shape.firsts - 1);
    std::vector<EntryIds> entries(shape.entries);
    std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> model;
    for (EntryIds& e : entries) {
      e = {first(random), id(random), id(random)};
      if (random() % 4 == 0) {
        e = entries[random() % (&e - entries.data() + 1)];  // a repeat, or itself
      }
      model.insert({e.first, e.second, e.third});
    }
    for (const bool grouped : {false, true}) {
      SCOPED_TRACE(std::to_string(shape.tokens) + " tokens, grouped " + std::to_string(grouped));
      std::vector<EntryIds> given = entries;
      if (grouped) {
        std::stable_sort(given.begin(), given.end(),
                         [](const EntryIds& x, const EntryIds& y) { return x.first < y.first; });
      }
      ExpectIndexOf(IndexOf(given, shape.tokens), shape.tokens, model);
    }
  }
}

TEST(EntryIndexTest, MemoryFollowsDistinctEntriesNotRepeats) {
  // 1000 pairs of three thirds each, over 5000 tokens; then each entry ten times.
  std::vector<EntryIds> once;
  std::vector<EntryIds> many;
  for (std::uint32_t i = 0; i < 1000; ++i) {
    for (std::uint32_t k = 0; k < 3; ++k) {
      once.push_back({i, i + 1000, 2000 + 3 * i + k});
      for (int repeat = 0; repeat < 10; ++repeat) {
        many.push_back({i, i + 1000, 2000 + 3 * i + k});
      }
    }
  }
  const EntryIndex small = IndexOf(once, 5000);
  const EntryIndex large = IndexOf(many, 5000);
  EXPECT_EQ(large.memory_bytes(), small.memory_bytes());
  // Tokens: 4 + 1 bytes each; pairs 8 each (second, start of thirds); entries 4 each.
  EXPECT_LE(small.memory_bytes(), 5000u * 5 + 1000 * 8 + 3000 * 4 + 8);
}

}  // namespace
}  // namespace check
