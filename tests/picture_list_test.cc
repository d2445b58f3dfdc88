/*
 * Checks how text is split into tokens at whitespace and grouped in threes into list entries, a
 * last group of one or two tokens being dropped. Text goes from an in-memory source, in reads of
 * at most a chosen size, through a TextReader into LoadList, ListReader's batches, or single
 * ReadToken and ReadEntry calls. The case table settles what LoadList gives; that result is then
 * the expected value for ListReader, so an error the two share shows only in the fixed cases. The
 * size of the reads must not change an entry.
 */
#include "check/picture_list.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

using check::PictureList;
using check::StringList;
using testing_util::StringSource;

PictureList Load(const std::string& raw, std::size_t piece = 1 << 20) {
  StringSource source(raw, piece);
  check::TextReader text(source);
  return check::LoadList(text);
}

// Entries as "a|b|c" strings, so a table of cases reads at a glance.
std::vector<std::string> Flat(const PictureList& list) {
  std::vector<std::string> flat;
  for (const StringList& e : list) {
    // Two different entries could look alike here if a token held the bar itself, so the texts in
    // these tests must not contain one.
    flat.push_back(e.str1 + "|" + e.str2 + "|" + e.str3);
  }
  return flat;
}

using Entries = std::vector<std::string>;

// The explicit length 9 in the zero-byte case takes in the literal's closing zero, so its third
// token is "c" plus a zero byte, in the text and in the expected entry alike.
TEST(LoadList, TakesTokensInThrees) {
  struct {
    const char* what;
    std::string raw;
    Entries entries;
  } cases[] = {
      {"empty file", "", {}},
      {"whitespace only", " \t\n\v\f\r\n  ", {}},
      {"fewer than three tokens", "a b", {}},
      {"one entry without a line end", "a b c", {"a|b|c"}},
      {"an entry over two lines", "a b\nc\n", {"a|b|c"}},
      {"six tokens on a line", "a b c d e f\n", {"a|b|c", "d|e|f"}},
      {"seven tokens: the last is dropped", "a b c d e f g", {"a|b|c", "d|e|f"}},
      {"eight tokens: the last two are dropped", "a b c d e f g h\n", {"a|b|c", "d|e|f"}},
      {"a short line shifts every later entry", "a b\nc d e\nf g h\n", {"a|b|c", "d|e|f"}},
      {"all six whitespace bytes separate", "\n\n\ta\vb\fc \t\r\n", {"a|b|c"}},
      {"CR LF lines as LF lines", "a b c\r\nd e f\r\n", {"a|b|c", "d|e|f"}},
      {"a lone CR joins two runs", "a b\rx c d", {"a|bx|c"}},
      {"a CR before LF separates, one before it joins", "a b\r\r\nc\r\rd\r\n", {"a|b|cd"}},
      {"a full-width space is token text",
       "\x94\xfc\x81\x40\x8d\xe7 b c",
       {"\x94\xfc\x81\x40\x8d\xe7|b|c"}},
      {"zero and high bytes are token text",
       std::string("a\0b \x80\xff c", 9),
       {std::string("a\0b|\x80\xff|c", 9)}},
      {"Ctrl-Z ends the list", "a b c\nd e f\ng\x1a h i\n", {"a|b|c", "d|e|f"}},
      {"Ctrl-Z inside a token cuts it",
       "a b c\nd e f\x1a"
       "f g\n",
       {"a|b|c", "d|e|f"}},
      {"a byte-order mark starts the first token",
       "\xef\xbb\xbf"
       "a b c",
       {"\xef\xbb\xbf"
        "a|b|c"}},
      {"equal entries each count", "a b c a b c", {"a|b|c", "a|b|c"}},
      {"comment-looking text is tokens", "# x y\n", {"#|x|y"}},
  };
  for (const auto& c : cases) {
    // Reads of one byte part each CR from its LF and each token from its rest; the largest size
    // hands over the whole text at once.
    for (std::size_t piece : {1, 2, 1 << 20}) {
      EXPECT_EQ(Flat(Load(c.raw, piece)), c.entries) << c.what << ", piece " << piece;
    }
  }
}

TEST(LoadList, ReadsLongTokensWhole) {
  // Too long for three chunks, so the token has to be put together from at least four.
  std::string token(3 * check::TextReader::kChunkSize + 7, '\x83');
  PictureList list = Load("x " + token + "\ny");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].str2, token);
  EXPECT_EQ(list[0].str3, "y");
}

TEST(LoadList, HasNoLimitOnEntries) {
  std::string raw;
  for (int i = 0; i < 1000; ++i) {
    raw += "n" + std::to_string(i) + " p" + std::to_string(i) + " e" + std::to_string(i) + "\n";
  }
  // Two tokens make no entry, so the count below stays at 1000.
  raw += "left over";
  PictureList list = Load(raw);
  ASSERT_EQ(list.size(), 1000u);
  // Entries 255 and 256 lie on either side of the point where a one-byte index would wrap.
  EXPECT_EQ(Flat({list[255], list[256], list[999]}),
            (Entries{"n255|p255|e255", "n256|p256|e256", "n999|p999|e999"}));
}

// The list as ListReader gives it from reads of at most `piece` bytes, each batch
// copied out before the next call.
PictureList ReadInBatches(const std::string& raw, std::size_t piece) {
  StringSource source(raw, piece);
  check::TextReader text(source);
  check::ListReader reader(text);
  check::ListReader::Batch tokens;
  PictureList list;
  // The count is in entries, not tokens: a count of 2 fills tokens 0 to 5, and entry 1 is tokens
  // 3, 4 and 5.
  while (const std::size_t count = reader.Next(tokens)) {
    EXPECT_LE(count, check::ListReader::kBatch);
    for (std::size_t k = 0; k < count; ++k) {
      list.push_back({std::string(tokens[3 * k]), std::string(tokens[3 * k + 1]),
                      std::string(tokens[3 * k + 2])});
    }
  }
  EXPECT_EQ(reader.Next(tokens), 0u) << "the end of the list stays its end";
  return list;
}

// Short texts of every kind of byte, cut into reads of every size up to the whole text:
// chunk boundaries fall at every place of every entry.
TEST(ListReader, GivesWhatLoadListGivesHoweverTheTextIsCut) {
  std::mt19937 random(20261221);
  // Ctrl-Z has to stay last: two rounds of three draw from the first ten bytes only, as a Ctrl-Z
  // ends the list and would leave the rest of the text untested.
  const char alphabet[] = {'a', 'b', '\x83', '\xff', '\0', ' ', '\t', '\n', '\r', '\v', '\x1a'};
  for (int round = 0; round < 300; ++round) {
    // Ctrl-Z (the last byte) in one text of three.
    const std::size_t letters = sizeof alphabet - (round % 3 == 0 ? 0 : 1);
    std::string raw(std::uniform_int_distribution<std::size_t>(0, 80)(random), 'a');
    for (char& c : raw) {
      c = alphabet[std::uniform_int_distribution<std::size_t>(0, letters - 1)(random)];
    }
    const PictureList want = Load(raw);
    // Going one past the size gives an empty text one pass too, with piece 1.
    for (std::size_t piece = 1; piece <= raw.size() + 1; ++piece) {
      ASSERT_EQ(Flat(ReadInBatches(raw, piece)), Flat(want))
          << "round " << round << ", piece " << piece;
    }
  }
}

// Texts of many chunks: batches that a chunk's end cuts after a complete entry, tokens
// longer than a chunk in each field, CR LF pairs split between chunks.
TEST(ListReader, GivesWhatLoadListGivesOverManyChunks) {
  std::mt19937 random(7);
  std::string raw;
  const std::size_t long_token = 2 * check::TextReader::kChunkSize + 5;
  for (int entry = 0; entry < 40000; ++entry) {
    for (int field = 0; field < 3; ++field) {
      // Entries 5000, 15000, 25000 and 35000 get a long first field, the entries right after them
      // a long second field, and the next ones a long third.
      const std::size_t length = entry % 10000 == 5000 + field
                                     ? long_token
                                     : std::uniform_int_distribution<std::size_t>(1, 12)(random);
      raw += std::string(length, static_cast<char>('a' + entry % 26));
      raw += field < 2 ? " " : "\r\n";
    }
  }
  raw += "dropped group";
  const PictureList want = Load(raw);
  // Without this count, two readers that both stopped early would still agree below.
  ASSERT_EQ(want.size(), 40000u);
  for (std::size_t piece : {std::size_t{1} << 20, std::size_t{4093}, std::size_t{65537}}) {
    EXPECT_EQ(Flat(ReadInBatches(raw, piece)), Flat(want)) << "piece " << piece;
  }
}

TEST(ReadToken, KeepsTheStringOnFailureAndFailsForever) {
  StringSource source("only  \n");
  check::TextReader text(source);
  std::string token = "old";
  EXPECT_TRUE(check::ReadToken(text, token));
  EXPECT_EQ(token, "only");
  // A new value tells a string left alone from one that was cleared or still holds the last token.
  token = "kept";
  EXPECT_FALSE(check::ReadToken(text, token));
  EXPECT_FALSE(check::ReadToken(text, token));
  EXPECT_EQ(token, "kept");
}

TEST(ReadEntry, IsIncompleteWhenTheTextEndsBeforeTheThirdToken) {
  StringSource source("a b");
  check::TextReader text(source);
  StringList entry;
  // The fields are filled as tokens arrive, so after a false return the entry may be partly set;
  // only the return value tells whether it is complete.
  EXPECT_FALSE(check::ReadEntry(text, entry));
  EXPECT_EQ(entry.str1, "a");
  EXPECT_EQ(entry.str2, "b");
  EXPECT_EQ(entry.str3, "");
}

}  // namespace
