#include "check/picture_list.h"

#include <cstddef>

namespace check {

bool IsListWhitespace(char byte) {
  switch (byte) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
      return true;
    default:
      return false;
  }
}

bool TokenReader::Read(std::string& token) {
  if (eof_ || failed_) {
    failed_ = true;
    return false;
  }
  // Skip the whitespace before the token.
  std::string_view bytes;
  for (;;) {
    bytes = text_.Available();
    if (bytes.empty()) {
      eof_ = failed_ = true;
      return false;
    }
    std::size_t start = 0;
    while (start < bytes.size() && IsListWhitespace(bytes[start])) {
      ++start;
    }
    text_.Skip(start);
    if (start < bytes.size()) {
      break;
    }
  }
  // The token runs to the next whitespace byte or the end of the text; it may span
  // several chunks.
  token.clear();
  for (;;) {
    bytes = text_.Available();
    if (bytes.empty()) {
      eof_ = true;
      return true;
    }
    std::size_t end = 0;
    while (end < bytes.size() && !IsListWhitespace(bytes[end])) {
      ++end;
    }
    token.append(bytes.data(), end);
    text_.Skip(end);
    if (end < bytes.size()) {
      return true;
    }
  }
}

bool TokenReader::ReadEntry(StringList& entry) {
  Read(entry.str1);
  Read(entry.str2);
  Read(entry.str3);
  return !failed_;
}

PictureList LoadList(TextReader& text) {
  PictureList list;
  list.reserve(256);
  ReadEntries(text, [&list](const StringList& entry) { list.push_back(entry); });
  return list;
}

}  // namespace check
