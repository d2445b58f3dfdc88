#include "check/engine/keyed_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "check/engine/token_table.h"

namespace check {
namespace {

// The message of length n in the published test values: the bytes 0, 1, ..., n - 1.
std::string Counting(std::size_t n) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) {
    bytes[i] = static_cast<char>(i);
  }
  return bytes;
}

// Published values for lengths 0 to 16 and 63, under the key 00 01 .. 0f (its first 8
// bytes for HalfSipHash). Every length of a last block is there, for both word widths,
// with and without whole words before it.
constexpr std::size_t kLengths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 63};

TEST(KeyedHashTest, SipHash24GivesThePublishedValues) {
  const std::uint64_t expected[] = {
      0x726fdb47dd0e0e31ull, 0x74f839c593dc67fdull, 0x0d6c8009d9a94f5aull, 0x85676696d7fb7e2dull,
      0xcf2794e0277187b7ull, 0x18765564cd99a68dull, 0xcbc9466e58fee3ceull, 0xab0200f58b01d137ull,
      0x93f5f5799a932462ull, 0x9e0082df0ba9e4b0ull, 0x7a5dbbc594ddb9f3ull, 0xf4b32f46226bada7ull,
      0x751e8fbc860ee5fbull, 0x14ea5627c0843d90ull, 0xf723ca908e7af2eeull, 0xa129ca6149be45e5ull,
      0x3f2acc7f57c29bdbull, 0x958a324ceb064572ull};
  for (std::size_t i = 0; i < std::size(kLengths); ++i) {
    EXPECT_EQ((sip::Hash<2, 4, std::uint64_t>(Counting(kLengths[i]), 0x0706050403020100ull,
                                              0x0f0e0d0c0b0a0908ull)),
              expected[i])
        << "length " << kLengths[i];
  }
}

TEST(KeyedHashTest, SipHash13GivesThePublishedValues) {
  // The low 32 bits, as published.
  const std::uint32_t expected[] = {0x050fc4dcu, 0x7d57ca93u, 0x4dc7d44du, 0xe7ddf7fbu, 0x88d38328u,
                                    0x49533b67u, 0xc59f22a7u, 0x9bb11140u, 0x8d299a8eu, 0x6c063de4u,
                                    0x92ff097fu, 0xf94dc352u, 0x57b4d9a2u, 0x1229ffa7u, 0xc0f95d34u,
                                    0x2a519956u, 0x7d908b66u, 0xb7bbb3a8u};
  for (std::size_t i = 0; i < std::size(kLengths); ++i) {
    EXPECT_EQ(static_cast<std::uint32_t>(sip::Hash<1, 3, std::uint64_t>(
                  Counting(kLengths[i]), 0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull)),
              expected[i])
        << "length " << kLengths[i];
  }
}

TEST(KeyedHashTest, HalfSipHash13GivesThePublishedValues) {
  const std::uint32_t expected[] = {0x5814c896u, 0xe7e864cau, 0xbc4b0e30u, 0x01539939u, 0x7e059ea6u,
                                    0x88e3d89bu, 0xa0080b65u, 0x9d38d9d6u, 0x577999b1u, 0xc839caedu,
                                    0xe4fa32cfu, 0x959246eeu, 0x6b28096cu, 0x66dd9cd6u, 0x16658a7cu,
                                    0xd0257b04u, 0x8b31d501u, 0x87178304u};
  for (std::size_t i = 0; i < std::size(kLengths); ++i) {
    EXPECT_EQ((sip::Hash<1, 3, std::uint32_t>(Counting(kLengths[i]), 0x03020100u, 0x07060504u)),
              expected[i])
        << "length " << kLengths[i];
  }
}

TEST(KeyedHashTest, TheBuildsHashIsSipHash13InItsOwnWidth) {
  const std::string bytes = Counting(11);
  if constexpr (sizeof(std::size_t) == 8) {
    const HashKey key{static_cast<std::size_t>(0x0706050403020100ull),
                      static_cast<std::size_t>(0x0f0e0d0c0b0a0908ull)};
    EXPECT_EQ(KeyedHash(bytes, key), (sip::Hash<1, 3, std::uint64_t>(bytes, key.k0, key.k1)));
  } else {
    const HashKey key{0x03020100u, 0x07060504u};
    EXPECT_EQ(KeyedHash(bytes, key), (sip::Hash<1, 3, std::uint32_t>(bytes, key.k0, key.k1)));
  }
}

TEST(KeyedHashTest, EveryKeyIsNew) {
  // Drawn twice in one process, the keys differ (the random source and the clock both
  // move), and the process's own key stays put.
  std::set<std::pair<std::size_t, std::size_t>> keys;
  for (int i = 0; i < 8; ++i) {
    const HashKey key = NewHashKey();
    keys.insert({key.k0, key.k1});
  }
  EXPECT_EQ(keys.size(), 8u);
  EXPECT_EQ(&ProcessHashKey(), &ProcessHashKey());
  EXPECT_EQ(ProcessHashKey().k0, ProcessHashKey().k0);
}

TEST(QuickHashTest, EveryByteLengthAndSeedCounts) {
  // Lengths around each word boundary: a change of any one bit of any byte, a zero
  // byte more, or another seed gives another value.
  const std::uint64_t seed = QuickSeed(NewHashKey());
  for (std::size_t size = 0; size <= 25; ++size) {
    const std::string bytes = Counting(size);
    const std::uint32_t hash = QuickHash(bytes, seed);
    for (std::size_t at = 0; at < size; ++at) {
      for (int bit = 0; bit < 8; ++bit) {
        std::string changed = bytes;
        changed[at] = static_cast<char>(changed[at] ^ (1 << bit));
        ASSERT_NE(QuickHash(changed, seed), hash) << size << " " << at << " " << bit;
      }
    }
    ASSERT_NE(QuickHash(bytes + '\0', seed), hash) << size;
    ASSERT_NE(QuickHash(bytes, seed + 1), hash) << size;
  }
}

// Variants of a token of `words` 8-byte words: for each of the first words - 1, the
// top bit of its byte 7 flipped or not, and when flipped the top bits of bytes 3 and 7
// of the word after as well. A hash that multiplies its state by an odd constant per
// word, keeping 64 bits, gives them all one value whatever its seed: the flipped top
// bit passes the multiplication as itself, and the next word cancels it.
std::vector<std::string> TopBitVariants(std::size_t words, std::uint64_t pattern) {
  std::string base(8 * words, '\0');
  for (std::size_t i = 0; i < base.size(); ++i) {
    base[i] = static_cast<char>('A' + (pattern >> (i % 60) & 15));
  }
  std::vector<std::string> variants;
  for (std::uint64_t mask = 0; mask < (std::uint64_t{1} << (words - 1)); ++mask) {
    std::string token = base;
    for (std::size_t i = 0; i + 1 < words; ++i) {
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

TEST(QuickHashTest, WhichTokensShareAHashDependsOnTheSeed) {
  // Under a random seed the variants get as many values as random picks of 32 bits
  // would: all but one or two at the most, for tokens of two to twelve words, with a
  // last part of none to seven bytes more.
  const struct {
    std::size_t words;
    std::size_t tail;
  } cases[] = {{2, 0}, {3, 0}, {5, 3}, {8, 0}, {11, 7}, {12, 0}};
  for (const auto& c : cases) {
    for (int round = 0; round < 3; ++round) {
      const std::uint64_t seed = QuickSeed(NewHashKey());
      std::set<std::uint32_t> hashes;
      const std::vector<std::string> variants = TopBitVariants(c.words, seed * 7 + 1);
      for (const std::string& token : variants) {
        hashes.insert(QuickHash(token + std::string(c.tail, 'z'), seed));
      }
      EXPECT_GE(hashes.size() + 2, variants.size()) << c.words << " words, round " << round;
    }
  }
}

TEST(QuickHashTest, FoldedProductOfHalvesIsTheWideOne) {
  // The 32-bit build's way to the product, beside the 64-bit build's own: carries out
  // of every half included.
  const std::uint64_t values[] = {0,
                                  1,
                                  0xFFFFFFFFu,
                                  0x100000000ull,
                                  0x8000000000000000ull,
                                  0xFFFFFFFFFFFFFFFFull,
                                  0x9E3779B97F4A7C15ull,
                                  0xD6E8FEB86659FD93ull,
                                  0x00000001FFFFFFFFull,
                                  0xFFFFFFFF00000001ull};
  for (std::uint64_t a : values) {
    for (std::uint64_t b : values) {
      ASSERT_EQ(quick::FoldedProductOfHalves(a, b), quick::FoldedProduct(a, b)) << a << " " << b;
    }
  }
#if defined(__SIZEOF_INT128__)
  // And against the wide product itself, for values known by hand: (2^64 - 1)^2 is
  // 2^128 - 2^65 + 1, whose halves are 2^64 - 2 and 1.
  EXPECT_EQ(quick::FoldedProduct(~0ull, ~0ull), (~0ull - 1) ^ 1ull);
#endif
  EXPECT_EQ(quick::FoldedProductOfHalves(~0ull, ~0ull), (~0ull - 1) ^ 1ull);
  EXPECT_EQ(quick::FoldedProductOfHalves(1ull << 63, 2), 1u);
}

}  // namespace
}  // namespace check
