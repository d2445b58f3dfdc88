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
  EXPECT_EQ(price.steps(), 16u);
  price.Add(TicksOf(3, 40), 0, 0);  // no units: no timing
  EXPECT_EQ(price.steps(), 16u);
  for (int i = 0; i < 2000; ++i) {
    price.Add(TicksOf(4, 10.5), 0, 4);
  }
  EXPECT_EQ(price.steps(), 11u);
}

// Work grown dearer is charged so within a few timings; cheaper work lowers the price,
// never below a step.
TEST(TimedPrice, ChargesDearerWorkWithinAFewTimings) {
  check::TimedPrice price(16, 7);
  for (int i = 0; i < 2000; ++i) {
    price.Add(TicksOf(5, 10), 0, 5);
  }
  for (int i = 0; i < 8; ++i) {
    price.Add(TicksOf(5, 200), 0, 5);
  }
  EXPECT_GE(price.steps(), 100u);
  for (int i = 0; i < 2000; ++i) {
    price.Add(TicksOf(5, 3.5), 0, 5);
  }
  EXPECT_EQ(price.steps(), 4u);
  for (int i = 0; i < 2000; ++i) {
    price.Add(0, 0, 2);
  }
  EXPECT_EQ(price.steps(), 1u);
}

// The allowance is the mean of the recent timings (less the clock's read), rounded down:
// it follows the time between lines as that changes, and a stall in one timing counts
// for a while, then no more.
TEST(TimedAllowance, IsTheMeanTimeBetweenTheLastLines) {
  check::TimedAllowance allowance(64, 7);
  EXPECT_EQ(allowance.steps(), 64u);
  allowance.Add(TicksOf(1, 10000.5));
  EXPECT_GE(allowance.steps(), 9900u);
  EXPECT_LE(allowance.steps(), 10000u);
  for (int i = 0; i < 200; ++i) {
    allowance.Add(TicksOf(1, i % 2 == 0 ? 1000 : 3000));
  }
  EXPECT_GE(allowance.steps(), 1900u);
  EXPECT_LE(allowance.steps(), 2000u);
  allowance.Add(TicksOf(1, 64e6));  // the process stopped for a while
  EXPECT_GE(allowance.steps(), 100000u);
  for (int i = 0; i < 1000; ++i) {
    allowance.Add(TicksOf(1, 2000.5));
  }
  EXPECT_GE(allowance.steps(), 1900u);
  EXPECT_LE(allowance.steps(), 2000u);
  for (int i = 0; i < 1000; ++i) {
    allowance.Add(0);
  }
  EXPECT_EQ(allowance.steps(), 0u);
}

// A few pieces, at random: the gaps between picks vary, and another seed picks other
// pieces, so that no script can line its cheap lines up with the timed ones.
TEST(RandomPicks, PicksAFewPiecesAtRandom) {
  check::RandomPicks one(7);
  check::RandomPicks other(8);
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
  EXPECT_GT(picked, 64000 / 128);
  EXPECT_LT(picked, 64000 / 8);
  EXPECT_LT(both, picked / 8);
  EXPECT_GT(gaps.size(), 20u);
}

}  // namespace
