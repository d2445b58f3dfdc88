// The Windows platform layer against the real system (run under wine by ctest, in the
// ANSI code page 932).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace {

// The tool's users have code page 932; the cases below are written for it.
TEST(CodePage, IsTheJapaneseOne) { EXPECT_EQ(GetACP(), 932u); }

// A folder of the test's own under the system's temporary folder.
class Win32Files : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0u);
    dir_ = std::wstring(temp) + L"standcheck-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(dir_.c_str(), nullptr);
  }
  void TearDown() override {
    for (const std::wstring& file : made_) {
      DeleteFileW(file.c_str());
    }
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) {
      RemoveDirectoryW(it->c_str());
    }
    RemoveDirectoryW(dir_.c_str());
  }
  std::wstring Path(const std::wstring& name) const { return dir_ + L"\\" + name; }
  // Makes the folder `path` (a full path, of any length).
  void Folder(const std::wstring& path) {
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + path).c_str(), nullptr)) << GetLastError();
    folders_.push_back(L"\\\\?\\" + path);
  }
  // Writes `bytes` to the file `path` (a full path, of any length).
  void Put(const std::wstring& path, const std::string& bytes) {
    std::wstring long_path = L"\\\\?\\" + path;
    HANDLE h = CreateFileW(long_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
    made_.push_back(long_path);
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

  std::wstring dir_;
  std::vector<std::wstring> made_;
  std::vector<std::wstring> folders_;
};

TEST_F(Win32Files, OpensNamesTheCodePageCannotHold) {
  // おまけ♡.txt and 한글.txt: ♡ and Hangul are not in code page 932.
  for (const wchar_t* name : {L"\u304a\u307e\u3051\u2661.txt", L"\ud55c\uae00.txt"}) {
    Put(Path(name), "x");
    platform::InputFile file;
    EXPECT_TRUE(file.Open(Path(name))) << platform::ShownBytes(name);
  }
}

TEST_F(Win32Files, OpensPathsBeyondTheLimit) {
  // Folders of 100 characters until the file's full path is 379 characters long.
  std::wstring folder = dir_;
  while (folder.size() + 1 + 100 + 6 < 379) {
    folder += L"\\" + std::wstring(100, L'd');
    Folder(folder);
  }
  std::wstring name(379 - folder.size() - 1 - 4, L'f');
  std::wstring path = folder + L"\\" + name + L".txt";
  ASSERT_EQ(path.size(), 379u);
  Put(path, "long");
  platform::InputFile file;
  ASSERT_TRUE(file.Open(path));
  EXPECT_EQ(ReadAll(file), "long");
  // Relative to a working directory that is itself beyond the limit.
  wchar_t saved[MAX_PATH + 1];
  ASSERT_NE(GetCurrentDirectoryW(MAX_PATH + 1, saved), 0u);
  if (SetCurrentDirectoryW((L"\\\\?\\" + folder).c_str())) {
    platform::InputFile relative;
    EXPECT_TRUE(relative.Open(name + L".txt"));
    SetCurrentDirectoryW(saved);
  }
}

TEST_F(Win32Files, OpensAFileThatAnEditorHoldsOpenForWriting) {
  Put(Path(L"a.txt"), "old");
  // Like an editor: writing, and letting others only read.
  HANDLE editor = CreateFileW(Path(L"a.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(editor, INVALID_HANDLE_VALUE);
  platform::InputFile file;
  bool opened = file.Open(Path(L"a.txt"));
  std::string bytes = opened ? ReadAll(file) : "";
  CloseHandle(editor);
  EXPECT_TRUE(opened) << "error " << GetLastError();
  EXPECT_EQ(bytes, "old");
}

TEST_F(Win32Files, KeepsTheFileOpenUntilItGoesAway) {
  Put(Path(L"a.txt"), "abc");
  platform::InputFile moved;
  {
    platform::InputFile file;
    ASSERT_TRUE(file.Open(Path(L"a.txt")));
    moved = std::move(file);
  }
  // Still open: a delete that needs exclusive access is refused.
  EXPECT_FALSE(DeleteFileW(Path(L"a.txt").c_str()));
  moved = platform::InputFile();
  EXPECT_TRUE(DeleteFileW(Path(L"a.txt").c_str()));
}

TEST(ShownBytes, AreTheNameInTheAnsiCodePage) {
  EXPECT_EQ(platform::ShownBytes(L"C:\\\u8868.txt"), "C:\\\x95\x5c.txt");  // 表
  EXPECT_EQ(platform::ShownBytes(L""), "");
  // What code page 932 lacks comes out as its default character.
  EXPECT_EQ(platform::ShownBytes(L"\u304a\u307e\u3051\u2661.txt"), "\x82\xa8\x82\xdc\x82\xaf?.txt");
  EXPECT_EQ(platform::ShownBytes(L"\ud55c\uae00.txt"), "??.txt");
}

TEST(IsLeadByte, FollowsCodePage932) {
  for (int byte : {0x81, 0x95, 0x9f, 0xe0, 0xfc}) {
    EXPECT_TRUE(platform::IsLeadByte(static_cast<unsigned char>(byte))) << byte;
  }
  for (int byte : {0x00, 0x5c, 0x80, 0xa0, 0xb1, 0xdf, 0xfd, 0xff}) {
    EXPECT_FALSE(platform::IsLeadByte(static_cast<unsigned char>(byte))) << byte;
  }
}

// Points one standard handle at a pipe for the length of a test.
class StandardPipe {
 public:
  explicit StandardPipe(DWORD which, DWORD size = 1 << 16)
      : which_(which), saved_(GetStdHandle(which)) {
    CreatePipe(&read_, &write_, nullptr, size);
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

TEST(WriteStandardOutput, GoesOnWhenANonBlockingPipeTakesPart) {
  // A small pipe in non-blocking mode, read only after a while: WriteFile takes what
  // fits, then nothing until the reader makes room.
  StandardPipe out(STD_OUTPUT_HANDLE, 4096);
  DWORD mode = PIPE_NOWAIT;
  ASSERT_TRUE(SetNamedPipeHandleState(out.write_, &mode, nullptr, nullptr));
  std::string piece;
  for (int i = 0; piece.size() < (1 << 20); ++i) {
    piece += std::to_string(i) + ' ';
  }
  std::string got;
  std::thread reader([&] {
    Sleep(200);
    char buffer[65536];
    DWORD n = 0;
    while (got.size() < piece.size() && ReadFile(out.read_, buffer, sizeof buffer, &n, nullptr)) {
      got.append(buffer, n);
    }
  });
  bool written = platform::WriteStandardOutput(piece.data(), piece.size());
  // The reader gets the end of the pipe once it has read what was written.
  StandardPipe::CloseEnd(out.write_);
  reader.join();
  EXPECT_TRUE(written);
  EXPECT_EQ(got.size(), piece.size());
  EXPECT_TRUE(got == piece);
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
