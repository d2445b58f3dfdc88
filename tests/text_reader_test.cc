#include "check/text_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "test_util.h"

namespace {

using testing_util::StringSource;

std::string ReadAll(check::TextReader& text) {
  std::string all;
  for (std::string_view bytes = text.Available(); !bytes.empty(); bytes = text.Available()) {
    all.append(bytes.data(), bytes.size());
    text.Skip(bytes.size());
  }
  return all;
}

std::string ReadAll(const std::string& raw, std::size_t piece,
                    check::CarriageReturns mode = check::CarriageReturns::kDrop) {
  StringSource source(raw, piece);
  check::TextReader text(source, mode);
  return ReadAll(text);
}

TEST(TextReader, AppliesTheReadingRules) {
  struct {
    const char* what;
    std::string raw;
    std::string text;
  } cases[] = {
      {"CR LF reads as LF", "a\r\nb\r\n", "a\nb\n"},
      {"a lone CR is dropped and its neighbours join", "ab\rcd\r\r\n", "abcd\n"},
      {"a text of CRs only is empty", "\r\r\r", ""},
      {"Ctrl-Z ends the text",
       "ab\x1a"
       "cd\r\n",
       "ab"},
      {"a CR before Ctrl-Z is lone", "ab\r\x1a\n", "ab"},
      {"Ctrl-Z after a long clean stretch",
       std::string(150, 'x') + "\r\n\x1a" + std::string(300, 'y'), std::string(150, 'x') + "\n"},
      {"Ctrl-Z first: nothing",
       "\x1a"
       "abc",
       ""},
      {"zero, 0x80..0xFF and other controls pass", std::string("\0\x80\xff\x1b\x0b", 5),
       std::string("\0\x80\xff\x1b\x0b", 5)},
      {"a byte-order mark is ordinary text", "\xef\xbb\xbfx", "\xef\xbb\xbfx"},
  };
  for (const auto& c : cases) {
    // Every piece size, so that no chunk boundary hides a fault.
    for (std::size_t piece : {1, 2, 3, 1 << 20}) {
      EXPECT_EQ(ReadAll(c.raw, piece), c.text) << c.what << ", piece " << piece;
      // Keeping CRs before LF changes nothing once they are taken away, and keeps no
      // other CR.
      std::string kept = ReadAll(c.raw, piece, check::CarriageReturns::kKeepBeforeLineFeed);
      std::string stripped;
      for (std::size_t i = 0; i < kept.size(); ++i) {
        if (kept[i] == '\r') {
          EXPECT_TRUE(i + 1 < kept.size() && kept[i + 1] == '\n') << c.what << ", piece " << piece;
        } else {
          stripped += kept[i];
        }
      }
      EXPECT_EQ(stripped, c.text) << c.what << ", kept CRs, piece " << piece;
    }
  }
}

TEST(TextReader, StopsReadingTheSourceAtCtrlZ) {
  std::string raw = "abc\x1a" + std::string(3 * check::TextReader::kChunkSize, 'x');
  StringSource source(raw, 4);
  check::TextReader text(source);
  EXPECT_EQ(ReadAll(text), "abc");
  EXPECT_EQ(source.reads(), 1);
}

TEST(TextReader, StreamsLargeInputInChunks) {
  std::string raw;
  for (int i = 0; raw.size() < 5 * check::TextReader::kChunkSize; ++i) {
    raw += "line " + std::to_string(i) + "\r\n";
  }
  std::string expected;
  for (char c : raw) {
    if (c != '\r') {
      expected += c;
    }
  }
  StringSource source(raw);
  check::TextReader text(source);
  std::size_t largest = 0;
  std::string all;
  for (std::string_view bytes = text.Available(); !bytes.empty(); bytes = text.Available()) {
    largest = std::max(largest, bytes.size());
    all.append(bytes.data(), bytes.size());
    text.Skip(bytes.size());
  }
  EXPECT_EQ(all, expected);
  EXPECT_LE(largest, check::TextReader::kChunkSize);
}

TEST(TextReader, EndStaysEnd) {
  StringSource source("ab");
  check::TextReader text(source);
  EXPECT_EQ(ReadAll(text), "ab");
  EXPECT_TRUE(text.Available().empty());
  EXPECT_TRUE(text.Available().empty());
}

}  // namespace
