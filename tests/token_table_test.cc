#include "check/token_table.h"

#include <gtest/gtest.h>

#include <string>

namespace check {
namespace {

TEST(TokenTableTest, GivesEachDistinctTokenOneIdInOrderOfFirstUse) {
  TokenTable table;
  EXPECT_EQ(table.Intern("\x94\xFC\x8D\xE7"), 0u);
  EXPECT_EQ(table.Intern(""), 1u);
  EXPECT_EQ(table.Intern(std::string("a\0b", 3)), 2u);
  EXPECT_EQ(table.Intern("\x94\xFC\x8D\xE7"), 0u);
  EXPECT_EQ(table.Intern(std::string("a\0c", 3)), 3u);
  EXPECT_EQ(table.Intern(""), 1u);
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table[0], "\x94\xFC\x8D\xE7");
  EXPECT_EQ(table[1], "");
  EXPECT_EQ(table[2], std::string_view("a\0b", 3));
  EXPECT_EQ(table.byte_count(), 10u);
}

TEST(TokenTableTest, KeepsEveryIdThroughGrowth) {
  TokenTable table;
  for (int i = 0; i < 5000; ++i) {
    ASSERT_EQ(table.Intern("t" + std::to_string(i)), static_cast<std::uint32_t>(i));
  }
  for (int i = 0; i < 5000; ++i) {
    ASSERT_EQ(table.Intern("t" + std::to_string(i)), static_cast<std::uint32_t>(i));
    ASSERT_EQ(table[static_cast<std::uint32_t>(i)], "t" + std::to_string(i));
  }
  EXPECT_EQ(table.size(), 5000u);
  const std::size_t before = table.memory_bytes();
  table.Compact();
  EXPECT_LT(table.memory_bytes(), before);
  EXPECT_LE(table.memory_bytes(), table.byte_count() + 5001 * sizeof(std::size_t));
  EXPECT_EQ(table[4999], "t4999");
}

}  // namespace
}  // namespace check
