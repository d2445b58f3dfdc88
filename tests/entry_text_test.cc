#include "check/engine/entry_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace check {
namespace {

// Tokens as a token table gives them by id.
const std::vector<std::string> kTokens = {
    "",
    "a",
    std::string("\0a\0", 3),
    std::string("\xFF\xFF\x94\xFC", 4),
    "\x94\xFC\x8D\xE7\x90\xA7\x95",      // 7 bytes
    "\x94\xFC\x8D\xE7\x90\xA7\x95\x9E",  // 8
    std::string(15, 'x'),
    std::string(16, '\xFF'),  // the longest held inline
    std::string(17, 'y'),     // the shortest held by id
    std::string(254, 'z'),
    std::string(255, '\xFE'),
    std::string(70000, 'w'),
};

struct Added {
  std::uint32_t ids[3];
  unsigned same;  // bit f: field f holds the token of the entry before
};

// The bytes an entry takes: its head, the bytes of its short tokens, 4 a long one.
std::size_t EntryBytes(const Added& a) {
  std::size_t bytes = 3;
  for (int f = 0; f < 3; ++f) {
    const std::size_t length = kTokens[a.ids[f]].size();
    bytes += a.same >> f & 1 ? 0 : length <= EntryText::kInline ? length : 4;
  }
  return bytes;
}

// Entries at the edges of the layout read back as added, in order, through growth: empty
// tokens, zero bytes and bytes of 0xFF, lengths about the longest held inline, tokens
// held by id, and fields that hold the token of the entry before (also where that one
// took it from the entry before it, and a long one).
TEST(EntryText, GivesBackEveryEntryInOrder) {
  const std::vector<Added> added = {
      {{0, 0, 0}, 0},   {{1, 0, 2}, 0},  {{1, 3, 2}, 1},  {{1, 3, 2}, 7},  {{4, 5, 6}, 0},
      {{7, 8, 9}, 0},   {{7, 8, 10}, 3}, {{11, 8, 1}, 2}, {{11, 8, 0}, 3}, {{2, 11, 0}, 4},
      {{2, 11, 11}, 3}, {{9, 9, 9}, 0},  {{9, 9, 9}, 6},  {{10, 6, 7}, 0}, {{8, 6, 7}, 6},
  };
  for (std::size_t repeats : {std::size_t{1}, std::size_t{300}}) {
    EntryText text;
    std::size_t bytes = 0;
    for (std::size_t r = 0; r < repeats; ++r) {
      for (std::size_t i = 0; i < added.size(); ++i) {
        const Added& a = added[i];
        const std::string_view fields[] = {kTokens[a.ids[0]], kTokens[a.ids[1]], kTokens[a.ids[2]]};
        const unsigned same = r == 0 && i == 0 ? 0 : a.same;  // nothing before the first
        text.Append(fields, a.ids, same);
        bytes += EntryBytes({{a.ids[0], a.ids[1], a.ids[2]}, same});
      }
    }
    text.shrink_to_fit();
    ASSERT_EQ(text.size(), repeats * added.size());
    EXPECT_EQ(text.byte_size(), bytes);
    EXPECT_EQ(text.memory_bytes(), text.byte_size());
    std::size_t at = 0;
    std::string_view fields[3];
    for (std::size_t i = 0; i < text.size(); ++i) {
      at = text.Read(at, fields, kTokens);
      const Added& a = added[i % added.size()];
      for (int f = 0; f < 3; ++f) {
        ASSERT_EQ(fields[f], kTokens[a.ids[f]]) << "entry " << i << ", field " << f;
      }
    }
    EXPECT_EQ(at, text.byte_size());
  }
}

TEST(EntryText, MovesItsEntries) {
  EntryText text;
  const std::uint32_t ids[] = {1, 8, 2};
  const std::string_view fields[] = {kTokens[1], kTokens[8], kTokens[2]};
  text.Append(fields, ids);
  EntryText moved(std::move(text));
  EXPECT_TRUE(text.empty());
  ASSERT_EQ(moved.size(), 1u);
  std::string_view read[3];
  EXPECT_EQ(moved.Read(0, read, kTokens), moved.byte_size());
  EXPECT_EQ(read[1], kTokens[8]);
  EXPECT_EQ(read[2], kTokens[2]);
}

}  // namespace
}  // namespace check
