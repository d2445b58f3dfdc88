#include "console/console.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "console/messages.h"
#include "test_util.h"

namespace {

using testing_util::RecordingTerminal;

// Each piece is on the terminal when its call returns: nothing waits for the line's end.
TEST(Console, EachPieceReachesTheTerminalBeforeItsCallReturns) {
  RecordingTerminal terminal;
  console::Console out(terminal);
  out.WriteText("  ");
  EXPECT_EQ(terminal.output, "  ");
  out.WriteNumber(12);
  EXPECT_EQ(terminal.output, "  12");
  out.WriteText(":");
  // The second byte, 0x5C, is also the ASCII backslash; it must arrive unchanged, not be taken for
  // an escape.
  out.WriteText("T\x83\x5C");
  EXPECT_EQ(terminal.output, "  12:T\x83\x5C");
  out.EndLine();
  EXPECT_EQ(terminal.output, "  12:T\x83\x5C\r\n");
}

TEST(Console, AReportLineIsItsPiecesInOneWrite) {
  const std::string long_text(5000, '\x83');
  // A short text goes in one write; a long one, or one with a line feed to turn into
  // CR LF, only needs the same bytes.
  struct {
    std::int64_t number;
    std::string text;
    bool one_write;
  } cases[] = {
      {12, "T\x83\x5C", true}, {5000000000LL, "", true}, {7, std::string(4096, 'x'), true},
      {7, long_text, false},   {3, "a\nb", false},
  };
  for (const auto& c : cases) {
    // The expected bytes come from the piecewise calls on a second terminal, so this pins the two
    // paths to each other.
    RecordingTerminal pieces;
    console::Console by_piece(pieces);
    by_piece.WriteText(console::kIndent);
    by_piece.WriteNumber(c.number);
    by_piece.WriteText(console::kNumberSeparator);
    by_piece.WriteText(c.text);
    by_piece.EndLine();
    RecordingTerminal report;
    console::Console out(report);
    out.WriteReport(c.number, c.text);
    EXPECT_EQ(report.output, pieces.output) << c.number;
    if (c.one_write) {
      EXPECT_EQ(report.pieces.size(), 1u) << c.number;
    }
  }
  RecordingTerminal refusing;
  // With no write accepted, the first report makes one refused attempt and the second makes none,
  // so the count stays at 1.
  refusing.accept_writes = 0;
  console::Console out(refusing);
  out.WriteReport(1, "x");
  out.WriteReport(2, "y");
  EXPECT_TRUE(out.failed());
  EXPECT_EQ(refusing.writes, 1);
}

TEST(Console, TurnsEveryLineFeedIntoCrLf) {
  RecordingTerminal terminal;
  console::Console out(terminal);
  // A carriage return already there is not merged: "\r\n" comes out as "\r\r\n".
  out.WriteText("a\nb\r\n\n");
  EXPECT_EQ(terminal.output, "a\r\nb\r\r\n\r\n");
}

TEST(Console, WritesNumbersPlain) {
  struct {
    std::int64_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {1, "1"},
      {12345, "12345"},
      {-7, "-7"},
      {2147483647, "2147483647"},
      {2147483648LL, "2147483648"},  // past 32 bits: no wrap
      {5000000000LL, "5000000000"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const auto& c : cases) {
    RecordingTerminal terminal;
    console::Console out(terminal);
    out.WriteNumber(c.value);
    EXPECT_EQ(terminal.output, c.text);
  }
}

TEST(Console, FirstRefusedWriteSilencesTheRest) {
  RecordingTerminal terminal;
  // "one" and its line end use up both accepted writes; "two" is the third, refused but still
  // counted.
  terminal.accept_writes = 2;
  console::Console out(terminal);
  out.WriteText("one");
  out.EndLine();
  EXPECT_FALSE(out.failed());
  out.WriteText("two");  // refused
  EXPECT_TRUE(out.failed());
  out.WriteText("three");
  out.WriteNumber(3);
  out.EndLine();
  out.WaitForKey();
  EXPECT_EQ(terminal.output, "one\r\n");
  EXPECT_EQ(terminal.writes, 3);  // nothing more was even tried
  EXPECT_EQ(terminal.waits, 1);   // the wait still happens
}

// Batched output: the same bytes in order, few writes, all of them before the wait, and
// a refused batch silences the rest as a refused piece does.
TEST(BatchingTerminal, SameBytesInFewWritesAllBeforeTheWait) {
  RecordingTerminal terminal;
  std::string expected;
  {
    console::BatchingTerminal batched(terminal);
    console::Console out(batched);
    for (int i = 0; i < 20000; ++i) {
      out.WriteReport(i, "line");
      expected += "  " + std::to_string(i) + ":line\r\n";
    }
    const std::string huge(3 * console::BatchingTerminal::kBatch, 'h');
    out.WriteText(huge);
    expected += huge;
    out.WriteClosing();
    expected += "\r\n\r\n" + std::string(console::kClosingPrompt) + "\r\n";
    out.WaitForKey();
    EXPECT_FALSE(out.failed());
  }
  EXPECT_EQ(terminal.output_at_wait, expected);
  EXPECT_EQ(terminal.output, expected);
  EXPECT_LT(terminal.writes, 100);
  EXPECT_EQ(terminal.waits, 1);

  RecordingTerminal refusing;
  refusing.accept_writes = 1;
  {
    console::BatchingTerminal batched(refusing);
    console::Console out(batched);
    for (int i = 0; i < 20000 && !out.failed(); ++i) {
      out.WriteReport(i, "line");
    }
    EXPECT_TRUE(out.failed());
    out.WaitForKey();
  }
  EXPECT_EQ(refusing.writes, 2);  // the batch refused, and nothing tried after it
  EXPECT_EQ(refusing.waits, 1);
}

}  // namespace
