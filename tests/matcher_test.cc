#include "check/engine/matcher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "check/script_scan.h"
#include "matcher_util.h"

namespace {

using check::PictureList;
using check::StringList;
using testing_util::MakeMatcher;

TEST(EntryMatches, NeedsStrictlyRisingStarts) {
  struct {
    const char* line;
    StringList entry;
    bool matches;
  } cases[] = {
      {"x a y b z c", {"a", "b", "c"}, true},
      {"abc", {"a", "b", "c"}, true},
      {"b a c", {"a", "b", "c"}, false},  // str2 before str1
      {"a c b", {"a", "b", "c"}, false},
      {"ab", {"a", "b", "c"}, false},
      {"", {"a", "b", "c"}, false},
      // Overlaps: each token starts one byte after the previous start at the earliest.
      {"AAA", {"AA", "AA", "A"}, true},  // AA at 0 and 1, A at 2
      {"AAAA", {"AA", "AA", "AA"}, true},
      {"AA", {"AA", "AA", "A"}, false},
      {"AAA", {"AA", "AA", "B"}, false},
      {"AAA B", {"AA", "AA", "B"}, true},
      {"AA B", {"AA", "AA", "B"}, false},  // one occurrence is not two
      {"abcd", {"abc", "bc", "cd"}, true},
      {"aaa", {"a", "a", "a"}, true},
      {"aa", {"a", "a", "a"}, false},
      // A later str1 would not help when the first one fails: rising starts cannot.
      {"a b a c", {"a", "b", "c"}, true},
      {"c a b", {"a", "b", "c"}, false},
      // Bytes, not characters: a token may start on a trail byte.
      {"\x83\x83\x4c\x83\x83\x83\x89", {"\x83\x4c", "\x83\x83", "\x83\x89"}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check::EntryMatches(c.line, c.entry), c.matches)
        << "line '" << c.line << "' entry " << c.entry.str1 << "," << c.entry.str2 << ","
        << c.entry.str3;
  }
}

TEST(MatchesAnyEntry, TriesEveryEntry) {
  PictureList list = {{"a", "b", "c"}, {"x", "y", "z"}};
  EXPECT_TRUE(check::MatchesAnyEntry("x y z", list));
  EXPECT_TRUE(check::MatchesAnyEntry("a b c", list));
  EXPECT_FALSE(check::MatchesAnyEntry("a y z", list));
  EXPECT_FALSE(check::MatchesAnyEntry("a b c", PictureList{}));
}

TEST(MatchesAnyEntry, ComparesZeroBytesAsBytes) {
  PictureList list = {{std::string("\0", 1), "b", "c"}};
  EXPECT_TRUE(check::MatchesAnyEntry(std::string_view("\0bc", 3), list));
  EXPECT_FALSE(check::MatchesAnyEntry("0bc", list));
}

// The matcher's ways of deciding: the usual one; bisection everywhere, a finder with
// the fewest states and rows, and a cache of one slot; walking every list, with a
// small finder and two slots; the usual rule with a one-slot cache; the plain chain
// given a turn at every step of the engine, with a small head start or with one that
// decides most lines before any scan, or with a finder of depth 2 (long tokens
// everywhere) whose work it is given at once.
const check::MatcherTuning kTunings[] = {
    {},
    {{2, 1}, 1, 0},
    {{16, 64}, 2, 0xFFFFFFFF},
    {{}, 1, 1},
    {{}, 1, 1, 0, 1},
    {{2, 1}, 1, 0, 0, 1000},
    {{1 << 21, 1 << 19, 2}, 1, 1, 0, 0},
};

// Decides every line with every tuning, twice (the second answer may come from the
// cache), against the plain chain.
void ExpectAgreement(const char* what, const PictureList& list,
                     const std::vector<std::string>& lines) {
  for (const check::MatcherTuning& tuning : kTunings) {
    check::Matcher matcher = MakeMatcher(list, tuning);
    for (int round = 0; round < 2; ++round) {
      for (const std::string& line : lines) {
        EXPECT_EQ(matcher.Matches(line), check::MatchesAnyEntry(line, list))
            << what << ": line '" << line << "', round " << round << ", tuning "
            << &tuning - kTunings;
      }
    }
  }
}

// Lists and lines where the indexed matcher could go wrong.
TEST(Matcher, AgreesWithThePlainChainOnTrickyLists) {
  const std::string d(check::kDisplayMarker);
  struct {
    const char* what;
    PictureList list;
    std::vector<std::string> lines;
  } cases[] = {
      {"overlapping and repeated tokens",
       {{"AA", "AA", "A"}, {"AA", "AA", "AA"}, {"A", "A", "A"}},
       {"A", "AA", "AAA", "AAAA", "AA AA", "A A", "xAAx", "AAB"}},
      {"one token a prefix or suffix of another",
       {{"ab", "abc", "c"}, {"abc", "bc", "c"}, {"b", "ab", "x"}, {"abcd", "cd", "d"}},
       {"abc", "ababc", "abcc", "abcd", "abcbcc", "bab x", "ab abx", "xabcdx"}},
      {"equal tokens in one entry need distinct starts",
       {{"XY", "XY", "XY"}},
       {"XY", "XYXY", "XYXYXY", "XYX YXY", "XXYY"}},
      {"the same token in two fields of different entries",
       {{"a", "b", "c"}, {"b", "c", "a"}, {"c", "a", "b"}},
       {"abc", "bca", "cab", "acb", "bac", "cba", "aabb", "ccaa"}},
      {"tokens found inside the marker, on a second byte",
       {{"\x83\x4c", "\x83\x83", "\x83\x89"},
        {"\x83", "\x83", "\x83"},
        {"\x4c\x83", "\x83", "\x89"}},
       {d, d + "x", "\x83\x83\x4c\x83\x83\x83\x89", "\x83\x4c\x83\x83", "\x83\x83"}},
      {"many entries sharing tokens, one pair with many thirds",
       {{"n", "p", "1"},
        {"n", "p", "2"},
        {"n", "p", "3"},
        {"n", "p", "4"},
        {"n", "q", "5"},
        {"m", "p", "1"},
        {"n", "p", "1"},
        {"p", "n", "6"}},
       {"n p 1", "n p 5", "n q 5", "m q 1", "p n 1", "p n 6", "n 4 p", "5 n q 5", "np4"}},
      {"a later first token would not help, an earlier second one would not either",
       {{"a", "b", "c"}},
       {"a b a c", "b a c", "a c b", "c a b c", "ab", "abc"}},
      {"a third token before the second one does not count",
       {{"a", "b", "c"}},
       {"c a b", "c a b c", "cabc"}},
      {"zero bytes are ordinary bytes",
       {{std::string("\0", 1), "b", std::string("\0", 1)}},
       {std::string("\0b\0", 3), std::string("\0\0b", 3), std::string("b\0\0", 3)}},
      {"empty tokens occur at every position, the end included",
       {{"", "", ""}, {"", "x", ""}, {"y", "", ""}},
       {"", "a", "ab", "x", "ax", "y", "yz", "zy"}},
      {"duplicate entries", {{"a", "b", "c"}, {"a", "b", "c"}, {"a", "b", "c"}}, {"abc", "acb"}},
      {"no entries", {}, {"", "a b c"}},
  };
  for (const auto& c : cases) {
    ExpectAgreement(c.what, c.list, c.lines);
  }
}

// Entries whose first tokens all occur in a line, with a second or a third token
// missing or placed too early: the lists are long here, so both the walks and the
// bisections are taken with the usual tuning too.
TEST(Matcher, AgreesWhenManyFirstTokensOccur) {
  PictureList list;
  std::string firsts;
  for (int i = 0; i < 300; ++i) {
    const std::string t = "t" + std::to_string(i) + ";";
    firsts += t;
    list.push_back({t, "B", "C"});
    list.push_back({t, "B" + std::to_string(i % 7), "C" + std::to_string(i % 5)});
    list.push_back({"f", t, "C"});
  }
  ExpectAgreement("many firsts", list,
                  {firsts, firsts + "B", firsts + "C", "C B " + firsts, "B " + firsts + "C",
                   firsts + "B3C", firsts + "C3B3", firsts + "B6 C4", "f t12; C", "f C t12;",
                   "t299;B C", "t299;B4C4", "t299;B5C4"});
}
// Lists and lines over small alphabets, so that tokens overlap, repeat and nest often.
TEST(Matcher, AgreesWithThePlainChainOnRandomInput) {
  std::mt19937 random(20261220);
  auto text = [&](const char* alphabet, std::size_t alphabet_size, std::size_t max_length) {
    std::string s(std::uniform_int_distribution<std::size_t>(0, max_length)(random), ' ');
    for (char& ch : s) {
      ch = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet_size - 1)(random)];
    }
    return s;
  };
  static const char kAlphabet[] = {'a', 'b', 'c', '\x83', '\x4c', '\0'};
  int matched = 0;
  int decided = 0;
  for (int round = 0; round < 400; ++round) {
    const std::size_t alphabet = 2 + round % 5;
    PictureList list(std::uniform_int_distribution<std::size_t>(0, 40)(random));
    for (StringList& entry : list) {
      // Mostly non-empty, as loading gives; now and then an empty one.
      entry = {text(kAlphabet, alphabet, 4), text(kAlphabet, alphabet, 4),
               text(kAlphabet, alphabet, 4)};
    }
    std::vector<check::Matcher> matchers;
    for (const check::MatcherTuning& tuning : kTunings) {
      matchers.push_back(MakeMatcher(list, tuning));
    }
    for (int i = 0; i < 100; ++i) {
      std::string line = text(kAlphabet, alphabet, 24);
      bool expected = check::MatchesAnyEntry(line, list);
      for (std::size_t m = 0; m < matchers.size(); ++m) {
        ASSERT_EQ(matchers[m].Matches(line), expected)
            << "round " << round << ", line of " << line.size() << " bytes, tuning " << m;
      }
      matched += expected;
      ++decided;
    }
  }
  // Both outcomes must be well represented, or the comparison says little.
  EXPECT_GT(matched, decided / 10);
  EXPECT_LT(matched, decided * 9 / 10);
}

// A large list (70 third tokens per pair, far more than a line's candidates, so that a
// pair's thirds are looked up by bisection rather than walked) must not change the
// answers: every entry still matches its own line, and lines whose three tokens are
// each in some entry but not together in one do not.
TEST(Matcher, LargeListMatchesEveryEntryAndNothingElse) {
  PictureList list;
  for (int n = 0; n < 40; ++n) {
    for (int p = 0; p < 25; ++p) {
      for (int e = 0; e < 70; ++e) {
        if ((n + p + e) % 7 != 0) {
          list.push_back({"N" + std::to_string(n) + ",", "P" + std::to_string(p) + "-",
                          "E" + std::to_string(e) + "."});
        }
      }
    }
  }
  for (const check::MatcherTuning& tuning : kTunings) {
    check::Matcher matcher = MakeMatcher(list, tuning);
    for (int n = 0; n < 40; ++n) {
      for (int p = 0; p < 25; ++p) {
        for (int e = 0; e < 70; ++e) {
          std::string line = "@ N" + std::to_string(n) + ", P" + std::to_string(p) + "- E" +
                             std::to_string(e) + ".";
          ASSERT_EQ(matcher.Matches(line), (n + p + e) % 7 != 0) << line;
        }
      }
    }
  }
}

// The cache has far fewer slots than these lines: lines that share a slot must still
// get their own answers, the first time and when they come back.
TEST(Matcher, StaysExactWhenTheCacheOverflows) {
  PictureList list = {{"k", "e", "y"}};
  for (std::size_t slots : {1, 4096}) {
    check::MatcherTuning tuning;
    tuning.cache_slots = slots;
    check::Matcher matcher = MakeMatcher(list, tuning);
    const std::string pad(30, '.');  // short enough to be cached
    for (int i = 0; i < 20000; ++i) {
      const bool good = i % 3 == 0;
      const std::string line = (good ? "k e y " : "y e k ") + std::to_string(i) + pad;
      ASSERT_EQ(matcher.Matches(line), good) << i;
      ASSERT_EQ(matcher.Matches(line), good) << i;
      const int earlier = i / 2;
      ASSERT_EQ(
          matcher.Matches((earlier % 3 == 0 ? "k e y " : "y e k ") + std::to_string(earlier) + pad),
          earlier % 3 == 0)
          << i;
    }
  }
}

// Lists where the engine would take many steps on lines that the list's first entry
// matches (a step per long token sharing the line's first bytes, a search through a
// run of a token's first byte per pair, every long third token a candidate): the
// plain chain, given turns, decides them, so each line costs both about as much as
// the plain chain alone, whatever the size of the rest of the list.
TEST(Matcher, CostsAboutThePlainChainWhereTheFirstEntryMatches) {
  const std::string prefix(64, 'p');
  struct Case {
    const char* what;
    PictureList list;
    std::string line;
  };
  std::vector<Case> cases(3);
  cases[0].what = "2,000 long first tokens, the matching one the last candidate";
  cases[0].list.push_back({prefix + "~", "[b]", "[c]"});
  for (int i = 1; i < 2000; ++i) {
    cases[0].list.push_back({prefix + std::to_string(1000 + i), "[b]", "[c]"});
  }
  // No spaces: the tokens are no words of their own, which the word shortcut would take.
  cases[0].line = prefix + "~[b][c]" + std::string(400, '.');
  cases[1].what = "1,000 pairs searched through 4,000 bytes of their first byte";
  cases[1].list.push_back({"A", "B", "C"});
  std::string run;
  for (int j = 0; j < 1000; ++j) {
    cases[1].list.push_back({"a", "q" + std::to_string(1000 + j), "c"});
    run += " q" + std::to_string(1000 + j);
  }
  cases[1].line = "c" + run + " a " + std::string(4000, 'q') + run + " A B C";
  cases[2].what = "20,000 long third tokens sharing the line's first bytes";
  cases[2].list.push_back({"[a]", "[b]", "[c]"});
  for (int i = 0; i < 20000; ++i) {
    cases[2].list.push_back({"[a]", "[b]", prefix + std::to_string(100000 + i)});
  }
  cases[2].line = "[a][b][c]" + prefix;
  for (const Case& c : cases) {
    check::MatcherTuning tuning;
    tuning.cache_slots = 1;
    tuning.head_start_per_byte = 0;
    check::Matcher matcher = MakeMatcher(c.list, tuning);
    // The plain chain's own steps: one per search and per sixteen bytes of the line.
    const std::size_t plain = 3 * (c.line.size() / 16 + 3);
    // The first line may take a step per candidate of its scan; after it, a line with as
    // many candidates is given to the plain chain before it is scanned.
    ASSERT_TRUE(matcher.Matches(c.line)) << c.what;
    EXPECT_LE(matcher.plain_steps(), 2 * plain) << c.what;
    EXPECT_LE(matcher.engine_steps(), c.list.size() + 2 * plain + tuning.plain_slack) << c.what;
    for (int round = 0; round < 3; ++round) {
      ASSERT_TRUE(matcher.Matches(c.line + std::to_string(round))) << c.what;
      EXPECT_LE(matcher.plain_steps(), 2 * plain) << c.what << ", round " << round;
      EXPECT_LE(matcher.engine_steps(), 2 * plain + tuning.plain_slack + c.line.size() / 8)
          << c.what << ", round " << round;
    }
    // A line that no entry matches is still decided right.
    EXPECT_FALSE(matcher.Matches("[c] [b] [a] C B A " + prefix)) << c.what;
  }
}

// With a head start the plain chain decides a line before it is scanned, and where
// it seldom does, it is seldom given: the engine's scan then pays for a turn of the
// plain chain only on one line in 64.
TEST(Matcher, GivesTheHeadStartWhereItDecides) {
  PictureList list = {{"x", "y", "z"}};
  for (int i = 0; i < 500; ++i) {
    list.push_back({"n" + std::to_string(i) + ";", "p", "e"});
  }
  check::MatcherTuning tuning;
  tuning.cache_slots = 1;
  tuning.head_start_per_byte = 4;
  check::Matcher matcher = MakeMatcher(list, tuning);
  // The tokens are not words of their own, which the word shortcut would take.
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(matcher.Matches("xyz " + std::to_string(i)));
    ASSERT_EQ(matcher.engine_steps(), 0u) << "line " << i << " was scanned";
  }
  // Lines that the last entry matches: a head start does not decide them.
  int given = 0;
  for (int i = 0; i < 640; ++i) {
    ASSERT_TRUE(matcher.Matches("n499;pe " + std::to_string(i)));
    given += matcher.plain_steps() != 0;
  }
  EXPECT_LT(given, 640 / 4);
  EXPECT_GE(given, 640 / 64);
  // The first entry matching again earns the head start back within a probe or two.
  int scanned = 0;
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(matcher.Matches("xyz " + std::to_string(i)));
    scanned += matcher.engine_steps() != 0 || matcher.plain_steps() == 0;
  }
  EXPECT_LE(scanned, 2 * 64);
}

// Lines around the longest one the cache holds, which differ only past that length.
TEST(Matcher, DecidesLinesAtAndOverTheCacheLimit) {
  const std::size_t limit = check::DecisionCache::kLineLimit;
  PictureList list = {{"k", "e", "y"}};
  for (const check::MatcherTuning& tuning : kTunings) {
    check::Matcher matcher = MakeMatcher(list, tuning);
    for (std::size_t size : {limit - 1, limit, limit + 1, limit + 2}) {
      // "k e" then dots, and a "y" as the last byte or not.
      std::string with(size, '.');
      with.replace(0, 3, "k e");
      with.back() = 'y';
      std::string without = with;
      without.back() = '.';
      for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(matcher.Matches(with)) << size << " " << round;
        ASSERT_FALSE(matcher.Matches(without)) << size << " " << round;
      }
    }
  }
}

}  // namespace

namespace {

// A short line decided once is answered from the cache after that: nothing is decided
// afresh for it, so the steps of the line decided in between stay.
TEST(Matcher, AnswersARepeatedShortLineFromTheCache) {
  check::MatcherTuning tuning;
  tuning.head_start_per_byte = 0;  // the engine, not the plain chain, decides afresh
  check::Matcher matcher = MakeMatcher({{"x", "y", "z"}}, tuning);
  const std::string too_long = "xyz" + std::string(check::DecisionCache::kLineLimit, '-');
  for (const std::string& line : {std::string("xyz"), too_long}) {
    ASSERT_TRUE(matcher.Matches(line));
    const std::size_t steps = matcher.engine_steps();
    // Too long for a slot, so decided afresh each time.
    ASSERT_FALSE(matcher.Matches(std::string(check::DecisionCache::kLineLimit + 1, '-')));
    const std::size_t between = matcher.engine_steps();
    ASSERT_NE(steps, between) << line;
    ASSERT_TRUE(matcher.Matches(line));
    // Only lines that fit a slot are cached.
    EXPECT_EQ(matcher.engine_steps() == between, line.size() <= check::DecisionCache::kLineLimit)
        << line;
  }
}

}  // namespace

namespace {

// The plain chain goes on where its last turn ended: given the line in many small turns
// beside a slower engine, it decides after the work of one pass. The list runs from
// the highest long first token down, so that the one the line holds comes early in list
// order and late among the engine's candidates.
TEST(Matcher, ThePlainChainGoesOnWhereItsLastTurnEnded) {
  const std::string prefix(64, 'p');
  PictureList list;
  for (int i = 2999; i >= 1000; --i) {
    list.push_back({prefix + std::to_string(i), "[b]", "[c]"});
  }
  const std::string line = prefix + "2700[b][c]" + std::string(200, '.');
  // One pass: a head start long enough for the plain chain to decide before any scan.
  check::MatcherTuning one_pass;
  one_pass.cache_slots = 1;
  one_pass.head_start_per_byte = std::size_t{1} << 20;
  check::Matcher whole = MakeMatcher(list, one_pass);
  ASSERT_TRUE(whole.Matches(line));
  ASSERT_EQ(whole.engine_steps(), 0u);
  const std::size_t pass = whole.plain_steps();
  check::MatcherTuning turns;
  turns.cache_slots = 1;
  turns.head_start_per_byte = 0;
  check::Matcher dovetailed = MakeMatcher(list, turns);
  ASSERT_TRUE(dovetailed.Matches(line));
  const std::size_t lead = turns.plain_slack + line.size() / 16;
  EXPECT_LE(dovetailed.plain_steps(), pass + lead);
  EXPECT_LE(dovetailed.engine_steps(), pass + 2 * lead);
  EXPECT_GT(pass, 20 * lead);  // many turns were needed
}

}  // namespace
