#include "check/engine/matcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <string_view>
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
// given a turn at every step of the engine, with the smallest finder or with one of
// depth 2 (long tokens everywhere); a slack larger than the lines here take.
std::vector<check::MatcherTuning> Tunings() {
  std::vector<check::MatcherTuning> tunings(7);
  check::MatcherTuning& bisecting = tunings[1];
  bisecting.finder.max_states = 2;
  bisecting.finder.dense_cells = 1;
  bisecting.cache_slots = 1;
  bisecting.walk_ratio = 0;
  check::MatcherTuning& walking = tunings[2];
  walking.finder.max_states = 16;
  walking.finder.dense_cells = 64;
  walking.cache_slots = 2;
  walking.walk_ratio = 0xFFFFFFFF;
  tunings[3].cache_slots = 1;
  check::MatcherTuning& turns = tunings[4];
  turns = bisecting;
  turns.walk_ratio = 1;
  turns.plain_slack = 0;
  check::MatcherTuning& shallow = tunings[5];
  shallow.finder.max_depth = 2;
  shallow.cache_slots = 1;
  shallow.plain_slack = 0;
  tunings[6].cache_slots = 1;
  tunings[6].plain_slack = 100000;
  // Without the word lookup: every line the cache does not answer is scanned.
  tunings.push_back(tunings[3]);
  tunings.back().word_shortcut = false;
  // Prices as on a machine whose caches hold everything, and as on one where the
  // scan, the lookups and the bisections miss them, rather than measured: the steps
  // of a line are then the same in every run.
  tunings.push_back(tunings[3]);
  for (check::MatcherTuning& tuning : tunings) {
    tuning.build_price = 0;
    tuning.prices = check::Prices{2, 16, 1, 1, 1};
    if (tuning.plain_slack == check::MatcherTuning::kTimedSlack) {
      tuning.plain_slack = check::MatcherTuning::kFirstSlack;
    }
  }
  tunings.back().prices = check::Prices{40, 120, 6, 6, 4};
  return tunings;
}
const std::vector<check::MatcherTuning> kTunings = Tunings();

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
            << &tuning - kTunings.data();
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
// The entries of `list` added as views in batches of random sizes, as a ListReader
// hands them: the small alphabets below make a field repeat the entry before it often,
// within a batch, across its groups and across batches.
check::Matcher::Builder InBatches(const PictureList& list, std::mt19937& random) {
  check::Matcher::Builder builder;
  std::vector<std::string_view> tokens;
  for (const StringList& entry : list) {
    tokens.insert(tokens.end(), {entry.str1, entry.str2, entry.str3});
  }
  for (std::size_t begin = 0; begin < list.size();) {
    const std::size_t count =
        std::min(list.size() - begin, std::uniform_int_distribution<std::size_t>(1, 20)(random));
    builder.Add(tokens.data() + 3 * begin, count);
    begin += count;
  }
  return builder;
}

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
    std::vector<std::unique_ptr<check::Matcher>> matchers;
    for (const check::MatcherTuning& tuning : kTunings) {
      matchers.push_back(testing_util::NewMatcher(list, tuning));
    }
    matchers.push_back(
        std::make_unique<check::Matcher>(InBatches(list, random), testing_util::BuiltAtOnce()));
    for (int i = 0; i < 100; ++i) {
      std::string line = text(kAlphabet, alphabet, 24);
      bool expected = check::MatchesAnyEntry(line, list);
      for (std::size_t m = 0; m < matchers.size(); ++m) {
        ASSERT_EQ(matchers[m]->Matches(line), expected)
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

// The distinct entries of `list` that `line` matches, the plain way, by the numbers
// `matcher` gives them.
std::vector<std::uint32_t> MatchedPlainly(const check::Matcher& matcher, const PictureList& list,
                                          const std::string& line) {
  std::vector<std::uint32_t> numbers;
  for (std::size_t added = 0; added < list.size(); ++added) {
    if (check::EntryMatches(line, list[added])) {
      numbers.push_back(matcher.EntryNumber(added));
    }
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

struct Collected final : check::Matcher::MatchSink {
  void Found(std::uint32_t entry) override { entries.push_back(entry); }
  std::vector<std::uint32_t> entries;
};

// The tunings of the tests, one that reads no line (every query a search), and the
// tool's own, where ForEachMatch builds the finder first.
std::vector<check::MatcherTuning> EachMatchTunings() {
  std::vector<check::MatcherTuning> tunings = kTunings;
  tunings.push_back(testing_util::BuiltAtOnce());
  tunings.back().finder.max_scanned_line = 6;
  tunings.emplace_back();
  return tunings;
}

// ForEachMatch on every line, with every tuning, between decisions of other lines (so
// that what a decision leaves in the finder is there), against the plain reading: each
// distinct entry the line matches once, and no other.
void ExpectEachMatch(const char* what, const PictureList& list,
                     const std::vector<std::string>& lines) {
  const std::vector<check::MatcherTuning> tunings = EachMatchTunings();
  for (std::size_t t = 0; t < tunings.size(); ++t) {
    std::unique_ptr<check::Matcher> matcher = testing_util::NewMatcher(list, tunings[t]);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      matcher->Matches(lines[(i * 7 + 3) % lines.size()]);
      Collected found;
      matcher->ForEachMatch(lines[i], found);
      std::sort(found.entries.begin(), found.entries.end());
      ASSERT_EQ(found.entries, MatchedPlainly(*matcher, list, lines[i]))
          << what << ": line '" << lines[i] << "', tuning " << t;
    }
  }
}

TEST(MatcherForEachMatch, NumbersTheDistinctEntries) {
  const PictureList list = {{"a", "b", "c"}, {"a", "b", "d"}, {"a", "b", "c"},
                            {"b", "a", "c"}, {"", "", ""},    {"a", "b", "d"}};
  check::Matcher matcher = MakeMatcher(list);
  EXPECT_EQ(matcher.distinct_entries(), 4u);
  std::vector<std::uint32_t> numbers;
  for (std::size_t added = 0; added < list.size(); ++added) {
    numbers.push_back(matcher.EntryNumber(added));
    EXPECT_LT(numbers.back(), matcher.distinct_entries());
  }
  EXPECT_EQ(numbers[0], numbers[2]);
  EXPECT_EQ(numbers[1], numbers[5]);
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(std::unique(numbers.begin(), numbers.end()) - numbers.begin(), 4);
}

TEST(MatcherForEachMatch, HandsOverTheEntriesALineMatches) {
  PictureList many_firsts;
  std::string firsts;
  for (int i = 0; i < 300; ++i) {
    const std::string t = "t" + std::to_string(i) + ";";
    firsts += t;
    many_firsts.push_back({t, "B", "C"});
    many_firsts.push_back({t, "B" + std::to_string(i % 7), "C" + std::to_string(i % 5)});
    many_firsts.push_back({"f", t, "C"});
  }
  struct {
    const char* what;
    PictureList list;
    std::vector<std::string> lines;
  } cases[] = {
      {"overlapping, nested and repeated tokens",
       {{"AA", "AA", "A"},
        {"AA", "AA", "AA"},
        {"A", "A", "A"},
        {"ab", "abc", "c"},
        {"abc", "bc", "c"},
        {"b", "ab", "x"}},
       {"A", "AA", "AAA", "AAAA", "AA AA", "xAAx", "abc", "ababc", "abcc", "bab x", "ab abx"}},
      {"a second token before and after the first one, a third before the second",
       {{"a", "b", "c"}, {"a", "b", "d"}, {"b", "a", "c"}, {"c", "a", "b"}},
       {"b a b c", "a b a c d", "c a b", "d c a b c", "cabcd", "bacab"}},
      {"empty tokens and zero bytes",
       {{"", "", ""}, {"", "x", ""}, {"y", "", ""}, {std::string("\0", 1), "b", "y"}},
       {"", "a", "x", "xy", "yx", std::string("\0by", 3), std::string("b\0y", 3)}},
      {"entries added twice", {{"a", "b", "c"}, {"a", "b", "c"}, {"a", "b", "d"}}, {"abcd", "abc"}},
      {"long tokens far apart in long lines, found by searches",
       {{"abab", "baba", "abba"}, {"abab", "abba", "baba"}, {"bab", "abba", "abab"}},
       {"abab" + std::string(3000, 'x') + "baba" + std::string(3000, 'y') + "abba",
        std::string(3000, 'b') + "abab" + std::string(3000, 'a') + "abba" + "baba",
        "abba" + std::string(5000, 'z') + "abab abba baba abab"}},
      {"no entries", {}, {"", "a b c"}},
      {"many first tokens, walked and bisected",
       many_firsts,
       {firsts + "B C", "B " + firsts + "C", firsts + "B3C", firsts + "B6 C4 C1", "f t12; C"}},
  };
  for (const auto& c : cases) {
    ExpectEachMatch(c.what, c.list, c.lines);
  }
}

TEST(MatcherForEachMatch, HandsOverTheEntriesOfRandomLines) {
  std::mt19937 random(20270103);
  auto text = [&](std::size_t alphabet, std::size_t max_length) {
    static const char kAlphabet[] = {'a', 'b', 'c', '\x83', '\x4c', '\0'};
    std::string s(std::uniform_int_distribution<std::size_t>(0, max_length)(random), ' ');
    for (char& ch : s) {
      ch = kAlphabet[std::uniform_int_distribution<std::size_t>(0, alphabet - 1)(random)];
    }
    return s;
  };
  std::size_t found = 0;
  for (int round = 0; round < 150; ++round) {
    const std::size_t alphabet = 2 + round % 5;
    PictureList list(std::uniform_int_distribution<std::size_t>(1, 40)(random));
    for (StringList& entry : list) {
      entry = {text(alphabet, 4), text(alphabet, 4), text(alphabet, 4)};
    }
    std::vector<std::string> lines(30);
    for (std::string& line : lines) {
      line = text(alphabet, 24);
    }
    ExpectEachMatch("random", list, lines);
    check::Matcher matcher = MakeMatcher(list);
    for (const std::string& line : lines) {
      found += MatchedPlainly(matcher, list, line).size();
    }
  }
  EXPECT_GT(found, 1000u);  // lines that match many entries at once are common
}

// ForEachMatchAmong on the starts that StartsIn finds in each word of a line (no token
// is empty or holds a space, so every start lies in one word), against the plain
// reading, with every tuning; once with the starts by word, once with the tokens in
// another order (each token's starts still rising).
TEST(MatcherForEachMatch, HandsOverTheEntriesAmongTheStartsOfWords) {
  std::mt19937 random(20270104);
  auto text = [&](const char* alphabet, std::size_t min, std::size_t max) {
    std::string s(std::uniform_int_distribution<std::size_t>(min, max)(random), ' ');
    for (char& ch : s) {
      ch = alphabet[random() % std::char_traits<char>::length(alphabet)];
    }
    return s;
  };
  const std::vector<check::MatcherTuning> tunings = EachMatchTunings();
  std::size_t found_total = 0;
  for (int round = 0; round < 100; ++round) {
    PictureList list(std::uniform_int_distribution<std::size_t>(1, 30)(random));
    for (StringList& entry : list) {
      entry = {text("ab\x83", 1, 3), text("ab\x83", 1, 3), text("ab\x83", 1, 3)};
    }
    std::vector<std::string> lines(20);
    for (std::string& line : lines) {
      line = text("ab\x83   ", 0, 30);
    }
    for (std::size_t t = 0; t < tunings.size(); ++t) {
      std::unique_ptr<check::Matcher> matcher = testing_util::NewMatcher(list, tunings[t]);
      for (const std::string& line : lines) {
        std::vector<check::Matcher::Start> starts;
        for (std::size_t at = 0, end = 0; at < line.size(); at = end + 1) {
          end = std::min(line.find(' ', at), line.size());
          std::vector<check::Matcher::Start> word;
          ASSERT_TRUE(matcher->StartsIn(std::string_view(line).substr(at, end - at), word));
          for (const check::Matcher::Start& start : word) {
            starts.push_back({start.token, static_cast<std::uint32_t>(at + start.at)});
          }
        }
        const std::vector<std::uint32_t> plain = MatchedPlainly(*matcher, list, line);
        found_total += plain.size();
        for (int order = 0; order < 2; ++order) {
          if (order == 1) {
            std::stable_sort(starts.begin(), starts.end(),
                             [](const check::Matcher::Start& x, const check::Matcher::Start& y) {
                               return x.token > y.token;
                             });
          }
          Collected found;
          matcher->ForEachMatchAmong(starts.data(), starts.size(), found);
          std::sort(found.entries.begin(), found.entries.end());
          ASSERT_EQ(found.entries, plain) << "line '" << line << "', tuning " << t;
        }
      }
    }
  }
  EXPECT_GT(found_total, 1000u);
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

// The steps the matcher's plain chain takes alone to decide `line`: the same matcher,
// the finder never built.
std::size_t PlainChainAlone(const std::string& line, const PictureList& list,
                            check::MatcherTuning tuning) {
  tuning.build_price = std::numeric_limits<std::size_t>::max() - 1;
  check::Matcher alone = MakeMatcher(list, tuning);
  EXPECT_EQ(alone.Matches(line), check::MatchesAnyEntry(line, list));
  EXPECT_FALSE(alone.built());
  return alone.plain_steps();
}

// What the engine may be ahead of the plain chain by beyond the slack: a part of a search
// and one block of its starts (tokens here being short), and one byte's candidates in a
// scan. Whatever the line's length.
std::size_t Overshoot(const check::MatcherTuning& tuning) {
  return 48 + tuning.finder.max_depth + 1;
}

// Decides `line` afresh and checks the bound: the plain chain beside the engine takes
// no more than it needs alone, and the engine no more than that and the slack.
void ExpectWithinTheBound(check::Matcher& matcher, const std::string& line, const PictureList& list,
                          const check::MatcherTuning& tuning, const std::string& what) {
  ASSERT_EQ(matcher.Matches(line), check::MatchesAnyEntry(line, list)) << what;
  const std::size_t alone = PlainChainAlone(line, list, tuning);
  EXPECT_LE(matcher.plain_steps(), alone) << what;
  EXPECT_LE(matcher.engine_steps(), alone + tuning.plain_slack + Overshoot(tuning)) << what;
}

std::string RandomText(std::mt19937& random, std::size_t alphabet, std::size_t max_length) {
  static const char kAlphabet[] = {'a', 'b', 'c', 'd', ' ', '\x83'};
  std::string s(std::uniform_int_distribution<std::size_t>(0, max_length)(random), ' ');
  for (char& ch : s) {
    ch = kAlphabet[std::uniform_int_distribution<std::size_t>(0, alphabet - 1)(random)];
  }
  return s;
}

// 1 to 60 random entries over `alphabet` letters, each first token ending in a.
PictureList RandomList(std::mt19937& random, std::size_t alphabet) {
  PictureList list(std::uniform_int_distribution<std::size_t>(1, 60)(random));
  for (StringList& entry : list) {
    entry = {RandomText(random, alphabet, 3) + "a", RandomText(random, alphabet, 3),
             RandomText(random, alphabet, 4)};
  }
  return list;
}

// Over random lists, lines and tunings: whatever ways the engine takes, a line costs it
// at most about what the plain chain needs alone.
TEST(Matcher, StaysWithinThePlainChainAndTheSlackOnRandomInput) {
  std::mt19937 random(20261221);
  for (int round = 0; round < 200; ++round) {
    const std::size_t alphabet = 2 + round % 5;
    const PictureList list = RandomList(random, alphabet);
    for (const check::MatcherTuning& tuning : kTunings) {
      check::Matcher matcher = MakeMatcher(list, tuning);
      for (int i = 0; i < 20; ++i) {
        // Numbered, so that no answer comes from the cache.
        const std::string line = RandomText(random, alphabet, 300) + std::to_string(i);
        ExpectWithinTheBound(matcher, line, list, tuning,
                             "round " + std::to_string(round) + ", tuning " +
                                 std::to_string(&tuning - kTunings.data()));
      }
    }
  }
}

// Lists where the engine alone would take many steps on lines that the list's first
// entries decide: a step per long token sharing the line's first bytes; a search
// through a run of a token's first byte per pair; every long third token a candidate;
// long first tokens listed from the highest down, so that the one the line holds comes
// early in list order and late among the engine's candidates; a search of the line for
// a long token that costs several times the plain chain.
TEST(Matcher, StaysWithinThePlainChainWhereAnEarlyEntryMatches) {
  const std::string prefix(64, 'p');
  struct Case {
    const char* what;
    PictureList list;
    std::string line;
  };
  std::vector<Case> cases(5);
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
  cases[3].what = "2,000 long first tokens from the highest down";
  for (int i = 2999; i >= 1000; --i) {
    cases[3].list.push_back({prefix + std::to_string(i), "[b]", "[c]"});
  }
  cases[3].line = prefix + "2700[b][c]" + std::string(200, '.');
  cases[4].what = "a long first token compared nearly whole at every start of the line";
  for (int i = 0; i < 40; ++i) {
    cases[4].list.push_back({"q" + std::to_string(i), "e", "f"});
  }
  cases[4].list.push_back({std::string(70, 'd') + "1", "e", "f"});
  cases[4].list.push_back({std::string(199, 'a') + "ba", "e", "f"});
  cases[4].line = std::string(2000, 'a') + std::string(70, 'd') + "1ef";
  for (const Case& c : cases) {
    for (const check::MatcherTuning& tuning : kTunings) {
      check::Matcher matcher = MakeMatcher(c.list, tuning);
      for (int round = 0; round < 3; ++round) {
        ExpectWithinTheBound(matcher, c.line + std::to_string(round), c.list, tuning, c.what);
      }
      EXPECT_FALSE(matcher.Matches("[c] [b] [a] C B A " + prefix)) << c.what;
    }
  }
}

// What the engine did on a line, priced as `prices` says, against what it was charged:
// every piece of work is paid for, at its price, before or as it is done.
std::size_t PricedWork(const check::Matcher::Work& before, const check::Matcher::Work& after,
                       const check::Prices& prices) {
  auto done = [&](std::size_t check::Matcher::Work::*kind) { return after.*kind - before.*kind; };
  using W = check::Matcher::Work;
  return (done(&W::read) + done(&W::marked)) * prices.byte + done(&W::expanded) + done(&W::sorted) +
         done(&W::queries) * prices.query + done(&W::searched) + done(&W::walked) +
         done(&W::probes) * prices.probe + done(&W::words) * prices.word;
}

void ExpectWorkCharged(check::Matcher& matcher, const std::string& line, const PictureList& list,
                       const std::string& what, std::size_t& lines_with_work) {
  const check::Matcher::Work before = matcher.WorkDone();
  ASSERT_EQ(matcher.Matches(line), check::MatchesAnyEntry(line, list)) << what;
  const std::size_t work = PricedWork(before, matcher.WorkDone(), matcher.prices());
  EXPECT_GE(matcher.engine_steps(), work) << what << ", line '" << line.substr(0, 80) << "'";
  lines_with_work += work != 0;
}

// No work goes uncharged: over random lists and lines and lists that make each kind of
// work (long tokens in groups, words, walks and bisections of long lists of pairs,
// searches), under every tuning, what the engine is charged for a line covers what it
// counts of its work, each kind at its price.
TEST(Matcher, ChargesEveryPieceOfWorkItDoes) {
  std::vector<std::pair<PictureList, std::vector<std::string>>> inputs;
  const std::string prefix(64, 'p');
  {
    PictureList groups;  // long first tokens sharing a prefix past every depth
    for (int i = 0; i < 300; ++i) {
      groups.push_back({prefix + std::to_string(1000 + i), "[b]", "[c]"});
    }
    inputs.push_back({groups, {prefix + "1299[b][c]", prefix + "1150 x [c][b]", prefix}});
  }
  {
    PictureList words;  // lines the word shortcut takes, and lines it passes on
    for (int i = 0; i < 500; ++i) {
      const std::string n = std::to_string(i);
      words.push_back({"mi" + n, "uni" + std::to_string(i % 9), "smile" + std::to_string(i % 4)});
    }
    inputs.push_back({words,
                      {"@chara mi499 uni4 smile3 pos=left", "@chara mi7 uni7 x smile3",
                       "@chara mi1 mi2 mi3 mi4 mi5 mi6 mi7 mi8 mi9", "mi12uni3smile0"}});
  }
  {
    PictureList pairs;  // a first token with many pairs: walked or bisected by the line
    std::string seconds;
    for (int j = 0; j < 2000; ++j) {
      pairs.push_back({"a", "q" + std::to_string(1000 + j), "c" + std::to_string(j % 3)});
      if (j % 50 == 0) {
        seconds += " q" + std::to_string(1000 + j);
      }
    }
    inputs.push_back(
        {pairs,
         {"a" + seconds + " c9", "a" + seconds + " c2", "c0 a q1999 " + std::string(3000, 'q')}});
  }
  std::mt19937 random(20270103);
  for (int round = 0; round < 40; ++round) {
    const std::size_t alphabet = 2 + round % 5;
    const PictureList list = RandomList(random, alphabet);
    std::vector<std::string> lines;
    for (int i = 0; i < 10; ++i) {
      lines.push_back(RandomText(random, alphabet, 300) + std::to_string(i));
    }
    inputs.push_back({list, lines});
  }
  std::size_t lines_with_work = 0;
  for (const auto& [list, lines] : inputs) {
    for (const check::MatcherTuning& tuning : kTunings) {
      check::Matcher matcher = MakeMatcher(list, tuning);
      for (int round = 0; round < 2; ++round) {
        for (const std::string& line : lines) {
          // Numbered by round, so that no answer comes from the cache.
          ExpectWorkCharged(matcher, line + std::to_string(round), list,
                            "tuning " + std::to_string(&tuning - kTunings.data()), lines_with_work);
        }
      }
    }
  }
  EXPECT_GT(lines_with_work, inputs.size() * kTunings.size());  // the table did work
}

// A line's decision keeps nothing of the line before it: the steps it takes after many
// other lines are those it takes in a matcher that has seen no other. Lines with many
// candidates for every field come between, so that what one leaves behind would cost
// the next.
TEST(Matcher, CostsALineTheSameWhateverCameBefore) {
  PictureList list;
  std::string crowded;
  for (int i = 0; i < 200; ++i) {
    const std::string n = std::to_string(i);
    list.push_back({"f" + n + ";", "s" + n + ";", "t" + n + ";"});
    list.push_back({"f" + n + ";", "s" + std::to_string(i % 7) + ";", "t0;"});
    crowded += "t" + n + ";s" + n + ";f" + n + ";";
  }
  const std::vector<std::string> lines = {
      crowded,  "f3;s3;t3;",     "f3;t3;s3;",           crowded + "f1;s0;t0;",
      "f5;s5;", crowded + "f7;", "f8;s1;t0;" + crowded, "s9;t9;f9;"};
  for (const check::MatcherTuning& tuning : kTunings) {
    check::Matcher seasoned = MakeMatcher(list, tuning);
    for (int round = 0; round < 2; ++round) {
      for (std::size_t i = 0; i < lines.size(); ++i) {
        // Numbered by round, so that no answer comes from the cache.
        const std::string line = lines[i] + std::to_string(round);
        check::Matcher fresh = MakeMatcher(list, tuning);
        ASSERT_EQ(seasoned.Matches(line), fresh.Matches(line)) << i;
        EXPECT_EQ(seasoned.engine_steps(), fresh.engine_steps())
            << "line " << i << ", tuning " << &tuning - kTunings.data();
        EXPECT_EQ(seasoned.plain_steps(), fresh.plain_steps())
            << "line " << i << ", tuning " << &tuning - kTunings.data();
      }
    }
  }
}

// A short line decided once is answered from the cache after that: it is not decided
// afresh, so the steps of the line decided in between stay; a line too long for the
// cache is decided afresh each time.
TEST(Matcher, DecidesARepeatedShortLineOnce) {
  check::Matcher matcher = MakeMatcher({{"x", "y", "z"}});
  const std::string too_long = "xyz" + std::string(check::DecisionCache::kLineLimit, '-');
  const std::string between(check::DecisionCache::kLineLimit + 1, '-');
  for (const std::string& line : {std::string("xyz"), too_long}) {
    ASSERT_TRUE(matcher.Matches(line));
    const std::size_t steps = matcher.engine_steps() + matcher.plain_steps();
    ASSERT_FALSE(matcher.Matches(between));
    const std::size_t between_steps = matcher.engine_steps() + matcher.plain_steps();
    ASSERT_NE(steps, between_steps) << line;
    ASSERT_TRUE(matcher.Matches(line));
    EXPECT_EQ(matcher.engine_steps() + matcher.plain_steps() == between_steps,
              line.size() <= check::DecisionCache::kLineLimit)
        << line;
  }
}

// The finder is built only once the plain chain has spent on lines what building it
// costs: a large list whose lines an early entry decides never pays for it, while a
// script whose lines are dear to the plain chain soon has it. The answers are the plain
// chain's throughout.
TEST(Matcher, BuildsItsFinderOnceThePlainChainHasSpentAsMuch) {
  PictureList list;
  for (int i = 0; i < 2000; ++i) {
    const std::string n = std::to_string(i);
    list.push_back({"f" + n + ";", "s" + n + ";", "t" + n + ";"});
  }
  check::Matcher matcher = testing_util::MakeMatcher(list, check::MatcherTuning());
  for (int i = 0; i < 2000; ++i) {
    ASSERT_TRUE(matcher.Matches("f0;s0;t0; " + std::to_string(i)));
  }
  EXPECT_FALSE(matcher.built());
  int dear = 0;
  for (; dear < 1000 && !matcher.built(); ++dear) {
    ASSERT_FALSE(matcher.Matches("f1999;s1999;t1998; " + std::to_string(dear))) << dear;
  }
  EXPECT_TRUE(matcher.built());
  EXPECT_GT(dear, 1);
  for (const std::string line : {"f1999;s1999;t1999;", "f7;t7;s7;", "x f5;s5;t5;"}) {
    EXPECT_EQ(matcher.Matches(line), check::MatchesAnyEntry(line, list)) << line;
  }
  // One line dear enough pays for it by itself: the finder is built in its middle.
  std::string every_first = "s1;t1;";
  for (int i = 0; i < 2000; ++i) {
    every_first += "f" + std::to_string(i) + ";";
  }
  check::Matcher once = testing_util::MakeMatcher(list, check::MatcherTuning());
  EXPECT_FALSE(once.Matches(every_first));
  EXPECT_TRUE(once.built());
  check::MatcherTuning never;
  never.build_price = std::numeric_limits<std::size_t>::max() - 1;
  check::Matcher plain = testing_util::MakeMatcher(list, never);
  EXPECT_FALSE(plain.Matches(every_first));
  EXPECT_FALSE(plain.built());
  EXPECT_LT(once.engine_steps() + once.plain_steps(), plain.plain_steps() / 2);
}

// A line that names its entry as words of its own, as scripts write them, is decided by
// those words: for less than reading the whole line would cost, even where the plain
// chain would have to go far down the list.
TEST(Matcher, DecidesALineByItsWordsForLessThanItsScan) {
  PictureList list;
  for (int i = 0; i < 5000; ++i) {
    const std::string n = std::to_string(10000 + i);  // five digits: no token in another
    list.push_back({"a" + n, "b" + n, "c" + n});
  }
  const std::string line = "@chara a14999 b14999 c14999 " + std::string(200, 'x');
  check::MatcherTuning tuning = testing_util::BuiltAtOnce();
  tuning.prices = check::Prices{2, 16, 1, 1, 1};
  check::Matcher by_words = testing_util::MakeMatcher(list, tuning);
  tuning.word_shortcut = false;
  check::Matcher by_scan = testing_util::MakeMatcher(list, tuning);
  ASSERT_TRUE(by_words.Matches(line));
  ASSERT_TRUE(by_scan.Matches(line));
  EXPECT_LT(2 * (by_words.engine_steps() + by_words.plain_steps()),
            by_scan.engine_steps() + by_scan.plain_steps());
}

}  // namespace
