/*
 * Runs hand-written and random lists through the list check and compares findings, entry marks and
 * printed reports with expected text or with a slower direct reading. `Checked` turns raw bytes
 * into a `ListCheck`, and most tests render its findings as "line:text", so a wrong offset shows
 * up as a wrong line. The `EntryUse` tests feed script lines first and read the marks afterwards,
 * with `EntryMatches` as the reference. The `RunListCheck` tests go through `ListRun`, which keeps
 * files and terminal in memory, and compare the output with text built from the console messages.
 */
#include "check/list_check.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "check/engine/matcher.h"
#include "check/entry_use.h"
#include "check/list_check_run.h"
#include "check/list_text.h"
#include "console/list_check_messages.h"
#include "console/messages.h"
#include "test_util.h"

namespace {

using check::ListCheck;
using testing_util::StringSource;

// A list's raw bytes as the list check reads them, handed out `piece` bytes a read.
struct Checked {
  // The default piece is 1,048,576 bytes, more than these lists hold, so only tests that pass a
  // smaller piece see a list split between reads.
  explicit Checked(const std::string& raw, std::size_t piece = 1 << 20) {
    StringSource source(raw, piece);
    text = check::ReadListText(source);
    // Built from the member, not from a local or temporary: the tokens are views into this text,
    // and a test below subtracts its start from a token's address.
    check = std::make_unique<ListCheck>(text.text, text.joins);
  }
  // "line:text" for a place of a token.
  std::string Line(std::size_t at) const {
    // `at` is an offset into the text as read, not into the raw bytes; the two differ as soon as a
    // CR has been dropped.
    return std::to_string(check->LineNumber(at)) + ":" + std::string(check->LineText(at));
  }
  std::string Entry(std::size_t e) const {
    return std::string(check->entry_token(e, 0)) + "|" + std::string(check->entry_token(e, 1)) +
           "|" + std::string(check->entry_token(e, 2));
  }
  // Declared before `check` so that it is destroyed after it, and to be left unchanged while
  // `check` is in use, since the tokens point into its bytes.
  check::ListText text;
  std::unique_ptr<ListCheck> check;
};

using Lines = std::vector<std::string>;

TEST(ListCheck, OddLinesAndWhereTheGroupingGoesOff) {
  struct {
    const char* what;
    std::string raw;
    Lines odd;      // "line:text"
    Lines shifted;  // the first shifted entry of each odd line, "" for none
  } cases[] = {
      {"whole lines", "a b c\r\nd e f\r\n", {}, {}},
      {"a short line shifts the rest", "a b c\nd e\nf g h\ni j k\n", {"2:d e"}, {"d|e|f"}},
      {"a long line shifts the rest",
       "a b c d\ne f g\nh i\n",
       {"1:a b c d", "3:h i"},
       {"d|e|f", ""}},
      {"two entries on a line shift nothing", "a b c d e f\ng h i\n", {"1:a b c d e f"}, {""}},
      {"a second odd line brings it back",
       "a b\nc d e f\ng h i\n",
       {"1:a b", "2:c d e f"},
       {"a|b|c", ""}},
      {"a short last line is only leftover", "a b c\nd e\n", {"2:d e"}, {""}},
      {"a line while shifted shifts no further",
       "a b\nc d\ne f g h\n",
       {"1:a b", "2:c d", "3:e f g h"},
       {"a|b|c", "", ""}},
      {"empty and blank lines count as lines",
       "\n\na b c\n \t\nd e\nf g h i\n",
       {"5:d e", "6:f g h i"},
       {"d|e|f", ""}},
  };
  for (const auto& c : cases) {
    Checked list(c.raw);
    Lines odd;
    Lines shifted;
    for (const ListCheck::OddLine& line : list.check->odd_lines()) {
      odd.push_back(list.Line(line.at));
      // `Entry` looks tokens up by index, so `kNoEntry` has to be caught first. Pushing "" for it
      // also keeps `shifted` as long as `odd`, so that equal positions speak of the same line.
      shifted.push_back(line.shifted_entry == ListCheck::kNoEntry ? ""
                                                                  : list.Entry(line.shifted_entry));
    }
    EXPECT_EQ(odd, c.odd) << c.what;
    EXPECT_EQ(shifted, c.shifted) << c.what;
  }
}

// Entries are whole groups of three, and the one or two tokens after the last group are leftover
// and belong to no field. The field sizes count distinct tokens: the four entries m p e, m p e2, m
// q e and n p e give m and n, p and q, e and e2, so 2, 2 and 2.
TEST(ListCheck, LeftoverEmptyAndCounts) {
  struct {
    std::string raw;
    std::vector<std::string> leftover;
    std::size_t entries, characters, poses, expressions;
  } cases[] = {
      {"", {}, 0, 0, 0, 0},
      {" \r\n\t", {}, 0, 0, 0, 0},
      {"a b", {"a", "b"}, 0, 0, 0, 0},
      {"a b c\nd", {"d"}, 1, 1, 1, 1},
      {"m p e\nm p e2\nm q e\nn p e\n", {}, 4, 2, 2, 2},
      // The same bytes in two fields are two tokens, one in each.
      {"x x x\n", {}, 1, 1, 1, 1},
      {"a b c\x1a d e", {}, 1, 1, 1, 1},  // a Ctrl-Z ends the text
  };
  for (const auto& c : cases) {
    Checked list(c.raw);
    std::vector<std::string> leftover(list.check->leftover().begin(), list.check->leftover().end());
    EXPECT_EQ(leftover, c.leftover) << c.raw;
    EXPECT_EQ(list.check->entries(), c.entries) << c.raw;
    EXPECT_EQ(list.check->field(0).size(), c.characters) << c.raw;
    EXPECT_EQ(list.check->field(1).size(), c.poses) << c.raw;
    EXPECT_EQ(list.check->field(2).size(), c.expressions) << c.raw;
  }
}

TEST(ListCheck, DuplicatesNameBothLines) {
  Checked list("m p e\nm p f\n\nm p e\nm p e n q f\nn q f\n");
  std::vector<std::string> found;
  for (const ListCheck::Duplicate& d : list.check->duplicates()) {
    found.push_back(list.Line(list.check->entry_at(d.entry)) + " = " +
                    list.Line(list.check->entry_at(d.first)));
  }
  EXPECT_EQ(found,
            (Lines{"4:m p e = 1:m p e", "5:m p e n q f = 1:m p e", "6:n q f = 5:m p e n q f"}));
}

// A CR that is not part of a line end vanishes and joins what stood around it: "a b c", CR, "d e
// f" becomes one line with the token cd. A CR next to whitespace, or in a run before an LF, joins
// no tokens and is not reported.
TEST(ListCheck, SeparatorsTheListDoesNotKnow) {
  struct {
    const char* what;
    std::string raw;
    Lines lines;
    std::string kinds;  // c: comma, s: full-width space, r: lone CR, one group a line
  } cases[] = {
      {"ASCII comma", "m,p e f\n", {"1:m,p e f"}, "c"},
      {"touten and full-width comma",
       "a b c\nm\x81\x41p e f\nm p\x81\x43q e\n",
       {"2:m\x81\x41p e f", "3:m p\x81\x43q e"},
       "c c"},
      {"full-width space",
       "\x94\xfc\x81\x40\x8d\xe7 p e\n",
       {"1:\x94\xfc\x81\x40\x8d\xe7 p e"},
       "s"},
      // 88 81 is one kanji: the 81 41 after its lead byte is no touten.
      {"a second byte 81 before A", "\x88\x81\x41 p e\n", {}, ""},
      {"CR-only line ends", "a b c\rd e f\r", {"1:a b cd e f"}, "r"},
      {"CRs before an LF", "a b c\r\r\nd e f\r\n", {}, ""},
      {"a CR beside whitespace joins nothing", "a b c \rd e f\r\n\rg h i", {}, ""},
      {"everything in one token",
       "m,\x81\x40\r\x81\x41x p e\n",
       {"1:m,\x81\x40\x81\x41x p e"},
       "csr"},
  };
  for (const auto& c : cases) {
    // Pieces of one and three bytes put read boundaries between a CR and its LF and inside
    // two-byte characters; the findings must not depend on where a read ends.
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
      Checked list(c.raw, piece);
      Lines lines;
      std::string kinds;
      for (const ListCheck::SeparatorLine& line : list.check->separator_lines()) {
        lines.push_back(list.Line(line.at));
        // Each reported line adds one group, and a space goes before every group but the first: "c
        // c" is two lines with a comma each, "csr" one line with all three kinds.
        kinds += std::string(kinds.empty() ? "" : " ") + (line.comma ? "c" : "") +
                 (line.full_width_space ? "s" : "") + (line.lone_carriage_return ? "r" : "");
      }
      EXPECT_EQ(lines, c.lines) << c.what << ", pieces of " << piece;
      EXPECT_EQ(kinds, c.kinds) << c.what << ", pieces of " << piece;
    }
  }
}

// The near miss is an unregistered token that still holds the inner one. For ab1, which holds both
// a and ab, the longer ab is named; stepping the last digit gives ab2, which the list has, so the
// result is ab3. A last digit or letter at the end of its range wraps round: xz gives xa.
TEST(ListCheck, TokensHoldingAnotherOfTheirField) {
  struct {
    const char* what;
    std::string raw;
    Lines found;  // "line:token>inner~near-miss"
  } cases[] = {
      {"an expression and its numbered kin",
       "m p \x8f\xce\x8a\xe7\nm p \x8f\xce\x8a\xe7\x32\n",
       {"2:m p \x8f\xce\x8a\xe7\x32>\x8f\xce\x8a\xe7~\x8f\xce\x8a\xe7\x33"}},
      {"only within a field", "ab p e\nq a f\n", {}},
      {"the longest held is named, a registered turn passed over",
       "m p a\nm p ab\nm p ab1\nm p ab2\n",
       {"2:m p ab>a~ac", "3:m p ab1>ab~ab3", "4:m p ab2>ab~ab3"}},
      {"a kanji before: written twice",
       "m \x90\xa7\x95\x9e e\nm \x93\x7e\x90\xa7\x95\x9e e\n",
       {"2:m \x93\x7e\x90\xa7\x95\x9e e>\x90\xa7\x95\x9e~\x93\x7e\x93\x7e\x90\xa7\x95\x9e"}},
      {"full-width digit and letter wrap",
       "m p x\nm p x\x82\x58\nm p xz\n",
       {"2:m p x\x82\x58>x~x\x82\x4f", "3:m p xz>x~xa"}},
      // The tool's search is by bytes: a token found across a character boundary counts.
      {"across a character boundary",
       "m p \x82\x60\nm p \x82\x82\x60\n",
       {"2:m p \x82\x82\x60>\x82\x60~\x82\x82\x60\x60"}},
      {"a token equal to itself is no finding", "m p e\nn p e\nm p e\n", {}},
  };
  for (const auto& c : cases) {
    Checked list(c.raw);
    Lines found;
    for (const ListCheck::Contained& x : list.check->contained()) {
      // `token` and `inner` are ids within the field `x.field`, so both must be looked up there;
      // the same id in another field is another token.
      const std::string_view token = list.check->field(x.field).token(x.token);
      const std::string_view inner = list.check->field(x.field).token(x.inner);
      // The token is a view into the list's text, so the distance from the start of that text is
      // the offset `Line` takes. This holds only for tokens of this very `Checked`.
      found.push_back(list.Line(static_cast<std::size_t>(token.data() - list.text.text.data())) +
                      ">" + std::string(inner) + "~" + x.near_miss);
      // These two checks hold for every near miss, whatever its spelling: it contains the inner
      // token, and it is not itself a token of the field.
      EXPECT_NE(x.near_miss.find(inner), std::string::npos) << c.what;
      EXPECT_EQ(list.check->field(x.field).Find(x.near_miss), check::FieldTokens::kNone) << c.what;
    }
    EXPECT_EQ(found, c.found) << c.what;
  }
}

// Every token, in every field, against the plain reading: some other token of the
// field is a substring of it.
TEST(ListCheck, ContainedAgreesWithThePlainReading) {
  // The seed is fixed and the generator's sequence is set by the standard, so a failing round
  // fails again on the next run.
  std::mt19937 random(5);
  for (int round = 0; round < 200; ++round) {
    std::string raw;
    // A multiple of three, so every token lands in an entry and none is leftover.
    const int tokens = 3 * (1 + random() % 12);
    for (int i = 0; i < tokens; ++i) {
      const int length = 1 + random() % 4;
      for (int k = 0; k < length; ++k) {
        // Two letters and lengths of one to four allow only 30 different tokens, so repeats and
        // tokens inside others are frequent even in short lists.
        raw += static_cast<char>('a' + random() % 2);
      }
      raw += i % 3 == 2 ? '\n' : ' ';
    }
    Checked list(raw);
    for (std::size_t f = 0; f < ListCheck::kFields; ++f) {
      const check::FieldTokens& field = list.check->field(f);
      std::vector<bool> holds(field.size());
      for (const ListCheck::Contained& x : list.check->contained()) {
        if (x.field == f) {
          holds[x.token] = true;
        }
      }
      for (std::uint32_t t = 0; t < field.size(); ++t) {
        bool plain = false;
        for (std::uint32_t u = 0; u < field.size(); ++u) {
          // Equal tokens of a field share one id, so `u != t` leaves out the token itself and
          // nothing else.
          plain = plain || (u != t && field.token(t).find(field.token(u)) != std::string::npos);
        }
        EXPECT_EQ(holds[t], plain) << raw << " field " << f << " token " << field.token(t);
      }
    }
  }
}

TEST(ListCheck, LinesAsTheToolCountsThem) {
  Checked list("\r\n  a b\r\n\tc\r\n\x1a z z z\n");
  ASSERT_EQ(list.check->entries(), 1u);
  EXPECT_EQ(list.Line(list.check->entry_at(0)), "2:  a b");
  EXPECT_EQ(list.text.text, "\n  a b\n\tc\n");
}

// Whether some line matches the entry, the plain way.
bool UsedPlainly(const std::vector<std::string>& lines, const check::StringList& entry) {
  // With no lines the answer is false, which the random rounds rely on: they may draw none, and
  // then no entry may be marked.
  for (const std::string& line : lines) {
    if (check::EntryMatches(line, entry)) {
      return true;
    }
  }
  return false;
}

TEST(EntryUse, MarksWhatSomeLineMatches) {
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    // Every other list gives all its entries one first token: a line with few tokens
    // then has fewer triples of them than entries to walk.
    const bool one_first = round % 2 == 1;
    std::string raw;
    const int entries = 1 + random() % (one_first ? 40 : 20);
    for (int i = 0; i < 3 * entries; ++i) {
      const int length = 1 + random() % 3;
      for (int k = 0; k < length; ++k) {
        // The first field is one to three x's in odd rounds, so those lists have at most three
        // different first tokens, and the letters a to c fill the other two fields.
        raw += one_first && i % 3 == 0 ? 'x' : static_cast<char>('a' + random() % 3);
      }
      raw += i % 3 == 2 ? '\n' : ' ';
    }
    Checked list(raw);
    check::EntryUse use(*list.check);
    std::vector<std::string> lines;
    for (int n = random() % 8; n > 0; --n) {
      std::string line;
      for (int k = random() % 12; k > 0; --k) {
        line += static_cast<char>((one_first ? "abcx" : "abcd")[random() % 4]);
      }
      lines.push_back(line);
      // True does not mean that an entry matched: an empty line gives true as well. What matched
      // is read from `used`.
      EXPECT_TRUE(use.Matches(line));
      if (random() % 3 == 0) {
        EXPECT_TRUE(use.Matches(line));  // again: from the recent lines
      }
    }
    for (std::size_t e = 0; e < list.check->entries(); ++e) {
      const check::StringList entry{std::string(list.check->entry_token(e, 0)),
                                    std::string(list.check->entry_token(e, 1)),
                                    std::string(list.check->entry_token(e, 2))};
      EXPECT_EQ(use.used(e), UsedPlainly(lines, entry)) << raw << " entry " << e;
    }
  }
}

// Lines that the recent lines might take for one already looked up: the same bytes but
// one, at and around the longest length they hold, and its prefix.
// Each must still mark what it matches; entries registered twice are marked together.
TEST(EntryUse, ALineLikeOneLookedUpStillMarks) {
  // The lengths below are one under the limit, the limit, and one over: limit - 4, - 3 or - 2 x's
  // and then three letters. The subtraction is unsigned, so the limit must be at least 4.
  const std::size_t limit = check::EntryUse::kRecentLength;
  struct {
    const char* what;
    std::string earlier;
    std::string line;
  } cases[] = {
      {"one byte short of the limit", std::string(limit - 4, 'x') + "abc",
       std::string(limit - 4, 'x') + "abd"},
      {"at the limit", std::string(limit - 3, 'x') + "abc", std::string(limit - 3, 'x') + "abd"},
      {"over the limit", std::string(limit - 2, 'x') + "abc", std::string(limit - 2, 'x') + "abd"},
      {"a prefix of it", "ab", "abd"},
      {"all but its first byte", "xbd", "abd"},
  };
  for (const auto& c : cases) {
    Checked list("a b c\na b d\na b d\n");
    check::EntryUse use(*list.check);
    // The second feeding finds the line already looked up, so the marks are also tested after a
    // repeat.
    for (int round = 0; round < 2; ++round) {
      EXPECT_TRUE(use.Matches(c.earlier));
    }
    // Each earlier line lacks a token of a b d: the lines ending in abc and the line ab have no d,
    // and xbd has no a. A mark here would therefore be wrong before `c.line` is even fed.
    EXPECT_FALSE(use.used(1)) << c.what;
    EXPECT_TRUE(use.Matches(c.line));
    EXPECT_TRUE(use.used(1)) << c.what;
    EXPECT_TRUE(use.used(2)) << c.what;
    // No `c.line` contains a c, so only the earlier line can have marked entry 0.
    EXPECT_EQ(use.used(0), check::EntryMatches(c.earlier, {"a", "b", "c"})) << c.what;
  }
}

// Each line fed in order to an EntryUse with `slots` recent words, then every entry
// against the plain reading of the lines.
void ExpectUseAsPlainly(const std::string& raw, const std::vector<std::string>& lines,
                        std::size_t slots, const std::string& what) {
  Checked list(raw);
  // One object takes all the lines, so words kept from earlier lines are there when later ones are
  // looked up; a new object per line would leave that reuse untested.
  check::EntryUse use(*list.check, slots);
  for (const std::string& line : lines) {
    EXPECT_TRUE(use.Matches(line));
  }
  for (std::size_t e = 0; e < list.check->entries(); ++e) {
    const check::StringList entry{std::string(list.check->entry_token(e, 0)),
                                  std::string(list.check->entry_token(e, 1)),
                                  std::string(list.check->entry_token(e, 2))};
    EXPECT_EQ(use.used(e), UsedPlainly(lines, entry))
        << what << ": entry " << list.Entry(e) << ", " << slots << " slots";
  }
}

// The starts of a line are its words', kept for each word: what lies at a word's edges,
// words that share a slot, words and lines too long to be kept, separators of every kind.
TEST(EntryUse, FindsTheStartsOfEveryWord) {
  const std::size_t longest = check::EntryUse::kLongestWord;
  // longest - 2 x's and three letters make longest + 1 bytes, while the case with longest - 3 hits
  // the length exactly. The line limit is tested the same way: "a b c" is five bytes, so limit - 5
  // spaces before it fill a line to the limit, and limit - 4 before "q r s" go one over.
  const std::string long_word = std::string(longest - 2, 'x') + "abc";  // one over
  struct {
    const char* what;
    std::string list;
    std::vector<std::string> lines;
  } cases[] = {
      {"tokens at both edges of words", "ab cd ef\nb c f\n", {"xab cdy\tzef", "ab\vcd\fef"}},
      {"a word that begins a token, and a token that begins the word",
       "abc d e\nab d e\nx abc y\n",
       {"ab d e", "x abcd y"}},
      {"a token split by a tab, a vertical tab or a form feed is not there",
       "ab cd ef\n",
       {"a\tb cd ef", "ab c\vd ef", "ab cd e\ff", "ab cd e f"}},
      {"a word seen in an earlier line, with other words around it",
       "a b c\nb a c\nab ba c\n",
       {"ab", "x ab ba", "ba ab c", "c ab ba c"}},
      {"the same word twice in one line", "ab ab b\nab b ab\n", {"ab ab", "xab ab"}},
      {"a word the length of the longest kept, and one over",
       "x abc c\nxx b c\nabc c b\n",
       {std::string(longest - 3, 'x') + "abc c", long_word + " b c", long_word + " c",
        "b " + long_word}},
      {"a line over the longest taken by its words",
       "a b c\nq r s\n",
       {std::string(check::EntryUse::kLongestLine - 5, ' ') + "a b c",
        std::string(check::EntryUse::kLongestLine - 4, ' ') + "q r s"}},
      {"a word with more starts than a slot holds", "a aa aaa\naaa aa a\n", {"aaaaaaa", "aaa"}},
      {"a word with more starts than a slot holds, seen again",
       "a aa b\n",
       {"aaaaaaa", "aaaaaaa b"}},
  };
  for (const auto& c : cases) {
    // With a single slot all words compete for one place, so each new word can displace the last.
    // The slot count may change the work done but never the marks.
    for (std::size_t slots : {std::size_t{1}, std::size_t{2}, check::EntryUse::kWordSlots}) {
      ExpectUseAsPlainly(c.list, c.lines, slots, c.what);
    }
  }
}

// A word that takes a slot before a longer word that begins with it is looked up in the
// same line: the longer one must not be read from the shorter one's slot.
TEST(EntryUse, AWordThatTookTheSlotOfALongerOneInTheSameLine) {
  // In the second line ab is looked up just before abcd. If abcd were then answered from what ab
  // left in the slot, its c would be missed and the entry ab c e would stay unmarked.
  for (std::size_t slots : {std::size_t{1}, std::size_t{4}}) {
    // The first line keeps abcd, matching nothing; the second needs its c.
    ExpectUseAsPlainly("ab c e\nx y z\n", {"abcd", "ab abcd e"}, slots, "prefix");
  }
}

// Random lists and lines of words, separated by every kind of list whitespace, through
// one recent word and through many, against the plain reading.
TEST(EntryUse, MarksWhatLinesOfWordsMatch) {
  std::mt19937 random(20270103);
  const char kSeparators[] = {' ', '\t', '\v', '\f'};
  std::size_t used = 0;
  std::size_t entries = 0;
  for (int round = 0; round < 300; ++round) {
    std::string raw;
    for (int i = 0, n = 3 * (1 + random() % 30); i < n; ++i) {
      for (int k = 1 + random() % 3; k > 0; --k) {
        raw += static_cast<char>('a' + random() % 3);
      }
      raw += i % 3 == 2 ? '\n' : ' ';
    }
    std::vector<std::string> lines;
    for (int n = 1 + random() % 10; n > 0; --n) {
      std::string line;
      for (int k = random() % 40; k > 0; --k) {
        // About one character in four is a separator, so words are short and recur between lines;
        // two separators in a row and empty lines occur too.
        line +=
            random() % 4 == 0 ? kSeparators[random() % 4] : static_cast<char>('a' + random() % 3);
      }
      lines.push_back(line);
    }
    for (std::size_t slots : {std::size_t{1}, std::size_t{8}, check::EntryUse::kWordSlots}) {
      ExpectUseAsPlainly(raw, lines, slots, "random: " + raw);
    }
    Checked list(raw);
    entries += list.check->entries();
    for (std::size_t e = 0; e < list.check->entries(); ++e) {
      // Counted by the plain reading, once a round, so the totals checked at the end do not depend
      // on `EntryUse` or on the number of slot counts tried.
      used += UsedPlainly(lines, {std::string(list.check->entry_token(e, 0)),
                                  std::string(list.check->entry_token(e, 1)),
                                  std::string(list.check->entry_token(e, 2))});
    }
  }
  // If nearly all entries were used, or nearly none, an `EntryUse` giving one fixed answer would
  // agree almost everywhere; these bounds keep the random lists telling.
  EXPECT_GT(used, entries / 4);  // both kinds of entry are common
  EXPECT_LT(used, entries * 3 / 4);
}

TEST(NextCharacter, ReadsShiftJis) {
  const std::string bytes = "a\x82\xa0\xb1\xe0\x40\xfd\x81";
  std::vector<std::size_t> starts;
  // Each step has to move forward or the loop would not end. The last byte, at 7, is a lead byte
  // with nothing after it, and the step from there must reach the size, 8.
  for (std::size_t at = 0; at < bytes.size(); at = check::NextCharacter(bytes, at)) {
    starts.push_back(at);
  }
  // a, あ, half-width ｱ, a kanji led by E0, FD alone, a lead byte at the end alone.
  EXPECT_EQ(starts, (std::vector<std::size_t>{0, 1, 3, 4, 6, 7}));
}

// The run, in memory: what stops the check, and the shape of a report.
struct ListRun {
  // `scripts` alternates path and content, so its length must be even; an odd one would read past
  // the end. Without a list, list.txt is simply absent from the files.
  explicit ListRun(const std::optional<std::string>& list, std::vector<std::string> scripts = {}) {
    files.program_directory = "C:\\bin";
    files.arguments.push_back("C:\\bin\\listcheck.exe");
    if (list) {
      files.files["C:\\bin\\list.txt"] = *list;
    }
    args.push_back(files.arguments[0]);
    for (std::size_t i = 0; i < scripts.size(); i += 2) {
      files.arguments.push_back(scripts[i]);
      args.push_back(scripts[i]);
      files.files[scripts[i]] = scripts[i + 1];
    }
  }
  // To be called once per run: the terminal is a member, so a second call would find the output
  // and the wait of the first. The result is 0 and the wait single even when the list is missing
  // or unreadable.
  std::string Output() {
    console::Console out(terminal);
    EXPECT_EQ(check::RunListCheck(args, check::PathSyntax{'\\'}, files, out), 0);
    EXPECT_EQ(terminal.waits, 1);
    return terminal.output;
  }
  testing_util::MemoryFiles files;
  testing_util::RecordingTerminal terminal;
  std::vector<std::string> args;
};

// The complete output of a run that prints `lines`: each gets a CRLF, and an empty string makes a
// blank line. Comparing against the whole text also catches an extra line.
std::string Said(std::initializer_list<std::string_view> lines) {
  std::string text = std::string(console::kListCheckStart) + "\r\n\r\n";
  for (std::string_view line : lines) {
    text += std::string(line) + "\r\n";
  }
  return text + "\r\n\r\n" + std::string(console::kClosingPrompt) + "\r\n";
}

TEST(RunListCheck, AProblemWithTheListStopsTheCheck) {
  EXPECT_EQ(ListRun(std::nullopt).Output(),
            Said({console::kListMissing, console::kListMissingHint}));
  // The literal is split because a hex escape takes in every hex digit after it: the a following
  // \xbf would otherwise become part of the escape.
  EXPECT_EQ(ListRun("\xef\xbb\xbf"
                    "a b c\r\n")
                .Output(),
            Said({console::kListSavedAsUtf8}));
  // The length is given because the text holds zero bytes, at which a plain literal would be cut:
  // 2 bytes of mark and 5 characters of 2 bytes make 12.
  EXPECT_EQ(ListRun(std::string("\xff\xfe"
                                "a\0 \0b\0 \0c\0",
                                12))
                .Output(),
            Said({console::kListSavedAsUtf16}));
  ListRun faulty("a b c\r\n");
  // The list is present and its content is good, so the message can only come from the failed
  // read, and it differs from the one for a missing list.
  faulty.files.fail_after_reads["C:\\bin\\list.txt"] = 0;
  EXPECT_EQ(faulty.Output(), Said({console::kListIncomplete, console::kListIncompleteHint}));
}

TEST(RunListCheck, ACleanListSaysSoAndCounts) {
  EXPECT_EQ(
      ListRun("m p e\r\nm p f\r\nn q f\r\n").Output(),
      Said({console::kNothingFound, "",
            std::string(console::kCountsEntries) + "3" + std::string(console::kCountsCharacters) +
                "2" + std::string(console::kCountsPoses) + "2" +
                std::string(console::kCountsExpressions) + "2" +
                std::string(console::kCountsEnd)}));
}

TEST(RunListCheck, ScriptsShowTheUnusedEntriesAndTheFilesNotRead) {
  const std::string display = "\x83\x4c\x83\x83\x83\x89";  // キャラ
  ListRun run("m p e\r\nm p f\r\nn q f\r\nn q e\r\n",
              {"a.txt", display + " m p e\r\n" + display + " n q f x\r\n", "b.doc", "", "c.txt",
               "m p f\r\n"});
  const std::string output = run.Output();
  const std::string expected_tail =
      std::string(console::kScriptsUnread) + "\r\n  b.doc\r\n  " + std::string(console::kNotText) +
      "\r\n\r\n" + std::string(console::kUnused) + "\r\n  2:m p f\r\n  4:n q e\r\n\r\n" +
      std::string(console::kCountsEntries);
  EXPECT_NE(output.find(expected_tail), std::string::npos) << output;
}

// A script's line ends at its first zero byte before its words are taken.
TEST(RunListCheck, AZeroByteEndsTheLineItsWordsComeFrom) {
  const std::string display = "\x83\x4c\x83\x83\x83\x89";  // キャラ
  // Built by count, since a string made from the literal "\0" would be empty.
  const std::string zero(1, '\0');
  ListRun run("m p e\r\nm p f\r\nn q f\r\n",
              {"a.txt", display + " m p" + zero + "f\r\n" + display + " m p e" + zero + "x\r\n" +
                            display + " n" + zero + " q f\r\n"});
  const std::string output = run.Output();
  EXPECT_NE(output.find(std::string(console::kUnused) + "\r\n  2:m p f\r\n  3:n q f\r\n\r\n"),
            std::string::npos)
      << output;
}

}  // namespace
