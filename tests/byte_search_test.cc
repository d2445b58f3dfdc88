#include "check/byte_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

namespace {

namespace bs = check::byte_search;
constexpr std::size_t npos = std::string_view::npos;

std::size_t PlainCount(std::string_view text, char byte) {
  std::size_t count = 0;
  for (char c : text) {
    count += static_cast<std::size_t>(c == byte);
  }
  return count;
}

// Every length up to a few blocks, every start, every place of the hits relative to the
// block edges, against the plain searches of std::string_view.
TEST(ByteSearch, AgreesWithPlainSearches) {
  std::mt19937 random(7);
  // Few distinct bytes, so that hits are near and far; 0x83 and 0xFF check that bytes
  // from 0x80 up compare as bytes.
  const char alphabet[] = {'\n', '\x83', 'L', '\xff', 'a'};
  for (std::size_t size = 0; size <= 70; ++size) {
    for (int round = 0; round < 40; ++round) {
      std::string text(size, 'a');
      const int density = round % 4;  // none, rare, frequent, most
      for (char& c : text) {
        if (std::uniform_int_distribution<int>(0, 7)(random) < density * 2) {
          c = alphabet[std::uniform_int_distribution<std::size_t>(0, 4)(random)];
        }
      }
      // A view into the middle of a larger buffer: loads must not depend on alignment
      // and must stay inside the view.
      std::string padded = "\n\x83L" + text + "\n\x83L";
      std::string_view view(padded.data() + 3, size);
      for (char byte : {'\n', '\x83', '\xff'}) {
        ASSERT_EQ(bs::FindLast(view, byte), view.rfind(byte)) << size << " " << round;
        ASSERT_EQ(bs::Count(view, byte), PlainCount(view, byte)) << size << " " << round;
        ASSERT_EQ(bs::FindEither(view, byte, 'L'), view.find_first_of(std::string{byte, 'L'}))
            << size << " " << round;
        for (std::size_t from = 0; from <= size; ++from) {
          ASSERT_EQ(bs::Find(view, byte, from), view.find(byte, from))
              << size << " " << round << " from " << from;
        }
      }
    }
  }
}

TEST(ByteSearch, LaneBitsTellEachLane) {
  std::mt19937 random(11);
  for (int round = 0; round < 2000; ++round) {
    // Each lane alone first, then random sets of lanes.
    const std::uint32_t want =
        round < 16 ? std::uint32_t{1} << round : std::uniform_int_distribution<>(0, 0xFFFF)(random);
    char bytes[bs::kBlockSize];
    for (std::size_t lane = 0; lane < bs::kBlockSize; ++lane) {
      bytes[lane] = (want >> lane & 1) != 0 ? 'x' : '\x80';
    }
    bs::Lanes hits;
    bs::Equal(bytes, 'x', hits);
    ASSERT_EQ(bs::LaneBits(hits), want) << round;
  }
}

TEST(ByteSearch, CountsPastTheByteWideCounters) {
  // 255 blocks fill the lane counters; more must not wrap them.
  for (std::size_t size : {std::size_t{255 * 16}, std::size_t{255 * 16 + 1}, std::size_t{100000}}) {
    std::string text(size, '\n');
    EXPECT_EQ(bs::Count(text, '\n'), size);
    EXPECT_EQ(bs::Count(text, 'x'), 0u);
  }
}

}  // namespace

// Every length the short forms take and some beyond, with one byte changed at each place
// in turn (by any value: NUL and 0x80-0xFF bytes too), and strings of other lengths that
// share a prefix.
TEST(ByteSearch, SameBytesTellsEveryDifference) {
  std::mt19937 rng(20261221);
  for (std::size_t size = 0; size <= 40; ++size) {
    std::string a(size, '\0');
    for (char& c : a) {
      c = static_cast<char>(rng());
    }
    const std::string b = a;
    EXPECT_TRUE(bs::SameBytes(a, b)) << size;
    for (std::size_t at = 0; at < size; ++at) {
      std::string c = a;
      c[at] = static_cast<char>(c[at] ^ (1 + rng() % 255));
      EXPECT_FALSE(bs::SameBytes(a, c)) << size << " at " << at;
      EXPECT_FALSE(bs::SameBytes(c, a)) << size << " at " << at;
    }
    if (size > 0) {
      EXPECT_FALSE(bs::SameBytes(a, std::string_view(b).substr(0, size - 1))) << size;
      EXPECT_FALSE(bs::SameBytes(a + '\0', b + 'x')) << size;
    }
  }
}
