#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <set>

#include "check/engine/prices.h"

namespace {

// Ticks for `units` units of `steps` steps each.
double TicksOf(std::size_t units, double steps) {
  return static_cast<double>(units) * steps * check::PlainStepTicks();
}

TEST(TimedPrice, IsItsFirstPriceUntilTimedThenTheTimingsMean) {
  check::TimedPrice price(16, 7);
  EXPECT_EQ(price.RoundedUp(), 16u);
  EXPECT_EQ(price.RoundedDown(), 16u);
  price.Add(TicksOf(3, 40), 0, 0);  // no units: no timing
  EXPECT_EQ(price.RoundedUp(), 16u);
  for (int i = 0; i < 2000; ++i) {
    price.Add(TicksOf(4, 10.5), 0, 4);
  }
  EXPECT_EQ(price.RoundedUp(), 11u);
  EXPECT_EQ(price.RoundedDown(), 10u);
}

// Work grown dearer is charged so within a few timings, while the mean of the last few
// hundred units, which bounds time rather than charges, follows it slowly; cheaper
// work lowers both.
TEST(TimedPrice, ChargesDearerWorkWithinAFewTimings) {
  check::TimedPrice price(16, 7);
  for (int i = 0; i < 2000; ++i) {
    price.Add(TicksOf(5, 10), 0, 5);
  }
  for (int i = 0; i < 8; ++i) {
    price.Add(TicksOf(5, 200), 0, 5);
  }
  EXPECT_GE(price.RoundedUp(), 100u);
  EXPECT_LE(price.RoundedDown(), 50u);
  for (int i = 0; i < 2000; ++i) {
    price.Add(TicksOf(5, 3), 0, 5);
  }
  EXPECT_LE(price.RoundedUp(), 4u);
  EXPECT_GE(price.RoundedUp(), 1u);
  EXPECT_LE(price.RoundedDown(), 3u);
}

// Work timed at nothing is still charged a step; the time beside the charges may be none.
TEST(TimedPrice, NeverChargesLessThanAStep) {
  check::TimedPrice price(16, 7);
  for (int i = 0; i < 2000; ++i) {
    price.Add(0, 0, 2);
  }
  EXPECT_EQ(price.RoundedUp(), 1u);
  EXPECT_EQ(price.RoundedDown(), 0u);
}

// About one piece in 32, at random: the gaps between picks vary, and another seed picks
// other pieces, so that no script can line its cheap lines up with the timed ones.
TEST(TimedPrice, PicksAboutOneInThirtyTwoAtRandom) {
  check::TimedPrice one(16, 7);
  check::TimedPrice other(16, 8);
  int picked = 0;
  int both = 0;
  std::set<int> gaps;
  int last = 0;
  for (int i = 1; i <= 64000; ++i) {
    const bool a = one.Pick();
    const bool b = other.Pick();
    picked += a;
    both += a && b;
    if (a) {
      gaps.insert(i - last);
      last = i;
    }
  }
  EXPECT_GT(picked, 1600);
  EXPECT_LT(picked, 2400);
  EXPECT_LT(both, picked / 8);
  EXPECT_GT(gaps.size(), 20u);
}

}  // namespace
