// Slow: the matcher's time against its own plain chain's, on lines that the list's first
// entry decides and whose words each miss the processor's caches.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "check/engine/matcher.h"

namespace {

// The `i`th of 26^8 distinct 8-letter tokens, scattered over them.
std::string Token(std::uint64_t i) {
  constexpr std::uint64_t kAll = 208827064576;  // 26^8
  std::uint64_t n = i * 0x9E3779B1u % kAll;     // the multiplier is prime to 26
  std::string token(8, 'a');
  for (char& c : token) {
    c = static_cast<char>('a' + n % 26);
    n /= 26;
  }
  return token;
}

// The time of deciding every line, the least of three rounds.
double SecondsFor(check::Matcher& matcher, const std::vector<std::string_view>& lines) {
  double best = 1e30;
  for (int round = 0; round < 3; ++round) {
    const auto start = std::chrono::steady_clock::now();
    std::size_t matched = 0;
    for (std::string_view line : lines) {
      matched += matcher.Matches(line);
    }
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    EXPECT_EQ(matched, lines.size());
  }
  return best;
}

// A million tokens in entries after (#, $, %), and lines of six of them as words and
// #$%: the plain chain decides each with three short searches, where the word shortcut
// would look up words in a table beyond the caches. With a slack that the lines' own
// time does not pay for, the words must be charged what they cost, so that the plain
// chain has its turn before the first of them.
TEST(MatcherInTime, StaysWithinTwiceThePlainChainWhereWordsMissTheCaches) {
  constexpr std::uint64_t kTokens = 999999;
  const auto builder = [] {
    check::Matcher::Builder b;
    b.Add({"#", "$", "%"});
    for (std::uint64_t i = 0; i < kTokens; i += 3) {
      b.Add({Token(i), Token(i + 1), Token(i + 2)});
    }
    return b;
  };
  check::MatcherTuning tuning;
  tuning.build_price = 0;
  tuning.plain_slack = 64;
  auto engine = std::make_unique<check::Matcher>(builder(), tuning);
  check::MatcherTuning alone;
  alone.build_price = std::numeric_limits<std::size_t>::max() - 1;
  auto plain = std::make_unique<check::Matcher>(builder(), alone);
  ASSERT_TRUE(engine->built());

  std::mt19937_64 random(89);
  std::uniform_int_distribution<std::uint64_t> pick(0, kTokens - 1);
  std::string text;
  std::vector<std::size_t> ends;
  for (int k = 0; k < 400000; ++k) {
    text += "\x81\x97\x83\x4C\x83\x83\x83\x89";  // ＠キャラ
    for (int w = 0; w < 6; ++w) {
      text += ' ' + Token(pick(random));
    }
    text += " #$%";
    ends.push_back(text.size());
  }
  std::vector<std::string_view> lines;
  for (std::size_t k = 0, from = 0; k < ends.size(); from = ends[k++]) {
    lines.push_back(std::string_view(text).substr(from, ends[k] - from));
  }
  const double plain_seconds = SecondsFor(*plain, lines);
  const double engine_seconds = SecondsFor(*engine, lines);
  EXPECT_LE(engine_seconds, 2 * plain_seconds + 0.01)
      << "the plain chain alone " << plain_seconds << " s, the matcher " << engine_seconds << " s";
  EXPECT_FALSE(plain->built());
}

// Lines the word shortcut decides in four lookups, whose entry the plain chain would reach
// only after thousands of searches. Called with some microseconds between them, as a
// run that reads other lines between its display lines does, the matcher takes that
// time as its slack and the plain chain has no turn; called one straight after another,
// it has next to none, and the plain chain has a turn on each line.
TEST(MatcherInTime, TakesTheTimeBetweenLinesAsItsSlack) {
  check::Matcher::Builder builder;
  for (int i = 0; i < 2000; ++i) {
    builder.Add({"t" + std::to_string(i), "u" + std::to_string(i), "v" + std::to_string(i)});
  }
  check::MatcherTuning tuning;
  tuning.build_price = 0;
  check::Matcher matcher(std::move(builder), tuning);
  int line_number = 0;
  const auto lines_with_turns = [&](int count, double micros_between) {
    std::vector<std::string> lines;
    for (int k = 0; k < count; ++k) {
      lines.push_back("@chara t1999 u1999 v1999 " + std::to_string(++line_number));
    }
    int turns = 0;
    for (const std::string& line : lines) {
      EXPECT_TRUE(matcher.Matches(line));
      turns += matcher.plain_steps() != 0;
      if (micros_between > 0) {
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::duration<double, std::micro>(micros_between);
        while (std::chrono::steady_clock::now() < until) {
        }
      }
    }
    return turns;
  };
  // A stall of the test (a preemption) in a timing moves the slack or the words' price
  // for a while: each holds in one of three stretches.
  lines_with_turns(3000, 20);  // the slack learns the time between
  int fewest = 1000;
  for (int stretch = 0; stretch < 3; ++stretch) {
    fewest = std::min(fewest, lines_with_turns(1000, 20));
  }
  EXPECT_LE(fewest, 10);
  lines_with_turns(30000, 0);
  int most = 0;
  for (int stretch = 0; stretch < 3; ++stretch) {
    most = std::max(most, lines_with_turns(10000, 0));
  }
  EXPECT_GE(most, 5000);
}

}  // namespace
