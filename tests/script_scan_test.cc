#include "check/script_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "console/messages.h"
#include "scan_util.h"
#include "test_util.h"

namespace {

using check::PictureList;
using testing_util::RecordingTerminal;
using testing_util::StringSource;

const std::string kDisplay(check::kDisplayMarker);
const std::string kErase(check::kEraseMarker);

std::vector<std::string> Lines(const std::string& raw, std::size_t piece = 1 << 20,
                               std::size_t gather_limit = check::LineReader::kNoLimit) {
  StringSource source(raw, piece);
  check::TextReader text(source);
  check::LineReader reader(text, gather_limit);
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

// A line gathered across chunks that would pass the reader's memory ends the text there,
// as a read fault would: nothing from that line on, and no memory kept for it.
TEST(LineReader, EndsAtALineThatDoesNotFitInMemory) {
  const std::string raw = "first\n" + std::string(100, 'x') + "\nlater\n";
  for (std::size_t piece : {1, 8, 64}) {
    EXPECT_EQ(Lines(raw, piece, 99), (Texts{"first"})) << piece;
    EXPECT_EQ(Lines(raw, piece, 100), (Texts{"first", std::string(100, 'x'), "later"})) << piece;
  }
  // Only the text up to the zero byte is gathered, so that is what must fit.
  const std::string zero = "first\nab" + std::string(1, '\0') + std::string(300, 'x') + "\nz";
  EXPECT_EQ(Lines(zero, 8, 4), (Texts{"first", "ab", "z"}));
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

std::string Scan(const std::string& raw, const PictureList& list, std::size_t piece = 1 << 20,
                 std::size_t gather_limit = check::LineReader::kNoLimit,
                 std::optional<int> good_reads = std::nullopt) {
  RecordingTerminal terminal;
  console::Console out(terminal);
  StringSource source(raw, piece, good_reads);
  check::TextReader text(source);
  testing_util::ScanWithList(text, list, out, gather_limit);
  return terminal.output;
}

const std::string kIncomplete = std::string(console::kFileIncomplete) + "\r\n";

TEST(ScanScript, SaysSoAtALineThatDoesNotFitInMemory) {
  std::string raw = kDisplay + " 1\n" + kDisplay + std::string(200, 'q') + "\n" + kDisplay + " 3\n";
  EXPECT_EQ(Scan(raw, {}, 16, 100), "  1:" + kDisplay + " 1\r\n" + kIncomplete);
  EXPECT_EQ(Scan(raw, {}, 16, 300), "  1:" + kDisplay + " 1\r\n  2:" + kDisplay +
                                        std::string(200, 'q') + "\r\n  3:" + kDisplay + " 3\r\n");
}

// A read that fails ends the scan there: the lines read before are checked as ever (the
// last of them may be cut short), then one line says that the file was not read whole.
TEST(ScanScript, SaysSoWhenAReadFails) {
  const std::string line = kDisplay + " x\n";  // 9 bytes, always reported
  const std::string raw = line + line + line + line;
  auto reports = [&line](int count) {
    std::string out;
    for (int i = 1; i <= count; ++i) {
      out += "  " + std::to_string(i) + ":" + line.substr(0, line.size() - 1) + "\r\n";
    }
    return out;
  };
  struct {
    const char* what;
    std::string raw;
    std::size_t piece;
    int good_reads;
    std::string output;
  } cases[] = {
      {"the first read fails", raw, 1 << 20, 0, kIncomplete},
      {"after whole lines", raw, 18, 1, reports(2) + kIncomplete},
      {"within a line: the part read is its last line", raw, 15, 1,
       reports(1) + "  2:" + kDisplay + "\r\n" + kIncomplete},
      {"after the last byte, before the end", raw, 1 << 20, 1, reports(4) + kIncomplete},
      {"a Ctrl-Z ends the text before the fault", line + "\x1a" + line, 1 << 20, 1, reports(1)},
      // Without a display line, the file is read on past its Ctrl-Z, and the fault is met.
      {"a fault past the Ctrl-Z of a file without display lines", "x\n\x1ay", 1 << 20, 1,
       kIncomplete},
      {"a fault past the Ctrl-Z, a few reads on", "x\n\x1a" + std::string(40, 'y'), 8, 3,
       kIncomplete},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Scan(c.raw, {}, c.piece, check::LineReader::kNoLimit, c.good_reads), c.output)
        << c.what;
  }
  // A script saved as UTF-8 whose reading fails: both lines, the encoding's first.
  EXPECT_EQ(Scan(std::string(check::kUtf8DisplayMarker) + "\n", {}, 1 << 20,
                 check::LineReader::kNoLimit, 1),
            std::string(console::kSavedAsUtf8) + "\r\n" + kIncomplete);
}

const std::string kUtf8(check::kUtf8DisplayMarker);
const std::string kUtf16Le(check::kUtf16LeDisplayMarker);
const std::string kUtf16Be(check::kUtf16BeDisplayMarker);
const std::string kUtf8Note = std::string(console::kSavedAsUtf8) + "\r\n";
const std::string kUtf16Note = std::string(console::kSavedAsUtf16) + "\r\n";

// The whole scan against a plain model of the rules: cut at Ctrl-Z, drop every CR, split
// at LF, cut each line at its zero byte, test the markers, try every entry. When no line
// text holds the display marker, the whole file, past a Ctrl-Z too, with every CR
// dropped, is searched for its foreign forms.
std::string Model(const std::string& raw, const PictureList& list) {
  const std::string text = testing_util::ReadAsText(raw);
  std::string out;
  std::size_t number = 0;
  bool marked = false;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = std::min(text.find('\n', at), text.size());
    std::string line = text.substr(at, end - at);
    line = line.substr(0, line.find('\0'));
    at = end + 1;
    ++number;
    marked = marked || line.find(kDisplay) != std::string::npos;
    if (line.find(kErase) == std::string::npos && line.find(kDisplay) != std::string::npos &&
        !check::MatchesAnyEntry(line, list)) {
      out += "  " + std::to_string(number) + ":" + line + "\r\n";
    }
  }
  if (marked) {
    return out;
  }
  std::string file;
  std::copy_if(raw.begin(), raw.end(), std::back_inserter(file), [](char c) { return c != '\r'; });
  if (file.find(kUtf8) != std::string::npos) {
    return out + kUtf8Note;
  }
  if (file.find(kUtf16Le) != std::string::npos || file.find(kUtf16Be) != std::string::npos) {
    return out + kUtf16Note;
  }
  return out;
}

// The report of hand-made scripts, each also checked against the plain model, in
// reads of every size.
TEST(ScanScript, ReportsTheUnmatchedDisplayLinesAndTheNoteOnTheEncoding) {
  const std::size_t chunk = check::TextReader::kChunkSize;
  const std::string zero(1, '\0');
  const PictureList abc = {{"a", "b", "c"}};
  const std::string long_line = kDisplay + std::string(5000 - kDisplay.size(), 'q');
  struct {
    const char* what;
    PictureList list;
    std::string raw;
    std::string output;
  } cases[] = {
      // Report lines.
      {"unmatched display lines with their numbers", abc,
       "talk\r\n" + kDisplay + " a b c\r\n" + kDisplay + " c b a\r\n" + kErase + " z\r\n\r\n" +
           kDisplay + " a b",
       "  3:" + kDisplay + " c b a\r\n  6:" + kDisplay + " a b\r\n"},
      {"an empty list reports every display line",
       {},
       kDisplay + "\n" + kErase + "\nx\n" + kDisplay + " y\n",
       "  1:" + kDisplay + "\r\n  4:" + kDisplay + " y\r\n"},
      {"a faulty line after a very long one",
       {},
       long_line + "\n" + kDisplay + " late\n",
       "  1:" + long_line + "\r\n  2:" + kDisplay + " late\r\n"},
      {"long registered lines pass, one of them longer than a chunk", abc,
       kDisplay + " a " + std::string(5000, 'q') + " b c\n" + kDisplay + " a " +
           std::string(chunk, 'r') + " b c\n" + kDisplay + " c b a\n",
       "  3:" + kDisplay + " c b a\r\n"},
      {"the line text only up to its zero byte",
       {},
       kDisplay + " ok" + zero + "hidden\nx" + zero + kDisplay + "\n" + kDisplay + " 3\n",
       "  1:" + kDisplay + " ok\r\n  3:" + kDisplay + " 3\r\n"},
      // The note for a script that holds the marker only in another encoding.
      {"UTF-8", abc, kUtf8 + " a\r\n", kUtf8Note},
      {"UTF-16 LE: the CR of CR LF dropped shifts the bytes by one", abc,
       "\xFF\xFE" + kUtf16Le + " \0\r\0\n\0" + kUtf16Le + "\r\0\n\0", kUtf16Note},
      {"UTF-16 BE", abc, "\xFE\xFF" + kUtf16Be + "\0\r\0\n", kUtf16Note},
      {"UTF-8 wins over UTF-16", abc, kUtf16Le + "\n" + kUtf8 + "\n" + kUtf16Be, kUtf8Note},
      {"a Shift-JIS display line decides", abc, kUtf8 + "\n" + kDisplay + " a b c\n", ""},
      {"a Shift-JIS erase line decides", abc, kUtf16Le + "\n" + kErase + "\n", ""},
      {"a Shift-JIS marker after a zero byte does not", abc, "x" + zero + kDisplay + "\n" + kUtf8,
       kUtf8Note},
      {"a form after a zero byte counts", abc, "x" + zero + kUtf8 + "\n", kUtf8Note},
      // A Ctrl-Z ends the lines, not the search: in UTF-16, ： is 1A FF and 会 1A 4F.
      {"a form after Ctrl-Z counts", abc, "x\x1a" + kUtf8, kUtf8Note},
      {"UTF-16 LE with ： before the first display line", abc,
       std::string("\xFF\xFE\x1a\xFF\r\0\n\0", 8) + kUtf16Le + std::string("\r\0\n\0", 4),
       kUtf16Note},
      {"a form after Ctrl-Z and a CR inside it", abc,
       "\x1a\r\x1a" + kUtf16Be.substr(0, 3) + "\r" + kUtf16Be.substr(3), kUtf16Note},
      {"a form after Ctrl-Z a chunk and more away", abc,
       "x\n\x1a" + std::string(chunk + 100, '\x1a') + zero + kUtf8, kUtf8Note},
      {"a form across the Ctrl-Z is none", abc, kUtf8.substr(0, 4) + "\x1a" + kUtf8.substr(4), ""},
      {"a display line before the Ctrl-Z decides", abc,
       kDisplay + " a b c\r\n\x1a" + kUtf16Le + std::string("\r\0\n\0", 4), ""},
      {"an unmatched display line before the Ctrl-Z: reported, no note", abc,
       kDisplay + " c\n\x1a" + kUtf8, "  1:" + kDisplay + " c\r\n"},
      {"the Shift-JIS marker after the Ctrl-Z is no line", abc, "x\x1a" + kDisplay + "\n" + kUtf8,
       kUtf8Note},
      {"binary bytes after the Ctrl-Z of a file without display lines", abc,
       "x\r\n\x1a" + std::string("\0\xE3\x82\xAD\x30\xE9\xFF\x1a\r\n\x83\x4C", 12), ""},
      {"a CR inside a form is dropped", abc, kUtf8.substr(0, 5) + "\r" + kUtf8.substr(5),
       kUtf8Note},
      {"an LF inside a form breaks it", abc, kUtf8.substr(0, 5) + "\n" + kUtf8.substr(5), ""},
      {"a form across the edge of two chunks", abc,
       std::string(chunk - 20, 'x') + "\n" + std::string(15, 'y') + kUtf8 + "\n", kUtf8Note},
      {"a form in a line longer than a chunk, after its zero byte", abc,
       std::string(chunk, 'x') + zero + std::string(2 * chunk, 'y') + kUtf16Be + "\nz\n",
       kUtf16Note},
      {"a Shift-JIS display line after a long one still decides", abc,
       std::string(2 * chunk, 'x') + kUtf8 + "\n" + kDisplay + " a b c\n", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Model(c.raw, c.list), c.output) << c.what;
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
      EXPECT_EQ(Scan(c.raw, c.list, piece), c.output) << c.what << ", piece " << piece;
    }
  }
}

TEST(ScanScript, AgreesWithAPlainModelOnRandomScripts) {
  const PictureList list = {{"a", "b", "c"}, {"\x83\x4c", "a", "a"}, {"b", "b", "\x89"}};
  const std::string pieces[] = {kDisplay, kDisplay, kErase, "\r\n", "\n", "\r", "a", "b", "c",
                                "\x83", "\x4c", "\x89", std::string(1, '\0'), " ",
                                // Halves of the foreign forms of the marker: whole ones
                                // now and then, also with a CR, LF or zero byte between.
                                kUtf8.substr(0, 4), kUtf8.substr(4), kUtf16Le.substr(0, 3),
                                kUtf16Le.substr(3), kUtf16Be.substr(0, 2), kUtf16Be.substr(2)};
  std::mt19937 random(42);
  int notes = 0;
  for (int round = 0; round < 300; ++round) {
    // Every third script without the first three pieces, which hold the Shift-JIS
    // marker whole: there the foreign forms decide.
    const std::size_t first = round % 3 == 0 ? 3 : 0;
    std::string raw;
    for (int i = std::uniform_int_distribution<int>(0, 120)(random); i > 0; --i) {
      raw +=
          pieces[std::uniform_int_distribution<std::size_t>(first, std::size(pieces) - 1)(random)];
    }
    if (round % 10 == 0) {
      raw.insert(std::uniform_int_distribution<std::size_t>(0, raw.size())(random), "\x1a");
    }
    const std::string expected = Model(raw, list);
    notes += static_cast<int>(expected.find("UTF-") != std::string::npos);
    // Small reads put chunk boundaries everywhere: inside markers, between CR and LF;
    // large ones let whole lines pass through the searches of sixteen bytes at a time.
    for (std::size_t piece : {1, 2, 5, 17, 64, 1 << 20}) {
      ASSERT_EQ(Scan(raw, list, piece), expected) << "round " << round << ", piece " << piece;
    }
  }
  EXPECT_GT(notes, 30);
}

}  // namespace
