#include "check/text_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "test_util.h"

namespace {

using testing_util::StringSource;

// An empty view counts as the end, so a reader that returned one for a read holding just a dropped
// CR would cut the result short and fail the comparisons.
std::string ReadAll(check::TextReader& text) {
  std::string all;
  for (std::string_view bytes = text.Available(); !bytes.empty(); bytes = text.Available()) {
    all.append(bytes.data(), bytes.size());
    text.Skip(bytes.size());
  }
  return all;
}

std::string ReadAll(const std::string& raw, std::size_t piece) {
  StringSource source(raw, piece);
  check::TextReader text(source);
  return ReadAll(text);
}

// The text without the CRs that stand right before an LF, which the reader may leave;
// fails the test if any other CR was left.
std::string WithoutKeptCarriageReturns(const std::string& text) {
  std::string stripped;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      stripped += text[i];
    } else {
      // A CR as the very last byte fails too: "a\r\n" gives "a\n", but "a\r" is reported. EXPECT
      // is needed here because gtest's ASSERT macros work only in functions returning void.
      EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "a CR not before LF at " << i;
    }
  }
  return stripped;
}

TEST(TextReader, AppliesTheReadingRules) {
  struct {
    const char* what;
    // Text with a zero byte is built with an explicit length, as a plain literal would end there.
    // Literals are split after \x1a where a hex digit follows, which would otherwise join the
    // escape.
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
      EXPECT_EQ(WithoutKeptCarriageReturns(ReadAll(c.raw, piece)), c.text)
          << c.what << ", piece " << piece;
    }
  }
}

// Lone CRs, CR LF pairs and a Ctrl-Z at every distance from the chunk and block edges,
// against the rules read plainly.
TEST(TextReader, AgreesWithThePlainRulesOnRandomTexts) {
  std::mt19937 random(11);
  const char alphabet[] = {'a', 'a', 'a', '\r', '\n', '\x83'};
  for (int round = 0; round < 400; ++round) {
    std::string raw(std::uniform_int_distribution<std::size_t>(0, 300)(random), 'a');
    for (char& c : raw) {
      c = alphabet[std::uniform_int_distribution<std::size_t>(0, 5)(random)];
    }
    // Two rounds in three keep their full length. An empty text is skipped because size() - 1
    // would wrap around.
    if (round % 3 == 0 && !raw.empty()) {
      raw[std::uniform_int_distribution<std::size_t>(0, raw.size() - 1)(random)] = '\x1a';
    }
    const std::string plain = testing_util::ReadAsText(raw);
    for (std::size_t piece : {1, 7, 100, 1 << 20}) {
      ASSERT_EQ(WithoutKeptCarriageReturns(ReadAll(raw, piece)), plain)
          << "round " << round << ", piece " << piece;
    }
  }
}

TEST(TextReader, StopsReadingTheSourceAtCtrlZ) {
  std::string raw = "abc\x1a" + std::string(3 * check::TextReader::kChunkSize, 'x');
  StringSource source(raw, 4);
  check::TextReader text(source);
  EXPECT_EQ(ReadAll(text), "abc");
  // The first read of 4 bytes already holds the Ctrl-Z, so even the call that reported the end
  // must not have gone back to the source.
  EXPECT_EQ(source.reads(), 1);
}

// Past a Ctrl-Z, what the file holds: every byte from that Ctrl-Z to the file's end
// but its CRs, however the reads cut it, and the text before it as ever.
TEST(TextReader, HandsOutTheFilePastTheCtrlZThatEndsItsText) {
  const std::size_t chunk = check::TextReader::kChunkSize;
  const std::string binary("\0\x1a\xff\n\x83", 5);
  struct {
    const char* what;
    std::string raw;
    std::string past;
  } cases[] = {
      {"no Ctrl-Z: nothing past the end", "ab\r\ncd", ""},
      {"a Ctrl-Z last", "ab\x1a", "\x1a"},
      {"bytes of all kinds, CRs dropped", "a\r\n\x1a" + binary + "\r\r\n" + binary,
       "\x1a" + binary + "\n" + binary},
      {"a Ctrl-Z first", "\x1a\rz", "\x1az"},
      {"chunks of CRs only", "\x1a" + std::string(2 * chunk + 3, '\r') + "z", "\x1az"},
      {"several chunks", "a\x1a" + std::string(3 * chunk, 'q') + "\r\n",
       "\x1a" + std::string(3 * chunk, 'q') + "\n"},
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {1, 3, 1 << 20}) {
      StringSource source(c.raw, piece);
      check::TextReader text(source);
      EXPECT_EQ(WithoutKeptCarriageReturns(ReadAll(text)), testing_util::ReadAsText(c.raw))
          << c.what << ", piece " << piece;
      std::string past;
      for (std::string_view bytes = text.PastEnd(); !bytes.empty(); bytes = text.PastEnd()) {
        EXPECT_LE(bytes.size(), chunk);
        past.append(bytes.data(), bytes.size());
      }
      EXPECT_EQ(past, c.past) << c.what << ", piece " << piece;
      EXPECT_TRUE(text.PastEnd().empty()) << c.what;
      EXPECT_TRUE(text.Available().empty()) << c.what;
      EXPECT_FALSE(text.faulted()) << c.what;
    }
  }
  // Before the text is used up, nothing past it is handed out.
  StringSource source(
      "ab\x1a"
      "cd");
  check::TextReader text(source);
  ASSERT_EQ(text.Available(), "ab");
  EXPECT_TRUE(text.PastEnd().empty());
  text.Skip(2);
  EXPECT_EQ(text.PastEnd(),
            "\x1a"
            "cd");
}

TEST(TextReader, StreamsLargeInputInChunks) {
  std::string raw;
  for (int i = 0; raw.size() < 5 * check::TextReader::kChunkSize; ++i) {
    raw += "line " + std::to_string(i) + "\r\n";
  }
  const std::string expected = testing_util::ReadAsText(raw);
  StringSource source(raw);
  check::TextReader text(source);
  std::size_t largest = 0;
  std::string all;
  // Written out instead of calling ReadAll because the size of each view is needed.
  for (std::string_view bytes = text.Available(); !bytes.empty(); bytes = text.Available()) {
    largest = std::max(largest, bytes.size());
    all.append(bytes.data(), bytes.size());
    text.Skip(bytes.size());
  }
  EXPECT_EQ(WithoutKeptCarriageReturns(all), expected);
  EXPECT_LE(largest, check::TextReader::kChunkSize);
}

TEST(TextReader, EndStaysEnd) {
  StringSource source("ab");
  check::TextReader text(source);
  EXPECT_EQ(ReadAll(text), "ab");
  EXPECT_TRUE(text.Available().empty());
  EXPECT_TRUE(text.Available().empty());
}

// Whoever watches the text gets what the readers get, each byte once, as it is read.
TEST(TextReader, HandsEveryDeliveredByteToItsObserver) {
  struct Recorder final : check::TextObserver {
    void Take(std::string_view text) override { seen.append(text.data(), text.size()); }
    std::string seen;
  };
  const std::string raw =
      "a\r\nb\rc\r" + std::string(3 * check::TextReader::kChunkSize, 'y') + "\r\n\x1a" + "after";
  for (std::size_t piece : {1, 5, 1 << 20}) {
    StringSource source(raw, piece);
    Recorder recorder;
    check::TextReader text(source, &recorder);
    const std::string delivered = ReadAll(text);
    // Compared with CRs included: whichever the reader keeps, both sides must see the same bytes.
    EXPECT_EQ(recorder.seen, delivered) << piece;
    EXPECT_EQ(WithoutKeptCarriageReturns(recorder.seen), testing_util::ReadAsText(raw)) << piece;
  }
}

// Only a read that fails is a fault: the end of the source, and a Ctrl-Z before a
// failing read, are a whole text.
TEST(TextReader, TellsAFailedReadFromTheEnd) {
  struct {
    const char* what;
    std::string raw;
    int good_reads;
    bool faulted;
  } cases[] = {
      {"the end", "abc", 5, false},
      {"the first read fails", "abc", 0, true},
      {"a read after some fails", "abcdef", 1, true},
      {"a Ctrl-Z before it ends the text", "ab\x1a", 1, false},
  };
  for (const auto& c : cases) {
    StringSource source(c.raw, 3, c.good_reads);
    check::TextReader text(source);
    EXPECT_EQ(ReadAll(text),
              c.raw.substr(0, std::min<std::size_t>(c.raw.find('\x1a'), 3 * c.good_reads)))
        << c.what;
    EXPECT_EQ(text.faulted(), c.faulted) << c.what;
  }
  // Reading on past the Ctrl-Z meets the fault.
  StringSource source(
      "ab\x1a"
      "cd",
      3, 1);
  check::TextReader text(source);
  EXPECT_EQ(ReadAll(text), "ab");
  EXPECT_EQ(text.PastEnd(), "\x1a");
  EXPECT_FALSE(text.faulted());
  EXPECT_TRUE(text.PastEnd().empty());
  EXPECT_TRUE(text.faulted());
}

}  // namespace
