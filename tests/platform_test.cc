#include "platform/platform.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#endif

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "platform/long_path.h"

namespace {

namespace fs = std::filesystem;

class PlatformFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so tests of this fixture running side by side do not
    // share a directory.
    dir_ = fs::temp_directory_path() /
           ("standcheck-platform-" +
            std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  // The InputFile objects are locals of the test bodies and are gone by now, so no open handle of
  // theirs stands in the way of the removal.
  void TearDown() override { fs::remove_all(dir_); }

  platform::NativeName Write(const std::string& name, const std::string& bytes) {
    fs::path path = dir_ / name;
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the path is returned. Binary mode keeps Windows from writing LF as CR LF.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.native();
  }

  // `piece` must not exceed the 4096 bytes of the buffer.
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
  std::string bytes("a\r\nb\x1a\0\x95\x5c\xff\n", 10);
  platform::NativeName path = Write("bytes.txt", bytes);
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
  EXPECT_FALSE(file.Open((dir_ / "missing.txt").native()));
  EXPECT_FALSE(file.is_open());
  // On POSIX systems a plain open for reading succeeds on a directory, so refusing one takes a
  // check of its own.
  fs::create_directory(dir_ / "folder.txt");
  EXPECT_FALSE(file.Open((dir_ / "folder.txt").native()));
  EXPECT_FALSE(file.is_open());
  EXPECT_FALSE(file.Open(platform::NativeName()));
  EXPECT_FALSE(file.is_open());
  char byte;
  // An unopened file reads as 0 bytes, just like the end of a file; only is_open() tells the two
  // apart.
  EXPECT_EQ(file.Read(&byte, 1), 0u);
  // Nothing was created by the attempts.
  EXPECT_FALSE(fs::exists(dir_ / "missing.txt"));
}

TEST_F(PlatformFiles, AnOpenFileMovesWithItsHandle) {
  platform::NativeName path = Write("a.txt", "abcdef");
  platform::InputFile second;
  {
    platform::InputFile first;
    ASSERT_TRUE(first.Open(path));
    platform::InputFile moved(std::move(first));
    EXPECT_FALSE(first.is_open());
    char byte;
    ASSERT_EQ(moved.Read(&byte, 1), 1u);
    second = std::move(moved);
    EXPECT_FALSE(moved.is_open());
  }  // the two left empty go away: the file stays open
  ASSERT_TRUE(second.is_open());
  EXPECT_EQ(ReadAll(second, 16), "bcdef");
}

#ifndef _WIN32
std::atomic<int> signals_handled{0};

extern "C" void CountSignal(int) { signals_handled.fetch_add(1); }

// The system call thread `tid` of this process is blocked in, as /proc tells; -1 while
// it runs or when /proc cannot say.
long SystemCallOf(long tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  return in >> number ? number : -1;
}

TEST_F(PlatformFiles, AReadThatASignalInterruptsIsTriedAgain) {
  // A pipe opened for reading and writing has a writer, so Open does not wait for one,
  // and a read of it blocks until bytes are written.
  const fs::path fifo = dir_ / "pipe.txt";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  platform::InputFile file;
  ASSERT_TRUE(file.Open(fifo.native()));

  // Without SA_RESTART the system does not go on with an interrupted read(2): it fails
  // with EINTR, and only Read itself can try again.
  struct sigaction handler {};
  struct sigaction before {};
  handler.sa_handler = &CountSignal;
  sigemptyset(&handler.sa_mask);
  handler.sa_flags = 0;
  ASSERT_EQ(sigaction(SIGUSR1, &handler, &before), 0);
  signals_handled = 0;

  std::atomic<long> reader_id{0};
  std::string got;
  std::thread reader([&] {
    reader_id = static_cast<long>(syscall(SYS_gettid));
    char buffer[16];
    got.assign(buffer, file.Read(buffer, sizeof buffer));
  });
  // The signal goes to the reader only once it is blocked in read(2) on the empty pipe,
  // so it certainly interrupts the read.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool blocked = false;
  while (!(blocked = reader_id != 0 && SystemCallOf(reader_id) == SYS_read) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(blocked) << "the reader was never seen blocked in read(2)";
  if (blocked) {
    EXPECT_EQ(pthread_kill(reader.native_handle(), SIGUSR1), 0);
    while (signals_handled == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // The bytes come only after the handler has run: a read that gave up on the signal
  // has already returned without them.
  EXPECT_EQ(write(writer, "abc", 3), 3);
  reader.join();
  EXPECT_EQ(signals_handled, 1);
  EXPECT_EQ(got, "abc");
  EXPECT_FALSE(file.failed());
  sigaction(SIGUSR1, &before, nullptr);
  close(writer);
}
#endif

#ifdef _WIN32
const char kThisProgram[] = "standcheck_tests.exe";
#else
const char kThisProgram[] = "standcheck_tests";
#endif

TEST(Platform, ExecutablePathIsTheFullPathOfThisProgram) {
  const platform::NativeName ignored = fs::path("ignored").native();
  platform::NativeName path = platform::ExecutablePath(ignored.c_str());
  std::string shown = platform::ShownBytes(path);
  EXPECT_TRUE(fs::path(path).is_absolute()) << shown;
  // With the separator in front, a longer file name that merely ends in the same letters does not
  // match.
  const std::string name = platform::kPathSeparator + std::string(kThisProgram);
  // Stops the test before the subtraction below can wrap around and make substr throw.
  ASSERT_GT(shown.size(), name.size()) << shown;
  EXPECT_EQ(shown.substr(shown.size() - name.size()), name);
  platform::InputFile self;
  EXPECT_TRUE(self.Open(path)) << shown;
}

// Files and the paths beside them, in each system's own spelling.
#ifdef _WIN32
const std::pair<const wchar_t*, const wchar_t*> kBeside[] = {
    {L"C:\\tools\\standcheck.exe", L"C:\\tools\\list.txt"},
    {L"C:\\standcheck.exe", L"C:\\list.txt"},
    // 表 (U+8868) is one character: only real backslashes separate.
    {L"C:\\\u8868\\\u30c1\u8868.exe", L"C:\\\u8868\\list.txt"},
    {L"\\\\?\\C:\\a\\b.exe", L"\\\\?\\C:\\a\\list.txt"},
    {L"standcheck.exe", L"\\list.txt"},
};
#else
// The path is cut at its last separator. A bare name has an empty directory part and still gets
// the separator, so the result is in the root, not in the working directory.
const std::pair<const char*, const char*> kBeside[] = {
    {"/usr/bin/standcheck", "/usr/bin/list.txt"},
    {"/standcheck", "/list.txt"},
    {"/a\\b/c\\d", "/a\\b/list.txt"},  // a backslash is part of a name
    {"standcheck", "/list.txt"},
};
#endif

TEST(Platform, PathBesideTakesTheDirectoryOfTheFile) {
  for (const auto& [file, beside] : kBeside) {
    EXPECT_EQ(platform::PathBeside(file, "list.txt"), beside) << platform::ShownBytes(file);
  }
}

TEST(LongPathForm, PrefixesOnlyFullPathsBeyondTheLimit) {
  // `length` is that of the whole path, head included.
  auto padded = [](std::wstring head, std::size_t length) {
    head.resize(length, L'a');
    return head;
  };
  const std::wstring at_limit = padded(L"C:\\work\\", platform::kWindowsPathLimit);
  const std::wstring below = padded(L"C:\\work\\", platform::kWindowsPathLimit - 1);
  EXPECT_EQ(platform::LongPathForm(below), std::nullopt);
  // The limit itself already counts as too long; one character less stays as it is.
  EXPECT_EQ(platform::LongPathForm(at_limit), L"\\\\?\\" + at_limit);
  const std::wstring lower = padded(L"d:\\", 379);
  EXPECT_EQ(platform::LongPathForm(lower), L"\\\\?\\" + lower);
  const std::wstring unc = padded(L"\\\\server\\share\\", 300);
  EXPECT_EQ(platform::LongPathForm(unc), L"\\\\?\\UNC\\" + unc.substr(2));
  // Already in a form the limit does not apply to, or not a full path.
  for (const std::wstring& unchanged :
       {padded(L"\\\\?\\C:\\", 300), padded(L"\\\\.\\pipe\\", 300), padded(L"work\\", 300),
        padded(L"C:work\\", 300), padded(L"\\work\\", 300)}) {
    // At 300 characters the UNC path above does get a prefix, so here the form of the path
    // decides, not its length.
    EXPECT_EQ(platform::LongPathForm(unchanged), std::nullopt) << unchanged.size();
  }
}

}  // namespace
