#include "check/engine/token_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace check {
namespace {

TEST(TokenTableTest, GivesEachDistinctTokenOneIdInOrderOfFirstUse) {
  TokenTable table;
  EXPECT_EQ(table.Intern("\x94\xFC\x8D\xE7"), 0u);
  EXPECT_EQ(table.Intern(""), 1u);
  EXPECT_EQ(table.Intern(std::string("a\0b", 3)), 2u);
  EXPECT_EQ(table.Intern("\x94\xFC\x8D\xE7"), 0u);
  EXPECT_EQ(table.Intern(std::string("a\0c", 3)), 3u);
  EXPECT_EQ(table.Intern(""), 1u);
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table[0], "\x94\xFC\x8D\xE7");
  EXPECT_EQ(table[1], "");
  EXPECT_EQ(table[2], std::string_view("a\0b", 3));
  EXPECT_EQ(table.byte_count(), 10u);
}

TEST(TokenTableTest, KeepsEveryIdThroughGrowth) {
  TokenTable table;
  for (int i = 0; i < 5000; ++i) {
    ASSERT_EQ(table.Intern("t" + std::to_string(i)), static_cast<std::uint32_t>(i));
  }
  for (int i = 0; i < 5000; ++i) {
    ASSERT_EQ(table.Intern("t" + std::to_string(i)), static_cast<std::uint32_t>(i));
    ASSERT_EQ(table[static_cast<std::uint32_t>(i)], "t" + std::to_string(i));
  }
  EXPECT_EQ(table.size(), 5000u);
  const std::size_t before = table.memory_bytes();
  table.Compact();
  EXPECT_LT(table.memory_bytes(), before);
  EXPECT_LE(table.memory_bytes(), table.byte_count() + 5001 * sizeof(std::size_t));
  EXPECT_EQ(table[4999], "t4999");
}

TEST(TokenTableTest, TokensInGroupsGetTheIdsThatOneAtATimeGives) {
  // Entries of a list: a first token that stays for 50 entries, then others that come
  // back now and then, and "" twice in some. In groups of 3 each place sees its token of
  // the entry before again; other group sizes mix the places. Some groups are longer
  // than one round of lookups, and the table grows in the middle of some.
  std::vector<std::string> tokens;
  for (int i = 0; i < 3000; ++i) {
    tokens.push_back("c" + std::to_string(i / 50));
    tokens.push_back(i % 7 == 0 ? "" : "t" + std::to_string(i * 7 % 1000));
    tokens.push_back(i % 5 == 0 ? "" : "u" + std::to_string(i));
  }
  TokenTable single;
  std::vector<std::uint32_t> expected;
  for (const std::string& token : tokens) {
    expected.push_back(single.Intern(token));
  }
  for (std::size_t group : {1, 2, 3, 8, 9, 20, 50}) {
    TokenTable grouped;
    std::vector<std::uint32_t> ids(tokens.size());
    for (std::size_t begin = 0; begin < tokens.size(); begin += group) {
      const std::size_t n = std::min(group, tokens.size() - begin);
      std::vector<std::string_view> views(tokens.begin() + begin, tokens.begin() + begin + n);
      grouped.Intern(views.data(), n, ids.data() + begin);
    }
    EXPECT_EQ(ids, expected) << "groups of " << group;
    ASSERT_EQ(grouped.size(), single.size());
    for (std::uint32_t id = 0; id < single.size(); ++id) {
      ASSERT_EQ(grouped[id], single[id]);
    }
  }
}

std::uint32_t Fnv1a(std::string_view bytes) {
  std::uint32_t h = 2166136261u;
  for (char c : bytes) {
    h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  return h;
}

// The quick hash, but one value for all tokens "f<n>": a table grown large first, then
// flooded.
std::uint32_t FloodedLate(std::string_view bytes, std::uint64_t seed) {
  return bytes[0] == 'f' ? 7 : QuickHash(bytes, seed);
}

TEST(TokenTableTest, LargeTablesInGroupsGetTheIdsThatOneAtATimeGives) {
  // 300,000 tokens, each in three places far apart, as a large list's entries hold them,
  // then 3,000 more, each twice; in groups of 24, as a batch of entries gives them. Under the
  // second hash the last ones flood the table when it is large, and it turns keyed in the middle of
  // a group.
  constexpr std::uint32_t kCount = 303000;
  std::vector<std::string> tokens;
  for (std::uint32_t i = 0; i < 300000; ++i) {
    for (std::uint64_t step : {1, 7919, 104729}) {
      tokens.push_back("t" + std::to_string((i * step + step / 2) % 300000));
    }
  }
  for (std::uint32_t i = 0; i < 6000; ++i) {
    tokens.push_back("f" + std::to_string(i * 7 % 3000));
  }
  const std::vector<std::string_view> views(tokens.begin(), tokens.end());
  const struct {
    TokenTable::QuickHashFunction quick;
    bool keyed;
  } cases[] = {{&QuickHash, false}, {&FloodedLate, true}};
  for (const auto& c : cases) {
    TokenTable single(NewHashKey(), c.quick);
    TokenTable grouped(NewHashKey(), c.quick);
    std::vector<std::uint32_t> expected;
    for (std::string_view token : views) {
      expected.push_back(single.Intern(token));
    }
    std::vector<std::uint32_t> ids(views.size());
    for (std::size_t begin = 0; begin < views.size(); begin += 24) {
      grouped.Intern(views.data() + begin, std::min<std::size_t>(24, views.size() - begin),
                     ids.data() + begin);
    }
    ASSERT_EQ(ids, expected);
    EXPECT_EQ(grouped.size(), kCount);
    EXPECT_EQ(grouped.keyed(), c.keyed);
    for (std::uint32_t id = 0; id < kCount; id += 997) {
      ASSERT_EQ(grouped[id], single[id]);
    }
  }
}

TEST(TokenTableTest, TokensMadeToShareAHashStillGetShortProbes) {
  // Pairs of blocks that leave FNV-1a in one state from the state before them: the
  // 1024 tokens of one block from each pair share their FNV-1a value (and so any hash
  // computed from it).
  const char* const pairs[][2] = {
      {"nldt", "8QEh"}, {"0uZL", "n2eX"}, {"B3fK", "nDz0"}, {"bfBO", "4Gkc"}, {"YLxD", "7YQX"},
      {"6AWu", "dfta"}, {"qOlr", "m8Xu"}, {"3AM8", "W0w3"}, {"jDsc", "v3Yz"}, {"OSfv", "wUjd"}};
  std::vector<std::string> tokens{""};
  for (const auto& pair : pairs) {
    std::vector<std::string> longer;
    for (const char* block : pair) {
      for (const std::string& token : tokens) {
        longer.push_back(token + block);
      }
    }
    tokens.swap(longer);
  }
  for (const std::string& token : tokens) {
    ASSERT_EQ(Fnv1a(token), Fnv1a(tokens[0])) << token;
  }
  // Under whatever key, they spread over the slots as any tokens would: at most half
  // full, the longest run of taken slots stays short (one chain would be 1024 long).
  for (int round = 0; round < 4; ++round) {
    TokenTable table(NewHashKey());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      ASSERT_EQ(table.Intern(tokens[i]), i);
    }
    EXPECT_LT(table.LongestProbe(), 64u);
  }
}

// Stand-ins for the quick hash that spread tokens badly, as tokens aimed at it would.
std::uint32_t AllOne(std::string_view, std::uint64_t) { return 7; }
std::uint32_t HighBitsOnly(std::string_view bytes, std::uint64_t seed) {
  return QuickHash(bytes, seed) << 20;
}
// Tokens "t<n>" on neighbouring slots: no token probes far when it comes, yet they
// make one run that a lookup of a missing token may walk.
std::uint32_t Neighbours(std::string_view bytes, std::uint64_t) {
  return static_cast<std::uint32_t>(std::stoul(std::string(bytes.substr(1))));
}

TEST(TokenTableTest, LookupsStayShortWhateverTheQuickHashGives) {
  // Where tokens would lie far from their first slots, the runs stay short while the
  // table takes them, and interning stays linear; neighbouring values make a long run
  // that no token's own lookup walks, broken up once the table is complete.
  const struct {
    const char* what;
    TokenTable::QuickHashFunction quick;
    bool short_while_taking;
  } cases[] = {{"the quick hash", &QuickHash, true},
               {"one value for all", &AllOne, true},
               {"only high bits", &HighBitsOnly, true},
               {"neighbouring values", &Neighbours, false}};
  constexpr int kTokens = 20000;
  for (const auto& c : cases) {
    TokenTable single(NewHashKey(), c.quick);
    TokenTable grouped(NewHashKey(), c.quick);
    std::vector<std::string> tokens;
    for (int i = 0; i < kTokens; ++i) {
      tokens.push_back("t" + std::to_string(i));
      ASSERT_EQ(single.Intern(tokens.back()), static_cast<std::uint32_t>(i)) << c.what;
    }
    const std::vector<std::string_view> views(tokens.begin(), tokens.end());
    std::vector<std::uint32_t> ids(views.size());
    grouped.Intern(views.data(), views.size(), ids.data());
    for (int i = 0; i < kTokens; ++i) {
      ASSERT_EQ(ids[static_cast<std::size_t>(i)], static_cast<std::uint32_t>(i)) << c.what;
    }
    const TokenLookup lookup(single, NewHashKey(), c.quick);  // built before the table compacts
    // One chain would be 20,000 long; random hashes make runs of a few dozen.
    EXPECT_LT(lookup.LongestProbe(), 256u) << c.what << ", lookup";
    EXPECT_LE(lookup.memory_bytes(), 8u * kTokens + 64) << c.what;
    for (TokenTable* table : {&single, &grouped}) {
      if (c.short_while_taking) {
        EXPECT_LT(table->LongestProbe(), 256u) << c.what << ", while taking tokens";
      }
      table->Compact(/*keep_lookup=*/true);
      EXPECT_LT(table->LongestProbe(), 256u) << c.what;
      // The lookup slots stay linear in the tokens.
      EXPECT_LE(table->memory_bytes(), table->byte_count() + kTokens * (sizeof(std::size_t) + 32))
          << c.what;
    }
    for (int i = 0; i < kTokens; i += 7) {
      const std::string there = "t" + std::to_string(i);
      const std::string missing = "t" + std::to_string(i + kTokens);
      for (std::uint32_t found : {single.Find(there), grouped.Find(there), lookup.Find(there)}) {
        ASSERT_EQ(found, static_cast<std::uint32_t>(i)) << c.what;
      }
      for (std::uint32_t found :
           {single.Find(missing), grouped.Find(missing), lookup.Find(missing)}) {
        ASSERT_EQ(found, TokenTable::kNotFound) << c.what;
      }
    }
  }
}

TEST(TokenTableTest, OrdinaryTokensKeepTheQuickHash) {
  // What the lookups of every display line cost: no keyed hash for tokens not aimed at
  // the table.
  for (int round = 0; round < 8; ++round) {
    TokenTable table(NewHashKey());
    for (int i = 0; i < 100000; ++i) {
      table.Intern("\x94\xFC\x8D\xE7" + std::to_string(i));
    }
    table.Compact(/*keep_lookup=*/true);
    EXPECT_FALSE(table.keyed()) << round;
  }
}

// The quick hash as it was: a multiplication per word kept to 64 bits, which lets the
// variants of TopBitVariants share one value under every seed.
std::uint32_t SixtyFourBitProducts(std::string_view bytes, std::uint64_t seed) {
  constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = seed ^ bytes.size();
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, 8);
    h = (h ^ word) * kOdd;
    h ^= h >> 32;
  }
  for (; at < bytes.size(); ++at) {
    h = (h ^ static_cast<unsigned char>(bytes[at])) * kOdd;
  }
  return static_cast<std::uint32_t>(h >> 32);
}

// The variants of one 72-byte token as TopBitVariants makes them: 256 of one value
// under SixtyFourBitProducts whatever the seed.
std::vector<std::string> Flood(std::uint64_t pattern) {
  std::string base(72, '\0');
  for (std::size_t i = 0; i < base.size(); ++i) {
    base[i] = static_cast<char>('A' + (pattern >> (i % 60) & 15));
  }
  std::vector<std::string> variants;
  for (unsigned mask = 0; mask < 256; ++mask) {
    std::string token = base;
    for (std::size_t i = 0; i < 8; ++i) {
      if (mask >> i & 1) {
        for (std::size_t at : {8 * i + 7, 8 * i + 11, 8 * i + 15}) {
          token[at] = static_cast<char>(token[at] ^ 0x80);
        }
      }
    }
    variants.push_back(token);
  }
  return variants;
}

TEST(TokenTableTest, BothTablesTurnKeyedOnAFloodAndOnlyThen) {
  // 20,000 ordinary tokens and four floods of 256 tokens that one hash cannot part: under
  // it both the table and the word lookup turn keyed, and their runs are then what
  // random hashes make; under the quick hash neither turns, as the floods are parted.
  std::vector<std::string> tokens;
  for (int i = 0; i < 20000; ++i) {
    tokens.push_back("w" + std::to_string(i));
  }
  for (std::uint64_t pattern : {0x123456789ABCDEFull, 0xFEDCBA987654321ull, 0x5A5A5A5A5ull, 7ull}) {
    for (std::string& token : Flood(pattern)) {
      tokens.push_back(std::move(token));
    }
  }
  const struct {
    const char* what;
    TokenTable::QuickHashFunction quick;
    bool keyed;
  } cases[] = {{"the quick hash", &QuickHash, false},
               {"64-bit products", &SixtyFourBitProducts, true}};
  for (const auto& c : cases) {
    TokenTable table(NewHashKey(), c.quick);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      ASSERT_EQ(table.Intern(tokens[i]), i) << c.what;
    }
    const TokenLookup lookup(table, NewHashKey(), c.quick);
    EXPECT_EQ(table.keyed(), c.keyed) << c.what;
    EXPECT_EQ(lookup.keyed(), c.keyed) << c.what;
    // One flood in one run would be 256 long and more; random hashes make a few dozen.
    EXPECT_LT(table.LongestProbe(), 100u) << c.what;
    EXPECT_LT(lookup.LongestProbe(), 100u) << c.what;
    for (std::size_t i = 0; i < tokens.size(); i += 5) {
      ASSERT_EQ(lookup.Find(tokens[i]), i) << c.what;
    }
  }
}

TEST(ProbeWatchTest, RandomRunsPassAndAFarLongerOneDoesNot) {
  // Tables filled by linear probing from random first slots, half full as the token
  // table keeps itself and four fifths as the word lookup of a large list: the longest
  // run stays within the watch, and a run ten times the longest of them does not.
  const struct {
    std::size_t slots;
    double load;
  } cases[] = {{1 << 10, 0.5}, {1 << 16, 0.5}, {1 << 20, 0.5}, {1 << 12, 0.8}, {1 << 20, 0.8}};
  std::mt19937_64 random(42);
  for (const auto& c : cases) {
    const auto taken_count = static_cast<std::size_t>(c.load * static_cast<double>(c.slots));
    const ProbeWatch watch(c.slots, taken_count);
    std::size_t longest_random = 0;
    for (int round = 0; round < 3; ++round) {
      std::vector<bool> taken(c.slots, false);
      for (std::size_t n = 0; n < taken_count; ++n) {
        std::size_t i = random() % c.slots;
        while (taken[i]) {
          i = (i + 1) % c.slots;
        }
        taken[i] = true;
      }
      const std::size_t longest =
          ProbeWatch::LongestRun(c.slots, [&taken](std::size_t i) { return taken[i]; });
      EXPECT_FALSE(watch.TooLong(longest)) << c.slots << " at " << c.load << ": " << longest;
      longest_random = std::max(longest_random, longest);
    }
    EXPECT_TRUE(watch.TooLong(10 * longest_random)) << c.slots << " at " << c.load;
  }
}

TEST(ProbeWatchTest, LongestRunCountsARunThatWrapsOnce) {
  const struct {
    const char* taken;
    std::size_t longest;
  } cases[] = {
      {"", 0},          // no slots
      {"....", 0},      // none taken
      {"xxxx", 4},      // all taken: one run of every slot
      {"x..x", 2},      // the last slot and the first make one run
      {"xx.xxx.x", 3},  // wraps into a run of one: 1 + 2
      {".xxx.xx.", 3},  // no wrap
      {"xxx.xxxx", 7},  // the longest is the one that wraps
  };
  for (const auto& c : cases) {
    const std::string taken = c.taken;
    EXPECT_EQ(
        ProbeWatch::LongestRun(taken.size(), [&taken](std::size_t i) { return taken[i] == 'x'; }),
        c.longest)
        << taken;
  }
}

}  // namespace
}  // namespace check
