// The Windows platform layer against the real system (run under wine by ctest).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/platform.h"

namespace {

// A folder of the test's own under the system's temporary folder.
class Win32Files : public testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH + 1];
    ASSERT_NE(GetTempPathA(sizeof temp, temp), 0u);
    dir_ = std::string(temp) + "standcheck-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir_.c_str(), nullptr);
  }
  void TearDown() override {
    DeleteFileA(Path("a.txt").c_str());
    RemoveDirectoryA(Path("sub.txt").c_str());
    RemoveDirectoryA(dir_.c_str());
  }
  std::string Path(const char* name) const { return dir_ + "\\" + name; }
  void Put(const char* name, const std::string& bytes) {
    HANDLE h = CreateFileA(Path(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
    ASSERT_EQ(written, bytes.size());
  }
  static std::string ReadAll(platform::InputFile& file) {
    std::string all;
    char buffer[3];  // small, so that the bytes arrive in several reads
    for (std::size_t n; (n = file.Read(buffer, sizeof buffer)) > 0;) {
      all.append(buffer, n);
    }
    return all;
  }

  std::string dir_;
};

TEST_F(Win32Files, DeliversTheBytesUnchanged) {
  // No text-mode translation here: CR, Ctrl-Z and zero bytes are for the reader above.
  const std::string bytes("a\r\nb\x1a\0\x95\x5c\n", 9);
  Put("a.txt", bytes);
  platform::InputFile file;
  ASSERT_TRUE(file.Open(Path("a.txt")));
  EXPECT_TRUE(file.is_open());
  EXPECT_EQ(ReadAll(file), bytes);
  EXPECT_EQ(file.Read(nullptr, 0), 0u);
}

TEST_F(Win32Files, MissingFilesAndDirectoriesDoNotOpen) {
  ASSERT_TRUE(CreateDirectoryA(Path("sub.txt").c_str(), nullptr));
  platform::InputFile file;
  EXPECT_FALSE(file.Open(Path("sub.txt")));
  EXPECT_FALSE(file.Open(Path("none.txt")));
  EXPECT_FALSE(file.Open(""));
  EXPECT_FALSE(file.is_open());
}

TEST_F(Win32Files, OpensAFileThatAnEditorHoldsOpenForWriting) {
  Put("a.txt", "old");
  // Like an editor: writing, and letting others only read.
  HANDLE editor = CreateFileA(Path("a.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(editor, INVALID_HANDLE_VALUE);
  platform::InputFile file;
  bool opened = file.Open(Path("a.txt"));
  std::string bytes = opened ? ReadAll(file) : "";
  CloseHandle(editor);
  EXPECT_TRUE(opened) << "error " << GetLastError();
  EXPECT_EQ(bytes, "old");
}

TEST_F(Win32Files, KeepsTheFileOpenUntilItGoesAway) {
  Put("a.txt", "abc");
  platform::InputFile moved;
  {
    platform::InputFile file;
    ASSERT_TRUE(file.Open(Path("a.txt")));
    moved = std::move(file);
    EXPECT_FALSE(file.is_open());
  }
  ASSERT_TRUE(moved.is_open());
  // Still open: a delete that needs exclusive access is refused.
  EXPECT_FALSE(DeleteFileA(Path("a.txt").c_str()));
  moved = platform::InputFile();
  EXPECT_TRUE(DeleteFileA(Path("a.txt").c_str()));
}

TEST(ExecutablePath, IsTheFullPathOfTheRunningProgram) {
  std::string path = platform::ExecutablePath("ignored");
  ASSERT_GE(path.size(), 3u);
  EXPECT_EQ(path.substr(1, 2), ":\\") << path;
  EXPECT_EQ(path.substr(path.size() - 4), ".exe") << path;
  platform::InputFile self;
  EXPECT_TRUE(self.Open(path)) << path;
}

// Points one standard handle at a pipe for the length of a test.
class StandardPipe {
 public:
  explicit StandardPipe(DWORD which) : which_(which), saved_(GetStdHandle(which)) {
    CreatePipe(&read_, &write_, nullptr, 1 << 16);
    SetStdHandle(which_, which_ == STD_INPUT_HANDLE ? read_ : write_);
  }
  ~StandardPipe() {
    SetStdHandle(which_, saved_);
    CloseEnd(read_);
    CloseEnd(write_);
  }
  static void CloseEnd(HANDLE& end) {
    if (end != nullptr) {
      CloseHandle(end);
      end = nullptr;
    }
  }
  std::string ReadAvailable() {
    char buffer[256];
    DWORD avail = 0, got = 0;
    PeekNamedPipe(read_, nullptr, 0, nullptr, &avail, nullptr);
    if (avail == 0 || !ReadFile(read_, buffer, sizeof buffer, &got, nullptr)) {
      return "";
    }
    return std::string(buffer, got);
  }

  DWORD which_;
  HANDLE saved_;
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
};

TEST(WriteStandardOutput, HandsOverTheBytesUnchanged) {
  StandardPipe out(STD_OUTPUT_HANDLE);
  EXPECT_TRUE(platform::WriteStandardOutput("a\nb\r\n\x1a\x95\x5c", 8));
  EXPECT_TRUE(platform::WriteStandardOutput("", 0));
  EXPECT_EQ(out.ReadAvailable(), "a\nb\r\n\x1a\x95\x5c");
}

TEST(WriteStandardOutput, FailsWhenTheReaderIsGone) {
  StandardPipe out(STD_OUTPUT_HANDLE);
  StandardPipe::CloseEnd(out.read_);
  EXPECT_FALSE(platform::WriteStandardOutput("abc", 3));
}

TEST(WriteStandardOutput, FailsWithoutAStandardOutput) {
  HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
  bool written = platform::WriteStandardOutput("abc", 3);
  SetStdHandle(STD_OUTPUT_HANDLE, saved);
  EXPECT_FALSE(written);
}

TEST(ReadStandardInput, ReturnsAfterOneReadOrAtTheEnd) {
  StandardPipe in(STD_INPUT_HANDLE);
  DWORD written = 0;
  WriteFile(in.write_, "x\nrest", 6, &written, nullptr);
  platform::ReadStandardInput();  // takes what is there in one read
  DWORD left = 1;
  PeekNamedPipe(in.read_, nullptr, 0, nullptr, &left, nullptr);
  EXPECT_EQ(left, 0u) << "the rest of the typed line stays unread";
  StandardPipe::CloseEnd(in.write_);
  platform::ReadStandardInput();  // end of input: returns at once
  SetStdHandle(STD_INPUT_HANDLE, nullptr);
  platform::ReadStandardInput();  // no standard input at all
}

}  // namespace
