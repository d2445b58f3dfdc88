#include "check/engine/word_matcher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "check/picture_list.h"
#include "check/text_reader.h"
#include "test_util.h"

namespace {

using check::PictureList;
using check::StringList;
using check::WordMatcher;
using check::WordMatcherTuning;

// Shift-JIS words of the examples. 蓮 is 98 40: its trail byte is the second byte of a
// full-width space.
const std::string kChara = "\x81\x97\x83\x4C\x83\x83\x83\x89";  // ＠キャラ
const std::string kMisaki = "\x94\xFC\x8D\xE7";                 // 美咲
const std::string kUniform = "\x90\xA7\x95\x9E";                // 制服
const std::string kSmile = "\x8F\xCE\x8A\xE7";                  // 笑顔
const std::string kRen = "\x98\x40";                            // 蓮
const std::string kPlain = "\x95\x81\x92\xCA";                  // 普通
const std::string kCrying = "\x8B\x83\x82\xAB";                 // 泣き
const std::string kCasual = "\x8E\x84\x95\x9E";                 // 私服
const std::string kWinter = "\x93\x7E";                         // 冬
const std::string kFace = "\x8A\xE7";                           // 顔
const std::string kEquals = "\x81\x81";                         // ＝
const std::string kWide = "\x81\x40";                           // full-width space
const std::string kWideTwo = "\x82\x51";                        // ２

std::unique_ptr<WordMatcher> NewMatcher(const PictureList& list,
                                        const WordMatcherTuning& tuning = WordMatcherTuning()) {
  WordMatcher::Builder builder;
  for (const StringList& entry : list) {
    builder.Add(entry);
  }
  return std::make_unique<WordMatcher>(std::move(builder), tuning);
}

// Tunings that reach every way of deciding: the usual one, the plain chain given a turn at
// every charge, and a little slack; each with a cache of one slot.
std::vector<WordMatcherTuning> Tunings() { return {WordMatcherTuning(), {1, 0}, {1, 8}}; }

std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t pos = 0;
  std::string_view word;
  while (check::NextWord(line, pos, word)) {
    words.emplace_back(word);
  }
  return words;
}

TEST(NextWord, CutsAtSeparatorsWalkingShiftJisCharacters) {
  struct {
    std::string line;
    std::vector<std::string> words;
  } cases[] = {
      {"a b", {"a", "b"}},
      {"  a \t\v\f b  ", {"a", "b"}},  // runs of separators are one cut, none at the ends
      {"a" + kWide + "b" + kWide + kWide, {"a", "b"}},
      {kEquals + "@", {kEquals + "@"}},  // 81 81 40: ＝ then @, no full-width space
      {kRen + " " + kUniform, {kRen, kUniform}},
      {"\x81 a", {"\x81 a"}},                    // a lead byte takes a space with it
      {"\xFC a", {"\xFC a"}},                    // FC is the last lead byte
      {"\xFD a\xFF b", {"\xFD", "a\xFF", "b"}},  // FD-FF stand alone
      {"a \x81", {"a", "\x81"}},                 // a lead byte as the last byte stands alone
      {"a\nb\rc", {"a\nb\rc"}},                  // line ends are no separators of words
      {"", {}},
      {kWide + " \t", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Words(c.line), c.words) << "line '" << c.line << "'";
  }
}

// The examples of the word rule, by the reference and by the engine under every tuning.
TEST(WordRule, WholeWordsInOrder) {
  const PictureList list = {
      {kMisaki, kUniform, kSmile}, {kMisaki, kUniform, kSmile + "2"}, {kRen, kUniform, kPlain}};
  const std::string s = " ";
  struct {
    std::string line;
    bool matches;
  } cases[] = {
      {kChara + s + kMisaki + s + kUniform + s + kSmile, true},
      {kChara + kWide + kMisaki + kWide + kUniform + kWide + kSmile, true},
      {kChara + "\t" + kMisaki + "\t" + kUniform + "\t" + kSmile, true},
      {kChara + s + kMisaki + " x=1 " + kUniform + " x " + kSmile + " y", true},
      {kChara + s + kMisaki + s + kUniform + s + kSmile + "2", true},
      {kChara + s + kMisaki + s + kUniform + s + kSmile + "3", false},
      {kChara + s + kMisaki + s + kUniform + s + kSmile + kWideTwo, false},
      {kChara + s + kMisaki + s + kCasual + kUniform.substr(2) + s + kSmile, false},
      {kChara + s + kMisaki + s + kUniform + s + kSmile + kFace, false},
      {kChara + s + kMisaki + s + kWinter + kUniform + s + kSmile, false},
      {kChara + s + kMisaki + kUniform + s + kSmile, false},  // a missing space
      {kChara + s + kSmile + s + kUniform + s + kMisaki, false},
      {kChara + s + kRen + s + kUniform + s + kCrying + " \x91\xAC\x93\x78=" + kPlain, false},
      {kChara + s + kRen + s + kUniform + s + kPlain, true},
      {kRen + kUniform + s + kPlain, false},
  };
  for (const WordMatcherTuning& tuning : Tunings()) {
    auto matcher = NewMatcher(list, tuning);
    for (const auto& c : cases) {
      EXPECT_EQ(check::MatchesAnyEntryByWords(c.line, list), c.matches) << c.line;
      EXPECT_EQ(matcher->Matches(c.line), c.matches) << c.line;
    }
  }
}

TEST(WordRule, TokensThatCanEqualNoWord) {
  // Empty tokens, and tokens holding a separator, even where the line holds their bytes.
  const PictureList list = {
      {"", "b", "c"}, {"a", "b" + kWide + "c", "d"}, {"a", "b c", "d"}, {"a", "b", "c\t"}};
  for (const WordMatcherTuning& tuning : Tunings()) {
    auto matcher = NewMatcher(list, tuning);
    const std::string lines[] = {" b c", "a b" + kWide + "c d", "a b c d", "a b c\t"};
    for (const std::string& line : lines) {
      EXPECT_FALSE(check::MatchesAnyEntryByWords(line, list)) << line;
      EXPECT_FALSE(matcher->Matches(line)) << line;
    }
  }
}

TEST(WordRule, OneTokenInSeveralFields) {
  const PictureList list = {{"a", "a", "a"}, {"b", "b", "c"}};
  struct {
    const char* line;
    bool matches;
  } cases[] = {{"a a a", true},  {"a a", false},   {"a x a y a", true}, {"b b c", true},
               {"b c b", false}, {"c b b", false}, {"b x b c", true}};
  for (const WordMatcherTuning& tuning : Tunings()) {
    auto matcher = NewMatcher(list, tuning);
    for (const auto& c : cases) {
      EXPECT_EQ(check::MatchesAnyEntryByWords(c.line, list), c.matches) << c.line;
      EXPECT_EQ(matcher->Matches(c.line), c.matches) << c.line;
    }
  }
}

// Random lists and lines over a few words whose bytes make lead bytes, trail bytes that
// are separators' bytes and shared prefixes, against the plain word rule. Tokens hold a
// separator now and then; lines are words of the list and others, cut by every separator.
TEST(WordMatcher, AgreesWithThePlainWordRule) {
  std::mt19937 random(7);
  const std::vector<std::string> pieces = {"a", "b", "ab", kEquals, kRen, "@", "\x81", "\x98"};
  const std::vector<std::string> cuts = {" ", "\t", "\v", "\f", kWide, "  "};
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  auto token = [&] {
    std::string out = pieces[pick(pieces.size())];
    if (pick(3) == 0) {
      out += pieces[pick(pieces.size())];
    }
    if (pick(40) == 0) {
      out = pick(2) == 0 ? "" : out + cuts[pick(cuts.size())] + out;
    }
    return out;
  };
  std::size_t yes = 0;
  std::size_t lines = 0;
  for (int round = 0; round < 300; ++round) {
    PictureList list(1 + pick(12));
    std::vector<std::string> words;
    for (StringList& entry : list) {
      entry = {token(), token(), token()};
      words.insert(words.end(), {entry.str1, entry.str2, entry.str3});
    }
    for (const WordMatcherTuning& tuning : Tunings()) {
      auto matcher = NewMatcher(list, tuning);
      for (int k = 0; k < 30; ++k) {
        std::string line = pick(2) == 0 ? cuts[pick(cuts.size())] : "";
        for (std::size_t n = pick(12); n > 0; --n) {
          line += (pick(5) != 0 ? words[pick(words.size())] : token()) + cuts[pick(cuts.size())];
        }
        if (pick(2) == 0 && !line.empty()) {
          line.pop_back();  // ends in a word, or in a lead byte of a full-width space
        }
        const bool plain = check::MatchesAnyEntryByWords(line, list);
        ASSERT_EQ(matcher->Matches(line), plain) << "round " << round << " line '" << line << "'";
        yes += plain;
        ++lines;
      }
    }
  }
  // Both answers are common, so each is compared often.
  EXPECT_GT(yes, lines / 20);
  EXPECT_LT(yes, lines - lines / 20);
}

TEST(WordMatcher, TakesListReaderBatchesAsTheListReads) {
  const std::string text = "a b c\r\nx  y\tz\nq r s\nt u";
  testing_util::StringSource source(text, 3);
  check::TextReader reader(source);
  check::ListReader list(reader);
  check::ListReader::Batch tokens;
  WordMatcher::Builder builder;
  while (const std::size_t count = list.Next(tokens)) {
    builder.Add(tokens, count);
  }
  WordMatcher matcher(std::move(builder));
  EXPECT_TRUE(matcher.Matches("x y z"));
  EXPECT_TRUE(matcher.Matches("q r s"));
  EXPECT_TRUE(matcher.Matches("= a = b = c ="));
  EXPECT_FALSE(matcher.Matches("t u q"));  // the last, short group is no entry
  EXPECT_FALSE(matcher.Matches("a b"));
}

TEST(WordMatcher, ScratchThatCannotGrowLeavesTheLineToThePlainChain) {
  const PictureList list = {{"x", "y", "z"}, {"a", "b", "c"}, {"a", "b", "d"}};
  auto matcher = NewMatcher(list, {1, WordMatcherTuning().plain_slack});
  matcher->FailScratchForTesting();
  for (const char* line : {"a b c", "a x b", "z y x", "x y z", "a b x d"}) {
    EXPECT_EQ(matcher->Matches(line), check::MatchesAnyEntryByWords(line, list)) << line;
  }
  EXPECT_TRUE(matcher->fell_back());
}

// Lines and lists that make one side's work large: the engine's count stays within the
// plain chain's plus the slack and one charge, and the plain chain's within what
// comparing words costs.
TEST(WordMatcher, StepsStayWithinThePlainChainsOnWorstLines) {
  std::string many_words;
  for (int i = 0; i < 200000; ++i) {
    many_words += " w" + std::to_string(i % 1000);
  }
  PictureList shared_first = {{"a", "b", "c"}};
  for (int i = 0; i < 100000; ++i) {
    shared_first.push_back({"a", "s" + std::to_string(i), "t" + std::to_string(i)});
  }
  const std::uint64_t slack = WordMatcherTuning().plain_slack;
  struct {
    const char* what;
    PictureList list;
    std::string line;
  } cases[] = {
      {"the first entry, early in a long line",
       {{"a", "b", "c"}, {"w1", "w2", "w3"}},
       "a b c" + many_words},
      {"many entries sharing a first token, the first deciding", shared_first,
       "a b c" + many_words},
  };
  for (const auto& c : cases) {
    auto matcher = NewMatcher(c.list);
    EXPECT_TRUE(matcher->Matches(c.line)) << c.what;
    EXPECT_LE(matcher->engine_steps(), 2 * matcher->plain_steps() + 2 * slack) << c.what;
    EXPECT_LT(matcher->engine_steps(), 1000) << c.what;  // a few words, not the whole line
  }
}

// A line of every first token then every second: the pairs by second token keep it linear.
TEST(WordMatcher, OpensPairsInLinearSteps) {
  PictureList list;
  std::string firsts;
  std::string seconds;
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    list.push_back({"f" + std::to_string(i), "s" + std::to_string(i), "t" + std::to_string(i)});
    firsts += "f" + std::to_string(i) + " ";
    seconds += "s" + std::to_string(i) + " ";
  }
  auto matcher = NewMatcher(list);
  EXPECT_FALSE(matcher->Matches(firsts + seconds));
  EXPECT_LT(matcher->engine_steps(), 200 * std::uint64_t{n});
  EXPECT_TRUE(matcher->Matches(firsts + seconds + "t7"));
}

}  // namespace
