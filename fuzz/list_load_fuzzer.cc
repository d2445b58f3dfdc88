// Arbitrary bytes as list.txt. The table must hold exactly the complete groups of
// three tokens in file order, each token non-empty and free of whitespace; the way the
// file is cut into reads must not matter; and writing the table out and loading it
// again must give the same table. How the list was saved (Shift-JIS, UTF-8, UTF-16), as
// the bytes that loading reads tell it, must be what a plain decoding of them says.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "check/picture_list.h"
#include "check/saved_encoding.h"
#include "fuzz_util.h"

namespace {

using check::PictureList;
using check::StringList;
using fuzz_util::Require;

bool IsSeparator(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' ||
         byte == '\r';
}

// The list rules read plainly: split the text at whitespace, group the tokens in threes.
PictureList ReferenceLoad(const std::string& raw) {
  std::string text = testing_util::ReadAsText(raw);
  std::vector<std::string> tokens;
  std::string token;
  for (char byte : text) {
    if (IsSeparator(byte)) {
      if (!token.empty()) {
        tokens.push_back(token);
        token.clear();
      }
    } else {
      token += byte;
    }
  }
  if (!token.empty()) {
    tokens.push_back(token);
  }
  PictureList list;
  for (std::size_t i = 0; i + 3 <= tokens.size(); i += 3) {
    list.push_back({tokens[i], tokens[i + 1], tokens[i + 2]});
  }
  return list;
}

// Decodes one UTF-8 sequence at `at` the long way, as a code point and its length, and
// says whether it is the shortest form of a scalar value.
bool DecodesWell(const std::string& text, std::size_t& at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  const int length = lead < 0x80       ? 1
                     : lead >> 5 == 6  ? 2
                     : lead >> 4 == 14 ? 3
                     : lead >> 3 == 30 ? 4
                                       : 0;
  if (length == 0 || at + length > text.size()) {
    return false;
  }
  std::uint32_t value = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[at + i]);
    if (next >> 6 != 2) {
      return false;
    }
    value = value << 6 | (next & 0x3F);
  }
  at += length;
  static const std::uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  return value >= kShortest[length] && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
}

// How the list was saved, read plainly from its text.
check::SavedEncoding ReferenceEncoding(const std::string& raw) {
  const std::string text = testing_util::ReadAsText(raw);
  bool long_sequence = false;  // three bytes or four: every kana and kanji is one
  bool well_formed = true;
  for (std::size_t at = 0; at < text.size() && well_formed;) {
    const std::size_t from = at;
    well_formed = DecodesWell(text, at);
    long_sequence = long_sequence || (well_formed && at - from >= 3);
  }
  if (text.rfind("\xEF\xBB\xBF", 0) == 0 || (long_sequence && well_formed)) {
    return check::SavedEncoding::kUtf8;
  }
  if (text.rfind("\xFF\xFE", 0) == 0 || text.rfind("\xFE\xFF", 0) == 0) {
    return check::SavedEncoding::kUtf16;
  }
  return check::SavedEncoding::kShiftJis;
}

// How the list was saved, as loading tells it from what it reads in pieces of `piece`.
check::SavedEncoding LoadedEncoding(const std::string& raw, std::size_t piece) {
  testing_util::StringSource source(raw, piece);
  check::SavedEncodingTest encoding;
  check::TextReader text(source, &encoding);
  check::LoadList(text);
  return encoding.result();
}

bool IsGoodToken(const std::string& token) {
  if (token.empty()) {
    return false;
  }
  for (char byte : token) {
    if (IsSeparator(byte) || byte == '\x1a') {
      return false;
    }
  }
  return true;
}

// Every kind of separator a list file may hold, CR LF line ends included.
std::string Serialise(const PictureList& list) {
  static const char* const kSeparators[] = {" ", "\t", "\n", "\r\n", "\v", "\f", "  \r\n\n"};
  std::string out;
  std::size_t next = 0;
  for (const StringList& entry : list) {
    for (const std::string* token : {&entry.str1, &entry.str2, &entry.str3}) {
      out += *token;
      out += kSeparators[next++ % (sizeof kSeparators / sizeof kSeparators[0])];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string raw = fuzz_util::Bytes(data, size);
  PictureList list = fuzz_util::Load(raw);
  for (const StringList& entry : list) {
    Require(IsGoodToken(entry.str1) && IsGoodToken(entry.str2) && IsGoodToken(entry.str3),
            "every token is non-empty and holds no whitespace, CR or Ctrl-Z");
  }
  Require(fuzz_util::SameTable(list, ReferenceLoad(raw)),
          "the table is the complete groups of three tokens in file order");
  Require(fuzz_util::SameTable(list, fuzz_util::Load(raw, 1 + size % 7)),
          "reading in small pieces gives the same table");
  Require(fuzz_util::SameTable(list, fuzz_util::LoadInBatches(raw, 1 << 20)) &&
              fuzz_util::SameTable(list, fuzz_util::LoadInBatches(raw, 1 + size % 11)),
          "the tool's batched reader gives the same table, however the file is cut");
  Require(fuzz_util::SameTable(list, fuzz_util::Load(Serialise(list))),
          "writing the table out and loading it again gives the same table");
  const check::SavedEncoding saved = ReferenceEncoding(raw);
  Require(LoadedEncoding(raw, 1 << 20) == saved && LoadedEncoding(raw, 1 + size % 5) == saved,
          "the list's encoding is what a plain decoding of its text says, however it is read");
  return 0;
}
