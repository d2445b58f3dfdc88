#include "check/saved_encoding.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using check::SavedEncoding;
using check::SavedEncodingOf;

// Also the answer for empty and pure ASCII texts, which hold nothing that points to UTF-8.
constexpr SavedEncoding kSjis = SavedEncoding::kShiftJis;
constexpr SavedEncoding kUtf8 = SavedEncoding::kUtf8;
constexpr SavedEncoding kUtf16 = SavedEncoding::kUtf16;

// A text and what it was saved as.
struct Case {
  const char* what;
  // A literal converted without a length ends at its first zero byte, so the UTF-16 cases pass
  // theirs.
  std::string text;
  SavedEncoding saved;
};

template <std::size_t kCount>
void ExpectEncodings(const Case (&cases)[kCount]) {
  for (const Case& c : cases) {
    EXPECT_EQ(SavedEncodingOf(c.text), c.saved) << c.what;
  }
}

// The edges of well-formed UTF-8, one ill-formed or well-formed sequence in ASCII text.
TEST(SavedEncoding, KnowsWellFormedUtf8AtItsEdges) {
  const Case cases[] = {
      {"ASCII only", "a b c\n", kSjis},
      {"empty", "", kSjis},
      // Two-byte sequences alone do not make a text UTF-8: well-formed or not, it is read
      // as Shift-JIS. With a three-byte one beside them, they are checked as UTF-8.
      {"two bytes, lowest", "a \xC2\x80", kSjis},
      {"two bytes, lowest, beside three", "a \xC2\x80\xE3\x81\x82", kUtf8},
      {"C0 and C1 are overlong", "a \xC0\xAF\xE3\x81\x82", kSjis},
      {"C1", "a \xC1\xBF\xE3\x81\x82", kSjis},
      {"DF BF", "\xDF\xBF z \xE3\x81\x82", kUtf8},
      // Shift-JIS half-width katakana after ASCII: ﾐｸ is D0 B8, ﾅｷ C5 B7.
      {"half-width katakana names", "\xD0\xB8 p01 f01\r\n\xC5\xB7 p02 f02\n", kSjis},
      {"Zo\xC3\xAB: two-byte UTF-8 only", "Zo\xC3\xAB p01 f01\n", kSjis},
      {"an emoji: four bytes", "Zo\xC3\xAB\xF0\x9F\x98\x80 p01 f01\n", kUtf8},
      {"three bytes, then one ill-formed", "\xE3\x81\x82 \xD0 x", kSjis},
      {"E0 80-9F is overlong", "\xE0\x9F\xBF", kSjis},
      {"E0 A0 80", "\xE0\xA0\x80", kUtf8},
      {"EC BF BF", "\xEC\xBF\xBF", kUtf8},
      {"ED 80-9F", "\xED\x9F\xBF", kUtf8},
      {"ED A0-BF is a surrogate", "\xED\xA0\x80", kSjis},
      {"ED BF BF is a surrogate", "\xED\xBF\xBF", kSjis},
      {"EE 80 80", "\xEE\x80\x80", kUtf8},
      {"F0 80-8F is overlong", "\xF0\x8F\xBF\xBF", kSjis},
      {"F0 90 80 80", "\xF0\x90\x80\x80", kUtf8},
      {"F4 8F BF BF is U+10FFFF", "\xF4\x8F\xBF\xBF", kUtf8},
      {"F4 90 is above U+10FFFF", "\xF4\x90\x80\x80", kSjis},
      {"F5", "\xF5\x80\x80\x80", kSjis},
      {"FF", "a\xFF\xE3\x81\x82", kSjis},
      {"a continuation byte alone", "a\x80\xE3\x81\x82", kSjis},
      {"a lead byte then ASCII", "\xE3\x82 x", kSjis},
      {"a sequence cut by the end", "abc\xE3\x82", kSjis},
      {"a four-byte sequence cut by the end", "abc\xF0\x90\x80", kSjis},
      {"Japanese", "\xE7\xBE\x8E\xE5\x92\xB2 \xE5\x88\xB6\xE6\x9C\x8D\n", kUtf8},
      // 美咲 制服 in Shift-JIS: its kana and kanji break the rules at once.
      {"Shift-JIS", "\x94\xFC\x8D\xE7 \x90\xA7\x95\x9E\n", kSjis},
  };
  ExpectEncodings(cases);
}

TEST(SavedEncoding, KnowsTheByteOrderMarks) {
  const Case cases[] = {
      {"UTF-8 mark alone", "\xEF\xBB\xBF", kUtf8},
      {"UTF-8 mark, then Shift-JIS", "\xEF\xBB\xBF\x94\xFC\x8D\xE7", kUtf8},
      {"UTF-8 mark, then two-byte UTF-8 only", "\xEF\xBB\xBFZo\xC3\xAB", kUtf8},
      {"a cut UTF-8 mark", "\xEF\xBB", kSjis},
      {"UTF-16 little-endian",
       std::string("\xFF\xFE"
                   "a\0 \0",
                   6),
       kUtf16},
      {"UTF-16 big-endian", std::string("\xFE\xFF\0a\0 ", 6), kUtf16},
      {"a mark later in the text is not one", "a\xFF\xFE", kSjis},
      {"one byte of a UTF-16 mark", "\xFF", kSjis},
  };
  ExpectEncodings(cases);
}

// The text comes in reads of any size: fed in pieces, the answer is the same as whole.
TEST(SavedEncoding, GivesTheSameAnswerForAnyCut) {
  std::mt19937 random(7);
  // The order matters: even rounds draw from the first five only, where the lone 80 is the one
  // ill-formed piece; odd rounds draw from all nine.
  const std::string pieces[] = {"\xE7\xBE\x8E",
                                "a",
                                "\xF0\x9F\x98\x80",
                                "\xC3\xA9",
                                "\x80",
                                "\xED\xA0\x80",
                                std::string(20, 'x'),
                                "\xEF\xBB\xBF",
                                "\n"};
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    // Zero pieces are possible: the text is then empty, Take is not called, and the result must
    // still match.
    for (int n = random() % 12; n > 0; --n) {
      text += pieces[random() % (round % 2 == 0 ? 5 : 9)];
    }
    check::SavedEncodingTest fed;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t size = 1 + random() % 7;
      // A cut may fall inside a character, as between E7 and BE 8E, so the state has to carry over
      // to the next call. At the end substr gives just the bytes left.
      fed.Take(std::string_view(text).substr(at, size));
      at += size;
    }
    ASSERT_EQ(fed.result(), SavedEncodingOf(text)) << "round " << round;
  }
}

}  // namespace
