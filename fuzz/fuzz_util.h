// Helpers shared by the fuzz targets: the input's split into tuning and text, reading
// fuzzer bytes through the tool's own readers, and a check that turns any broken
// invariant into a crash libFuzzer records. The plain model of text reading is the
// unit tests' own (test_util.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "check/picture_list.h"
#include "check/text_reader.h"
#include "test_util.h"

namespace fuzz_util {

/// Aborts with `what` on standard error when `ok` is false.
inline void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

/// The fuzzer's bytes as a string.
inline std::string Bytes(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

/// Maps every byte but the list's separators and the Ctrl-Z onto the first `letters`
/// letters, keeping the input's split into tokens and lines: small alphabets are where
/// tokens overlap, nest and repeat.
inline std::string Fold(std::string_view bytes, unsigned letters) {
  std::string folded(bytes);
  for (char& byte : folded) {
    if (!check::IsListWhitespace(byte) && byte != '\x1a') {
      byte = static_cast<char>('a' + static_cast<unsigned char>(byte) % letters);
    }
  }
  return folded;
}

/// The input of the matcher and finder targets: the first byte, which picks the
/// target's tuning, into `pick`, and the rest into `rest`, folded onto two or three
/// letters in two inputs of three (by the rest's length), which makes tokens overlap
/// and repeat. The fold depends on the folded bytes alone, so an input written by hand
/// as a tuning byte and a text folds as that text's length says. False for an empty
/// input.
inline bool TuningAndText(const std::uint8_t* data, std::size_t size, std::uint8_t& pick,
                          std::string& rest) {
  if (size == 0) {
    return false;
  }
  pick = data[0];
  rest = Bytes(data + 1, size - 1);
  if (const unsigned letters = rest.size() % 3; letters != 0) {
    rest = Fold(rest, letters + 1);
  }
  return true;
}

/// Loads list text as list.txt would be loaded, the source handing out at most
/// `piece` bytes per read.
inline check::PictureList Load(const std::string& raw, std::size_t piece = 1 << 20) {
  testing_util::StringSource source(raw, piece);
  check::TextReader text(source);
  return check::LoadList(text);
}

/// Loads list text as the tool loads it into its matcher, a ListReader batch at a time,
/// the source handing out at most `piece` bytes per read.
inline check::PictureList LoadInBatches(const std::string& raw, std::size_t piece) {
  testing_util::StringSource source(raw, piece);
  check::TextReader text(source);
  check::ListReader reader(text);
  check::ListReader::Batch tokens;
  check::PictureList list;
  while (const std::size_t count = reader.Next(tokens)) {
    for (std::size_t k = 0; k < count; ++k) {
      list.push_back({std::string(tokens[3 * k]), std::string(tokens[3 * k + 1]),
                      std::string(tokens[3 * k + 2])});
    }
  }
  return list;
}

/// The lines of the matcher targets: the bytes after the first Ctrl-Z of `input` cut at
/// LF, or, without one, the whole input cut at LF, so that the list's own tokens occur in
/// them. The last piece is a line too, empty or not.
inline std::vector<std::string> ScriptLines(const std::string& input) {
  const std::size_t cut = input.find('\x1a');
  const std::string text = cut == std::string::npos ? input : input.substr(cut + 1);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) {
      return lines;
    }
    start = end + 1;
  }
}

inline bool SameEntry(const check::StringList& a, const check::StringList& b) {
  return a.str1 == b.str1 && a.str2 == b.str2 && a.str3 == b.str3;
}

inline bool SameTable(const check::PictureList& a, const check::PictureList& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!SameEntry(a[i], b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace fuzz_util
