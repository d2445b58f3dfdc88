#include "check/matcher.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using check::PictureList;
using check::StringList;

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

}  // namespace
