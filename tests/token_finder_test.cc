#include "check/engine/token_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace check {
namespace {

constexpr std::size_t npos = TokenFinder::npos;

FinderTuning Tuning(std::size_t max_states, std::size_t max_depth, std::size_t dense_cells) {
  FinderTuning tuning;
  tuning.max_states = max_states;
  tuning.max_depth = max_depth;
  tuning.dense_cells = dense_cells;
  return tuning;
}

FinderTuning PlainAbove(std::size_t max_scanned_line) {
  FinderTuning tuning;
  tuning.max_scanned_line = max_scanned_line;
  return tuning;
}

// Every way of finding a token: whole automaton with dense rows; one byte deep, so that
// every longer token is long; a few states; three bytes deep; no dense rows; dense
// rows for the shallowest depths only; plain searches for lines longer than 5 bytes.
const FinderTuning kTunings[] = {
    FinderTuning(),         Tuning(1, 64, 1 << 16),  Tuning(6, 64, 1 << 16),  Tuning(1 << 21, 3, 0),
    Tuning(1 << 21, 64, 0), Tuning(1 << 21, 64, 12), Tuning(1 << 21, 64, 40), PlainAbove(5),
};

// Every start of `token` in `line`, by plain search, in rising order.
std::vector<std::size_t> Starts(std::string_view line, std::string_view token) {
  std::vector<std::size_t> starts;
  for (std::size_t p = line.find(token); p != npos; p = line.find(token, p + 1)) {
    starts.push_back(p);
  }
  return starts;
}

// Compares every query about every token, at every position in rising, falling and
// repeated order, with a plain search of the line just scanned. Returns the first difference, or ""
// when there is none.
std::string Disagreement(TokenFinder& finder, const TokenTable& table, std::string_view line) {
  std::vector<int> listed(table.size(), 0);
  for (const std::uint32_t id : finder.candidates()) {
    ++listed.at(id);
  }
  for (std::uint32_t id = 0; id < table.size(); ++id) {
    const std::string_view token = table[id];
    const std::string where = "token '" + std::string(token) + "' in '" + std::string(line) + "'";
    const std::vector<std::size_t> starts = Starts(line, token);
    if (listed[id] > 1) {
      return where + ": listed twice among the candidates";
    }
    if (!starts.empty() && listed[id] == 0) {
      return where + ": occurs but is no candidate";
    }
    if (finder.First(id) != (starts.empty() ? npos : starts[0])) {
      return where + ": First " + std::to_string(finder.First(id));
    }
    // Positions rising, then falling with each asked twice: what the finder remembers
    // of one query must not answer another wrongly, whichever came first.
    std::vector<std::size_t> order;
    for (std::size_t p = 0; p <= line.size() + 1; ++p) {
      order.push_back(p);
    }
    for (std::size_t p = line.size() + 2; p-- > 0;) {
      order.insert(order.end(), {p, p});
    }
    for (const std::size_t p : order) {
      const auto next = std::upper_bound(starts.begin(), starts.end(), p);
      const std::size_t want = next == starts.end() ? npos : *next;
      if (finder.NextAfter(id, p) != want) {
        return where + ": NextAfter " + std::to_string(p);
      }
      if (finder.StartsAfter(id, p) != (want != npos)) {
        return where + ": StartsAfter " + std::to_string(p);
      }
    }
    if (finder.NextAfter(id, npos) != npos || finder.StartsAfter(id, npos)) {
      return where + ": something after npos";
    }
  }
  return "";
}

// Reads `line` in parts of `budget` steps, a byte costing one to three, and expands its
// groups. Returns "" when every part spent at most its budget and one byte's candidates
// (one per depth and one for a group) and read a byte when the budget allowed one.
std::string ScanInParts(TokenFinder& finder, std::string_view line, std::size_t budget,
                        std::size_t max_depth) {
  const std::size_t byte_steps = std::min<std::size_t>(budget, 1 + (budget - 1) % 3);
  finder.Start(line);
  while (!finder.done()) {
    const std::size_t unread = finder.unread();
    const std::size_t spent = finder.ScanOn(budget, byte_steps);
    if (spent > budget + max_depth + 1) {
      return "a part of " + std::to_string(budget) + " spent " + std::to_string(spent);
    }
    if (!finder.done() && finder.unread() == unread) {
      return "a part read nothing";
    }
  }
  for (std::size_t g = 0; g < finder.groups(); ++g) {
    finder.ExpandGroup(g);
  }
  return "";
}

// Scans the lines in turn with one finder, under every tuning, and each line again
// after all of them, so that nothing of one line leaks into the next.
void ExpectAgreement(const std::vector<std::string>& tokens,
                     const std::vector<std::string>& lines) {
  TokenTable table;
  for (const std::string& token : tokens) {
    table.Intern(token);
  }
  for (const FinderTuning& tuning : kTunings) {
    SCOPED_TRACE("max_states " + std::to_string(tuning.max_states) + ", max_depth " +
                 std::to_string(tuning.max_depth) + ", dense_cells " +
                 std::to_string(tuning.dense_cells) + ", max_scanned_line " +
                 std::to_string(tuning.max_scanned_line));
    TokenFinder finder(table, tuning);
    for (int round = 0; round < 2; ++round) {
      for (const std::string& line : lines) {
        finder.Scan(line);
        ASSERT_EQ(Disagreement(finder, table, line), "");
      }
    }
    // The same lines read in parts of a few steps each.
    for (std::size_t budget = 1; budget <= 5; budget += 2) {
      for (const std::string& line : lines) {
        ASSERT_EQ(ScanInParts(finder, line, budget, tuning.max_depth), "") << budget;
        ASSERT_EQ(Disagreement(finder, table, line), "") << "in parts of " << budget;
      }
    }
  }
}

struct Case {
  const char* what;
  std::vector<std::string> tokens;
  std::vector<std::string> lines;
};

TEST(TokenFinderTest, AgreesWithFindOnEveryTokenAndPosition) {
  const std::string zero("\0", 1);
  const Case cases[] = {
      {"nested, self-overlapping", {"a", "aa", "aaa", "b"}, {"aaaa", "a", "", "baab", "aba"}},
      {"suffixes of each other", {"cde", "de", "e", "bcde"}, {"abcdeabcde", "ede", "xcd"}},
      {"shared prefixes", {"abc", "abd", "ab", "abcde", "x"}, {"abdabcabcdeab", "abab", "xabx"}},
      // "\x82\xA0" then "\xA0\x82": the second token starts on a trail byte.
      {"inside double-byte characters",
       {"\x82\xA0", "\xA0\x82", "\x83\x41", "\x41"},
       {"\x82\xA0\x82\xA0", "\x83\x41\x82\xA0", "A"}},
      {"empty token", {"", "a", "ba"}, {"", "a", "aba"}},
      {"empty line", {"a", "abc"}, {"", "abc", ""}},
      {"zero and 0xFF bytes",
       {zero, "\xFF", zero + "\xFF", "\xFF\xFF" + zero},
       {zero + "\xFF\xFF" + zero + zero, "\xFF", zero}},
      {"long tokens that share their first bytes",
       {"abcdefgh", "abcdefxy", "abcdefghij", "bcdefghijk", "c"},
       {"abcdefghijk", "zabcdefxyabcdefghabcdefghij", "abcdef"}},
      {"a long token whose first bytes occur without it",
       {"abcdefg", "abcxyz", "b"},
       {"abcabcdabcdefabcdefg", "abcxy", "bbb"}},
      {"a token that is the line", {"the whole line", "line"}, {"the whole line"}},
      {"no token occurs", {"x", "yz"}, {"abc", "zy"}},
      {"no tokens but the empty one", {""}, {"abc", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectAgreement(c.tokens, c.lines);
  }
}

TEST(TokenFinderTest, AgreesWithFindOnRandomListsAndLines) {
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    std::mt19937 random(seed);
    const unsigned letters = 2 + seed % 3;
    auto text = [&](std::size_t most) {
      std::string s(random() % (most + 1), 'a');
      for (char& c : s) {
        c = static_cast<char>('a' + random() % letters);
      }
      return s;
    };
    std::vector<std::string> tokens;
    for (unsigned i = random() % 30; i != 0; --i) {
      tokens.push_back(text(1 + seed % 9));
    }
    std::vector<std::string> lines;
    for (int i = 0; i < 4; ++i) {
      lines.push_back(text(40));
    }
    SCOPED_TRACE("seed " + std::to_string(seed));
    ExpectAgreement(tokens, lines);
  }
}

// Tokens that share long prefixes: chains of states with one child each, which the
// build walks down without reading the tokens again, broken where a token ends, where
// the tokens branch, and by a token that leaves the prefix late; some go on past the
// deepest level.
// With searches limited, a query stops and answers kPending; asked again it goes on, and
// ends with the answer of a plain search. No ask spends more than its allowance and one
// block of sixteen starts with the comparisons there.
TEST(TokenFinderTest, GoesOnWithAStoppedSearchWhenAskedAgain) {
  TokenTable table;
  const std::vector<std::string> tokens = {std::string(80, 'a') + "b", std::string(70, 'a'), "ab",
                                           "a", std::string(90, 'a') + "ba"};
  for (const std::string& token : tokens) {
    table.Intern(token);
  }
  // A line where the tokens' first bytes stand everywhere, and one of long stretches
  // without them, which the searches pass over at a skip.
  const std::string dense = std::string(600, 'a') + "b" + std::string(300, 'a') + "ba";
  const std::string sparse =
      std::string(40000, 'x') + "ab" + std::string(30000, 'y') + "ba" + std::string(500, 'z');
  for (const std::string& line : {dense, sparse}) {
    for (const FinderTuning& tuning : kTunings) {
      TokenFinder finder(table, tuning);
      finder.Scan(line);
      for (const std::size_t allowance : {1, 7, 40}) {
        for (std::uint32_t id = 0; id < table.size(); ++id) {
          const std::vector<std::size_t> starts = Starts(line, table[id]);
          const std::size_t most = allowance + 16 * (2 + table[id].size() / 16) + 1;
          for (const std::size_t p :
               {std::size_t{0}, std::size_t{100}, std::size_t{650}, std::size_t{40001}}) {
            std::size_t answer = TokenFinder::kPending;
            for (int asks = 0; answer == TokenFinder::kPending; ++asks) {
              ASSERT_LT(asks, 10000) << "no end";
              const std::size_t before = finder.search_work();
              finder.AllowSearch(allowance);
              answer = finder.NextAfter(id, p);
              ASSERT_LE(finder.search_work() - before, most) << id << " after " << p;
            }
            const auto next = std::upper_bound(starts.begin(), starts.end(), p);
            EXPECT_EQ(answer, next == starts.end() ? npos : *next) << id << " after " << p;
          }
          std::size_t first = TokenFinder::kPending;
          while (first == TokenFinder::kPending) {
            finder.AllowSearch(allowance);
            first = finder.First(id);
          }
          EXPECT_EQ(first, starts.empty() ? npos : starts[0]) << id;
        }
      }
    }
  }
}

TEST(TokenFinderTest, AgreesWithFindOnTokensSharingLongPrefixes) {
  std::mt19937 random(5);
  std::string prefix(70, 'a');
  for (char& c : prefix) {
    c = static_cast<char>('a' + random() % 3);
  }
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    random.seed(seed);
    std::vector<std::string> tokens;
    for (unsigned i = 0; i < 4 + seed % 5; ++i) {
      std::string token = prefix.substr(0, random() % 71);
      for (unsigned tail = random() % 3; tail != 0; --tail) {
        token += static_cast<char>('a' + random() % 3);
      }
      if (random() % 4 == 0 && !token.empty()) {
        token[random() % token.size()] = 'z';  // leaves the prefix anywhere, late too
      }
      tokens.push_back(token);
    }
    std::vector<std::string> lines = {prefix, prefix + prefix, prefix.substr(0, 40)};
    for (std::size_t i = 0; i < 3 && i < tokens.size(); ++i) {
      lines.push_back("x" + tokens[i] + tokens[tokens.size() - 1 - i]);
    }
    SCOPED_TRACE("seed " + std::to_string(seed));
    ExpectAgreement(tokens, lines);
  }
}

// Many distinct tokens give the automaton deep levels, dense and sparse, and groups
// of many long tokens; the scan fills its candidates without growing them.
TEST(TokenFinderTest, AgreesWithFindOnManyTokens) {
  std::mt19937 random(7);
  TokenTable table;
  std::string line;
  for (int i = 0; i < 3000; ++i) {
    std::string token = std::to_string(random() % 100000);
    table.Intern(token);
    if (i % 25 == 0) {
      line += token + " ";
    }
  }
  line += "0123456789";
  for (const FinderTuning& tuning : {FinderTuning(), Tuning(500, 64, 1000)}) {
    TokenFinder finder(table, tuning);
    finder.Scan("");
    const std::uint32_t* const storage = finder.candidates().data();
    finder.Scan(line);
    ASSERT_EQ(Disagreement(finder, table, line), "");
    EXPECT_EQ(finder.candidates().data(), storage) << "the scan grew its candidates";
  }
}

// Lists of the shapes the finder meets, made up as a script's list would hold them.
struct ListShape {
  const char* name;
  std::vector<std::string> tokens;
};

std::string RandomToken(std::mt19937& random, std::size_t size, std::string_view letters) {
  std::string token;
  for (std::size_t i = 0; i < size; ++i) {
    token += letters[random() % letters.size()];
  }
  return token;
}

constexpr std::string_view kSixteen = "ABCDEFGHIJKLMNOP";
constexpr std::string_view kAlphanumeric =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// `count` distinct tokens of `size` random letters.
std::vector<std::string> RandomTokens(std::uint32_t seed, std::size_t count, std::size_t size,
                                      std::string_view letters) {
  std::mt19937 random(seed);
  std::vector<std::string> tokens;
  TokenTable seen;
  while (tokens.size() < count) {
    std::string token = RandomToken(random, size, letters);
    if (seen.Intern(token) == tokens.size()) {
      tokens.push_back(std::move(token));
    }
  }
  return tokens;
}

// A picture name as Japanese lists write them: a name of two to four double-byte
// characters (kanji, hiragana or katakana) and a pose or expression after it, some
// with a number.
std::vector<std::string> PictureTokens(std::size_t count) {
  std::mt19937 random(3);
  auto character = [&random](std::string& out) {
    switch (random() % 3) {
      case 0:
        out += '\x82';
        out += static_cast<char>(0x9F + random() % 0x53);
        break;
      case 1:
        out += '\x83';
        out += static_cast<char>(0x40 + random() % 0x3F);
        break;
      default:
        out += static_cast<char>(0x89 + random() % 15);
        out += static_cast<char>(0x40 + random() % 0x3F);
    }
  };
  std::vector<std::string> names(300);
  for (std::string& name : names) {
    for (std::size_t n = 2 + random() % 3; n > 0; --n) {
      character(name);
    }
  }
  std::vector<std::string> tokens;
  TokenTable seen;
  while (tokens.size() < count) {
    std::string token = names[random() % names.size()];
    for (std::size_t n = 1 + random() % 3; n > 0; --n) {
      character(token);
    }
    if (random() % 4 == 0) {
      token += std::to_string(random() % 20);
    }
    if (seen.Intern(token) == tokens.size()) {
      tokens.push_back(std::move(token));
    }
  }
  return tokens;
}

// Numbered tokens: a first byte and six digits, as first_tokens numbers them.
std::vector<std::string> NumberedTokens(std::size_t count) {
  std::vector<std::string> tokens;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string number = std::to_string(1000000 + i / 90).substr(1);
    tokens.push_back(std::string(1, static_cast<char>(0x24 + i % 90)) + number);
  }
  return tokens;
}

// The finder over real lists, numbered tokens and short random ones, and over small
// lists of long tokens, settles every token by its scan alone: on a line that holds a
// sample of them, asking where each of the list's tokens starts needs no search of the
// line. So no such list loses depth to the finder's memory.
TEST(TokenFinderTest, SettlesTheTokensOfRealAndSmallListsByItsScan) {
  const ListShape shapes[] = {
      {"picture names, 120,000", PictureTokens(120000)},
      {"picture names, 250,000", PictureTokens(250000)},
      {"numbered, 160,000", NumberedTokens(160000)},
      {"random 7 of 16 letters, 100,000", RandomTokens(41, 100000, 7, kSixteen)},
      {"random 10 of 16 letters, 200,000", RandomTokens(43, 200000, 10, kSixteen)},
      {"random 64 of 62 letters, 3,000", RandomTokens(47, 3000, 64, kAlphanumeric)},
      {"random 24 of 62 letters, 8,000", RandomTokens(53, 8000, 24, kAlphanumeric)},
  };
  for (const ListShape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    TokenTable table;
    std::string line;
    for (std::size_t i = 0; i < shape.tokens.size(); ++i) {
      table.Intern(shape.tokens[i]);
      if (i % 97 == 0) {
        line += shape.tokens[i] + " ";
      }
    }
    table.Compact();
    TokenFinder finder(table);
    finder.Scan(line);
    std::size_t found = 0;
    for (std::uint32_t id = 0; id < table.size(); ++id) {
      found += finder.First(id) != npos;
    }
    EXPECT_GE(found, shape.tokens.size() / 97);
    EXPECT_EQ(finder.search_work(), 0u);
  }
}

// The finder's memory follows the list's whatever its tokens share: random long tokens,
// which share nothing past their first bytes, take at most 8 bytes per byte of the
// tokens and 128 per token, plus 3 MiB, as short ones do.
TEST(TokenFinderTest, HoldsMemoryInProportionToItsList) {
  const ListShape shapes[] = {
      {"random 64 of 62 letters, 36,000", RandomTokens(71, 36000, 64, kAlphanumeric)},
      {"random 64 of 62 letters, 20,000", RandomTokens(73, 20000, 64, kAlphanumeric)},
      {"random 24 of 62 letters, 80,000", RandomTokens(79, 80000, 24, kAlphanumeric)},
      {"random 12 of 62 letters, 150,000", RandomTokens(83, 150000, 12, kAlphanumeric)},
      {"random 7 of 62 letters, 300,000", RandomTokens(89, 300000, 7, kAlphanumeric)},
      {"picture names, 400,000", PictureTokens(400000)},
      {"numbered, 160,000", NumberedTokens(160000)},
  };
  for (const ListShape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    TokenTable table;
    for (const std::string& token : shape.tokens) {
      table.Intern(token);
    }
    table.Compact();
    const TokenFinder finder(table);
    EXPECT_LE(finder.memory_bytes(),
              8 * table.byte_count() + 128 * std::size_t{table.size()} + (std::size_t{3} << 20));
  }
}

// The stamps that tell this line's findings from older ones are line counts: when the
// count comes round (after 2^32 lines, or as tuned here after two or three), old
// findings, remembered searches and first starts of long tokens must not read as new.
// Lines that hold a token on both sides of a position meet at one count with others
// that hold it elsewhere.
TEST(TokenFinderTest, KeepsLinesApartWhenItsLineCountComesRound) {
  TokenTable table;
  for (const char* token : {"ab", "b", "abcdefgh", "x", "q", "zz", "abcdefxy"}) {
    table.Intern(token);
  }
  const std::string lines[] = {
      "abcdefgh",         "x", "b",         "zzz",    "abab", "x", "abxab", "x",
      "abcdefxyabcdefgh", "x", "xabcdefgh", "abxxab", "zzxzz"};
  std::vector<FinderTuning> tunings;
  for (const FinderTuning& shape : {FinderTuning(), Tuning(2, 64, 0)}) {
    FinderTuning near_wrap = shape;
    near_wrap.first_epoch = 0xFFFFFFFDu;
    tunings.push_back(near_wrap);
    for (const std::uint32_t last : {2u, 3u}) {
      FinderTuning short_count = shape;
      short_count.last_epoch = last;
      tunings.push_back(short_count);
    }
  }
  for (const FinderTuning& tuning : tunings) {
    TokenFinder finder(table, tuning);
    for (int round = 0; round < 3; ++round) {
      for (const std::string& line : lines) {
        finder.Scan(line);
        ASSERT_EQ(Disagreement(finder, table, line), "")
            << "line '" << line << "', last count " << tuning.last_epoch;
      }
    }
  }
}

// FindToken gives find's answer from every start, on texts of the sizes around its
// blocks; and its steps stay about one per sixteen bytes where the text is made of the
// token's first byte, or of its first and last ones, which a search that stops at
// every first byte would pay for dearly.
TEST(FindToken, AgreesWithFindAndCountsItsSteps) {
  const std::string tokens[] = {"",
                                "q",
                                "qq",
                                "q0",
                                "qrq",
                                "q000",
                                "qqqqqqqqqqqqqqqqr",
                                std::string(40, 'q') + "0" + std::string(40, 'q')};
  for (std::size_t size : {0, 1, 15, 16, 17, 31, 33, 100}) {
    for (const std::string& filler : {std::string("q"), std::string("qr0")}) {
      std::string text;
      while (text.size() < size) {
        text += filler;
      }
      text.resize(size);
      for (const std::string& token : tokens) {
        for (const std::string& line : {text, text + token, token + text, text + token + text}) {
          for (std::size_t from = 0; from <= line.size() + 1; ++from) {
            std::size_t work = 0;
            ASSERT_EQ(FindToken(line, token, from, work), std::string_view(line).find(token, from))
                << "'" << token << "' in '" << line << "' from " << from;
          }
        }
      }
    }
  }
  const std::string run(1 << 16, 'q');
  for (const std::string& token : {std::string("q0"), std::string("q000")}) {
    std::size_t work = 0;
    EXPECT_EQ(FindToken(run, token, 0, work), std::string::npos);
    EXPECT_LE(work, run.size() / 16 + 2) << token;
  }
  // Where first and last bytes stand everywhere, each start costs a step and the
  // blocks it compares.
  for (const std::string& token : {std::string("q0q"), tokens[7]}) {
    std::size_t work = 0;
    EXPECT_EQ(FindToken(run, token, 0, work), std::string::npos);
    EXPECT_GE(work, run.size() - token.size());
    EXPECT_LE(work, (2 + token.size() / 16) * run.size()) << token;
  }
}

}  // namespace
}  // namespace check
