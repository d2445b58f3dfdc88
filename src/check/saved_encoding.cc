#include "check/saved_encoding.h"

#include "check/byte_search.h"

namespace check {

namespace {

namespace bs = byte_search;

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";

// Where the first byte 80-FF of `text` stands, from `from` on, or its size.
std::size_t SkipAscii(std::string_view text, std::size_t from) {
  for (; from + bs::kBlockSize <= text.size(); from += bs::kBlockSize) {
    bs::Block block;
    bs::Load(text.data() + from, block);
    const bs::Lanes high = block >= static_cast<unsigned char>(0x80);
    if (bs::Any(high)) {
      return from + bs::FirstLane(high);
    }
  }
  while (from < text.size() && static_cast<unsigned char>(text[from]) < 0x80) {
    ++from;
  }
  return from;
}

}  // namespace

void SavedEncodingTest::Take(std::string_view text) {
  for (std::size_t i = 0; started_ < sizeof start_ && i < text.size(); ++i) {
    start_[started_++] = text[i];
  }
  if (!ill_formed_) {
    Validate(text);
  }
}

// The UTF-8 rules as ranges: a lead byte says how many continuation bytes follow and
// narrows the first of them, which rules out overlong forms, surrogates and code
// points above U+10FFFF.
void SavedEncodingTest::Validate(std::string_view text) {
  std::size_t at = 0;
  for (;;) {
    if (owed_ == 0) {
      at = SkipAscii(text, at);
    }
    if (at == text.size()) {
      return;
    }
    const unsigned char byte = static_cast<unsigned char>(text[at++]);
    if (owed_ > 0) {
      if (byte < low_ || byte > high_end_) {
        ill_formed_ = true;
        return;
      }
      --owed_;
      low_ = 0x80;
      high_end_ = 0xBF;
    } else if (byte >= 0xC2 && byte <= 0xDF) {
      owed_ = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      long_ = true;
      owed_ = 2;
      low_ = byte == 0xE0 ? 0xA0 : 0x80;
      high_end_ = byte == 0xED ? 0x9F : 0xBF;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      long_ = true;
      owed_ = 3;
      low_ = byte == 0xF0 ? 0x90 : 0x80;
      high_end_ = byte == 0xF4 ? 0x8F : 0xBF;
    } else {
      ill_formed_ = true;  // a continuation byte without a lead, C0, C1 or F5-FF
      return;
    }
  }
}

bool SavedEncodingTest::StartsWith(std::string_view mark) const {
  return std::string_view(start_, started_).substr(0, mark.size()) == mark;
}

SavedEncoding SavedEncodingTest::result() const {
  if (StartsWith(kUtf8Mark) || (long_ && !ill_formed_ && owed_ == 0)) {
    return SavedEncoding::kUtf8;
  }
  if (StartsWith(kUtf16LittleMark) || StartsWith(kUtf16BigMark)) {
    return SavedEncoding::kUtf16;
  }
  return SavedEncoding::kShiftJis;
}

SavedEncoding SavedEncodingOf(std::string_view text) {
  SavedEncodingTest test;
  test.Take(text);
  return test.result();
}

}  // namespace check
