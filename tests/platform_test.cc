#include "platform/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class PlatformFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("standcheck-platform-" +
            std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& bytes) {
    fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  static std::string ReadAll(platform::InputFile& file, std::size_t piece) {
    std::string all;
    char buffer[4096];
    for (std::size_t n; (n = file.Read(buffer, piece)) != 0;) {
      all.append(buffer, n);
    }
    return all;
  }

  fs::path dir_;
};

TEST_F(PlatformFiles, ReadsEveryByteUnchanged) {
  // The file layer is binary: CR, Ctrl-Z and zero bytes are the text reader's business.
  std::string bytes("a\r\nb\x1a\0\xff\n", 8);
  std::string path = Write("bytes.txt", bytes);
  for (std::size_t piece : {1, 3, 4096}) {
    platform::InputFile file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_TRUE(file.is_open());
    EXPECT_EQ(ReadAll(file, piece), bytes) << piece;
    EXPECT_EQ(file.Read(nullptr, 0), 0u);
  }
}

TEST_F(PlatformFiles, MissingFilesAndDirectoriesDoNotOpen) {
  platform::InputFile file;
  EXPECT_FALSE(file.Open((dir_ / "missing.txt").string()));
  EXPECT_FALSE(file.is_open());
  fs::create_directory(dir_ / "folder.txt");
  EXPECT_FALSE(file.Open((dir_ / "folder.txt").string()));
  EXPECT_FALSE(file.is_open());
  char byte;
  EXPECT_EQ(file.Read(&byte, 1), 0u);
  // Nothing was created by the attempts.
  EXPECT_FALSE(fs::exists(dir_ / "missing.txt"));
}

TEST_F(PlatformFiles, AnOpenFileMovesWithItsHandle) {
  std::string path = Write("a.txt", "abc");
  platform::InputFile first;
  ASSERT_TRUE(first.Open(path));
  platform::InputFile second(std::move(first));
  EXPECT_FALSE(first.is_open());
  EXPECT_EQ(ReadAll(second, 16), "abc");
}

TEST(Platform, ExecutablePathNamesThisProgram) {
  std::string path = platform::ExecutablePath("not-this");
  ASSERT_NE(path.find(platform::kPathSeparator), std::string::npos) << path;
  EXPECT_NE(path.find("standcheck_tests"), std::string::npos) << path;
  platform::InputFile self;
  EXPECT_TRUE(self.Open(path)) << path;
}

}  // namespace
