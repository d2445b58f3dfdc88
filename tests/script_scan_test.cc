#include "check/script_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

using check::PictureList;
using testing_util::RecordingTerminal;
using testing_util::StringSource;

const std::string kDisplay(check::kDisplayMarker);
const std::string kErase(check::kEraseMarker);

std::vector<std::string> Lines(const std::string& raw, std::size_t piece = 1 << 20) {
  StringSource source(raw, piece);
  check::TextReader text(source);
  check::LineReader reader(text);
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.Next(line)) {
    lines.emplace_back(line);
  }
  return lines;
}

using Texts = std::vector<std::string>;

TEST(LineReader, SplitsAtLineFeeds) {
  struct {
    const char* what;
    std::string raw;
    Texts lines;
  } cases[] = {
      {"empty file", "", {}},
      {"a final LF adds no empty line", "a\nb\n", {"a", "b"}},
      {"a last line without LF is a line", "a\nb", {"a", "b"}},
      {"empty lines count", "\n\n", {"", ""}},
      {"CR LF as LF", "a\r\nb\r\n", {"a", "b"}},
      {"the text ends at a zero byte", std::string("ab\0cd\nx", 7), {"ab", "x"}},
      {"a line of zero bytes is an empty line", std::string("\0\0\nx", 4), {"", "x"}},
      {"a last line of one zero byte still counts", std::string("x\n\0", 3), {"x", ""}},
      {"Ctrl-Z ends the last line",
       "a\nbc\x1a"
       "d\ne\n",
       {"a", "bc"}},
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {1, 3, 1 << 20}) {
      EXPECT_EQ(Lines(c.raw, piece), c.lines) << c.what << ", piece " << piece;
    }
  }
}

TEST(LineReader, HasNoLengthLimit) {
  const std::size_t chunk = check::TextReader::kChunkSize;
  for (std::size_t length : {std::size_t{1023}, std::size_t{1024}, std::size_t{5000}, chunk - 1,
                             chunk, chunk + 1, 3 * chunk + 5}) {
    std::string line(length, 'x');
    line[0] = 'a';
    line[length - 1] = 'z';
    EXPECT_EQ(Lines(line + "\nnext\n"), (Texts{line, "next"})) << length;
    EXPECT_EQ(Lines("first\n" + line), (Texts{"first", line})) << length;
  }
}

TEST(LineReader, KeepsNothingAfterTheZeroByteOfALongLine) {
  const std::size_t chunk = check::TextReader::kChunkSize;
  std::string raw = "head" + std::string(4 * chunk, '\0') + "tail\nnext";
  EXPECT_EQ(Lines(raw), (Texts{"head", "next"}));
  EXPECT_EQ(Lines(std::string(2 * chunk, 'y') + '\0' + std::string(chunk, 'n')),
            (Texts{std::string(2 * chunk, 'y')}));
}

TEST(IsDisplayLine, NeedsTheDisplayMarkerAndNoEraseMarker) {
  EXPECT_TRUE(check::IsDisplayLine(kDisplay));
  EXPECT_TRUE(check::IsDisplayLine("@" + kDisplay + " a b c"));
  EXPECT_TRUE(check::IsDisplayLine("\x83\x83\x4c\x83\x83\x83\x89"));  // bytes, not characters
  EXPECT_FALSE(check::IsDisplayLine(""));
  EXPECT_FALSE(check::IsDisplayLine("\x83\x4c\x83\x83 \x83\x89"));
  EXPECT_FALSE(check::IsDisplayLine(kErase));
  EXPECT_FALSE(check::IsDisplayLine(kDisplay + " x " + kErase));
  EXPECT_FALSE(check::IsDisplayLine(kErase + " x " + kDisplay));
}

std::string Scan(const std::string& raw, const PictureList& list) {
  RecordingTerminal terminal;
  console::Console out(terminal);
  StringSource source(raw);
  check::TextReader text(source);
  check::ScanScript(text, list, out);
  return terminal.output;
}

TEST(ScanScript, ReportsUnmatchedDisplayLinesWithTheirNumbers) {
  PictureList list = {{"a", "b", "c"}};
  std::string raw = "talk\r\n" + kDisplay + " a b c\r\n" + kDisplay + " c b a\r\n" + kErase +
                    " z\r\n\r\n" + kDisplay + " a b";
  EXPECT_EQ(Scan(raw, list), "  3:" + kDisplay +
                                 " c b a\r\n"
                                 "  6:" +
                                 kDisplay + " a b\r\n");
}

TEST(ScanScript, EmptyListReportsEveryDisplayLine) {
  std::string raw = kDisplay + "\n" + kErase + "\nx\n" + kDisplay + " y\n";
  EXPECT_EQ(Scan(raw, {}), "  1:" + kDisplay + "\r\n  4:" + kDisplay + " y\r\n");
}

TEST(ScanScript, ReportsAFaultyLineAfterAVeryLongOne) {
  std::string long_line = kDisplay + std::string(5000 - kDisplay.size(), 'q');
  std::string raw = long_line + "\n" + kDisplay + " late\n";
  EXPECT_EQ(Scan(raw, {}), "  1:" + long_line + "\r\n  2:" + kDisplay + " late\r\n");
}

TEST(ScanScript, PrintsTheLineTextOnlyUpToItsZeroByte) {
  std::string raw = kDisplay + " ok" + std::string(1, '\0') + "hidden\n" + "x" +
                    std::string(1, '\0') + kDisplay + "\n" + kDisplay + " 3\n";
  EXPECT_EQ(Scan(raw, {}), "  1:" + kDisplay + " ok\r\n  3:" + kDisplay + " 3\r\n");
}

// The whole scan against a plain model of the rules: cut at Ctrl-Z, drop every CR, split
// at LF, cut each line at its zero byte, test the markers, try every entry.
std::string Model(std::string raw, const PictureList& list) {
  raw = raw.substr(0, raw.find('\x1a'));
  std::string text;
  for (char c : raw) {
    if (c != '\r') {
      text += c;
    }
  }
  std::string out;
  std::size_t number = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = std::min(text.find('\n', at), text.size());
    std::string line = text.substr(at, end - at);
    line = line.substr(0, line.find('\0'));
    at = end + 1;
    ++number;
    if (line.find(kErase) == std::string::npos && line.find(kDisplay) != std::string::npos &&
        !check::MatchesAnyEntry(line, list)) {
      out += "  " + std::to_string(number) + ":" + line + "\r\n";
    }
  }
  return out;
}

TEST(ScanScript, AgreesWithAPlainModelOnRandomScripts) {
  const PictureList list = {{"a", "b", "c"}, {"\x83\x4c", "a", "a"}, {"b", "b", "\x89"}};
  const std::string pieces[] = {kDisplay,
                                kDisplay,
                                kErase,
                                "\r\n",
                                "\n",
                                "\r",
                                "a",
                                "b",
                                "c",
                                "\x83",
                                "\x4c",
                                "\x89",
                                std::string(1, '\0'),
                                " "};
  std::mt19937 random(42);
  for (int round = 0; round < 300; ++round) {
    std::string raw;
    for (int i = std::uniform_int_distribution<int>(0, 120)(random); i > 0; --i) {
      raw += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(random)];
    }
    if (round % 10 == 0) {
      raw.insert(std::uniform_int_distribution<std::size_t>(0, raw.size())(random), "\x1a");
    }
    const std::string expected = Model(raw, list);
    for (check::CarriageReturns mode :
         {check::CarriageReturns::kDrop, check::CarriageReturns::kKeepBeforeLineFeed}) {
      // Small reads put chunk boundaries everywhere: inside markers, between CR and LF.
      for (std::size_t piece : {1, 2, 5, 64, 1 << 20}) {
        RecordingTerminal terminal;
        console::Console out(terminal);
        StringSource source(raw, piece);
        check::TextReader text(source, mode);
        check::ScanScript(text, list, out);
        ASSERT_EQ(terminal.output, expected) << "round " << round << ", piece " << piece;
      }
    }
  }
}

}  // namespace
