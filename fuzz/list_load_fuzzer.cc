// Arbitrary bytes as list.txt. The table must hold exactly the complete groups of
// three tokens in file order, each token non-empty and free of whitespace; the way the
// file is cut into reads must not matter; and writing the table out and loading it
// again must give the same table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "check/picture_list.h"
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
  Require(fuzz_util::SameTable(list, fuzz_util::Load(Serialise(list))),
          "writing the table out and loading it again gives the same table");
  return 0;
}
