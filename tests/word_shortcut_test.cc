#include "check/engine/word_shortcut.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "check/engine/matcher.h"
#include "check/picture_list.h"

namespace {

using check::EntryIndex;
using check::PictureList;
using check::TokenTable;

// A table and an index over `list`, as the matcher builds them.
struct Indexed {
  explicit Indexed(const PictureList& list, bool keep_lookup = true) {
    std::vector<EntryIndex::EntryIds> entries;
    for (const check::StringList& e : list) {
      entries.push_back({tokens.Intern(e.str1), tokens.Intern(e.str2), tokens.Intern(e.str3)});
    }
    index = EntryIndex(entries.data(), entries.size(), tokens.size());
    tokens.Compact(keep_lookup);
  }
  TokenTable tokens;
  EntryIndex index;
};

TEST(WordShortcut, AcceptsThreeTokenWordsInARowThatMakeAnEntry) {
  const PictureList list = {{"mi", "uni", "smile"}, {"ren", "casual", "calm"}, {"a", "a", "a"}};
  const Indexed indexed(list);
  const check::WordShortcut words(indexed.tokens, indexed.index);
  struct {
    const char* line;
    bool accepted;
  } cases[] = {
      {"@chara mi uni smile", true},
      {"@chara mi uni smile pos=left", true},
      {"\tmi\x0buni\x0csmile", true},               // every separator byte of the list
      {"@chara ren uni smile mi uni smile", true},  // a later run of three
      {"mi x uni y smile", true},                   // words that are no token are passed over
      {"a a a", true},
      {"mi uni calm", false},       // no such entry
      {"uni mi smile", false},      // order
      {"mi uni ren smile", false},  // ren is a token: the three are not in a row
      {"mi uni", false},
      {"mi unismile", false},  // tokens inside words match, but not here
      {"@chara mi uni smil", false},
      {"", false},
      {"a a", false},
      {"1 2 3 4 5 6 7 8 mi uni smile", false},  // past the words looked at
      {"1 2 3 4 5 mi uni smile", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(words.Accepts(c.line), c.accepted) << c.line;
  }
  // What is accepted matches: the shortcut only says yes where the plain chain does.
  for (const auto& c : cases) {
    if (c.accepted) {
      EXPECT_TRUE(check::MatchesAnyEntry(c.line, list)) << c.line;
    }
  }
}

TEST(WordShortcut, LooksAtNoLongLineAndNeedsNoSlotsOfTheTable) {
  const PictureList list = {{"mi", "uni", "smile"}};
  const std::string long_line =
      "mi uni smile" + std::string(check::WordShortcut::kLongestLine - 12 + 1, ' ');
  {
    const Indexed indexed(list);
    const check::WordShortcut words(indexed.tokens, indexed.index);
    EXPECT_TRUE(words.Accepts(long_line.substr(0, check::WordShortcut::kLongestLine)));
    EXPECT_FALSE(words.Accepts(long_line));
  }
  const Indexed compacted(list, /*keep_lookup=*/false);
  EXPECT_TRUE(check::WordShortcut(compacted.tokens, compacted.index).Accepts("mi uni smile"));
}

// The pay-as-it-goes form: paid once before each word it looks up, never for words it
// does not reach, and left with no yes as soon as the payment says the line is decided.
TEST(WordShortcut, PaysBeforeEachWordAndStopsWhenTold) {
  const PictureList list = {{"mi", "uni", "smile"}};
  const Indexed indexed(list);
  const check::WordShortcut words(indexed.tokens, indexed.index);
  struct {
    const char* line;
    int stop_at;  // the payment that says stop, 0 for none
    bool accepted;
    int payments;
  } cases[] = {
      {"@chara mi uni smile pos=left", 0, true, 4},
      {"  mi  uni ", 0, false, 2},
      {"", 0, false, 0},
      {"1 2 3 4 5 6 7 8 9 mi uni smile", 0, false, 8},
      {"@chara mi uni smile", 4, false, 4},
      {"@chara mi uni smile", 1, false, 1},
      {"@chara mi uni smile", 5, true, 4},
  };
  for (const auto& c : cases) {
    int payments = 0;
    const bool accepted =
        words.Accepts(c.line, [&payments, &c] { return ++payments == c.stop_at; });
    EXPECT_EQ(accepted, c.accepted) << c.line << " stop at " << c.stop_at;
    EXPECT_EQ(payments, c.payments) << c.line << " stop at " << c.stop_at;
  }
}

// Random lists and lines of few letters and many separators: every line accepted
// matches some entry.
TEST(WordShortcut, AcceptsOnlyLinesThatMatch) {
  std::mt19937 rng(20261220);
  const char alphabet[] = "ab \t";
  auto text = [&](std::size_t most, bool separators) {
    std::string s(rng() % most + 1, 'a');
    for (char& c : s) {
      c = alphabet[rng() % (separators ? 4 : 2)];
    }
    return s;
  };
  int accepted = 0;
  for (int round = 0; round < 300; ++round) {
    PictureList list;
    for (int e = 0; e < 1 + static_cast<int>(rng() % 6); ++e) {
      list.push_back({text(3, false), text(3, false), text(3, false)});
    }
    const Indexed indexed(list);
    const check::WordShortcut words(indexed.tokens, indexed.index);
    for (int l = 0; l < 100; ++l) {
      const std::string line = text(16, true);
      if (words.Accepts(line)) {
        ++accepted;
        ASSERT_TRUE(check::MatchesAnyEntry(line, list)) << line;
      }
    }
  }
  EXPECT_GT(accepted, 50);  // the property was put to the test
}

}  // namespace
