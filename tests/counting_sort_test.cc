#include "check/engine/counting_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace check {
namespace {

struct Item {
  std::uint32_t digit;
  std::uint32_t from;  // its place before the pass
  bool operator==(const Item& other) const { return digit == other.digit && from == other.from; }
};

// A pass puts every item once, in the order a stable sort by digit gives, and leaves
// where each digit's items end; on digits drawn over a narrow range (many repeats,
// empty digits) and a wide one.
TEST(CountingPass, PlacesItemsAsAStableSortByDigitDoes) {
  struct Case {
    std::size_t size;
    std::size_t digits;
    std::uint32_t drawn;  // digits drawn from [0, drawn)
  };
  const Case cases[] = {{0, 1, 1},        {1, 1, 1},       {5, 2, 1},         {33, 256, 3},
                        {1000, 256, 256}, {1000, 2048, 7}, {4096, 2048, 2048}};
  std::mt19937 random(5);
  for (const Case& c : cases) {
    std::vector<Item> items(c.size);
    for (std::size_t i = 0; i < c.size; ++i) {
      items[i] = {static_cast<std::uint32_t>(random() % c.drawn), static_cast<std::uint32_t>(i)};
    }
    std::vector<Item> out(c.size, Item{0xFFFFFFFFu, 0xFFFFFFFFu});
    std::vector<std::uint32_t> bound(c.digits, 12345);
    std::vector<int> placed(c.size, 0);
    CountingPass(
        c.size, c.digits, bound.data(), [&](std::size_t i) { return items[i].digit; },
        [&](std::size_t i, std::uint32_t to) {
          ASSERT_LT(to, c.size);
          ++placed[i];
          out[to] = items[i];
        });

    std::vector<Item> sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Item& a, const Item& b) { return a.digit < b.digit; });
    EXPECT_EQ(out, sorted) << c.size << " items, " << c.digits << " digits";
    EXPECT_TRUE(std::all_of(placed.begin(), placed.end(), [](int n) { return n == 1; }));
    for (std::size_t d = 0; d < c.digits; ++d) {
      const auto ends =
          std::upper_bound(sorted.begin(), sorted.end(), d,
                           [](std::size_t digit, const Item& item) { return digit < item.digit; }) -
          sorted.begin();
      EXPECT_EQ(bound[d], static_cast<std::uint32_t>(ends)) << c.size << " items, digit " << d;
    }
  }
}

}  // namespace
}  // namespace check
