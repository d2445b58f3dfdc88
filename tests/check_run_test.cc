#include "check/check_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/messages.h"
#include "test_util.h"

namespace {

using testing_util::MemoryFiles;
using testing_util::RecordingTerminal;

const std::string kDisplay = "\x83\x4c\x83\x83\x83\x89";

TEST(FindLastByte, FindsTheLastOccurrence) {
  EXPECT_EQ(check::FindLastByte("a/b/c", '/'), 3u);
  EXPECT_EQ(check::FindLastByte("/", '/'), 0u);
  EXPECT_EQ(check::FindLastByte("abc", '/'), std::nullopt);
  EXPECT_EQ(check::FindLastByte("", '/'), std::nullopt);
  // A trail byte 0x5C is a backslash like any other.
  EXPECT_EQ(check::FindLastByte("C:\\\x95\x5C.txt", '\\'), 4u);
}

TEST(ProgramDirectory, CutsAtTheLastSeparator) {
  EXPECT_EQ(check::ProgramDirectory("C:\\tools\\standcheck.exe", '\\'), "C:\\tools");
  EXPECT_EQ(check::ProgramDirectory("C:\\standcheck.exe", '\\'), "C:");  // drive root
  EXPECT_EQ(check::ProgramDirectory("standcheck", '/'), "");  // no separator at all
  EXPECT_EQ(check::ProgramDirectory("/usr/bin/standcheck", '/'), "/usr/bin");
  EXPECT_EQ(check::ProgramDirectory("/standcheck", '/'), "");
  EXPECT_EQ(check::ProgramDirectory("C:\\\x95\x5C\\x.exe", '\\'), "C:\\\x95\x5C");
}

TEST(FileHeading, IsThePartAfterTheLastSeparator) {
  struct {
    const char* path;
    char separator;
    const char* heading;
  } cases[] = {
      {"C:\\work\\ch1.txt", '\\', "ch1.txt"},
      {"ch1.txt", '\\', "ch1.txt"},
      {"C:/work/ch1.txt", '\\', "C:/work/ch1.txt"},
      {"C:\\work\\", '\\', ""},
      {"", '\\', ""},
      {"C:\\old.txt\\readme", '\\', "readme"},
      {"C:\\\x95\x5C.txt", '\\', ".txt"},  // the trail byte of 表 cuts too
      {"sub/a\\b.txt", '/', "a\\b.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check::FileHeading(c.path, c.separator), c.heading) << c.path;
  }
}

struct RunResult {
  std::string output;
  std::string output_at_wait;
  std::vector<std::string> opened;
  int waits;
  int status;
};

RunResult RunWith(MemoryFiles files, std::vector<std::string> args) {
  RecordingTerminal terminal;
  console::Console out(terminal);
  int status = check::RunCheck(args, '\\', files, out);
  return {terminal.output, terminal.output_at_wait, files.opened, terminal.waits, status};
}

std::string Line(std::string_view text) { return std::string(text) + "\r\n"; }
const std::string kClosing = "\r\n\r\n" + Line(console::kClosingPrompt);
const std::string kStartLines = Line(console::kStart) + "\r\n";

TEST(RunCheck, ListMissingComesFirst) {
  MemoryFiles files;
  files.files["C:\\w\\a.txt"] = kDisplay + "\n";
  RunResult run = RunWith(files, {"C:\\tool\\standcheck.exe", "C:\\w\\a.txt"});
  EXPECT_EQ(run.output, Line(console::kListMissing) + kClosing);
  EXPECT_EQ(run.opened, (std::vector<std::string>{"C:\\tool\\list.txt"}));
  EXPECT_EQ(run.waits, 1);
  EXPECT_EQ(run.status, 0);
}

TEST(RunCheck, NoFiles) {
  MemoryFiles files;
  files.files["C:\\tool\\list.txt"] = "a b c\n";
  RunResult run = RunWith(files, {"C:\\tool\\standcheck.exe"});
  EXPECT_EQ(run.output, Line(console::kNoFiles) + kClosing);
  EXPECT_EQ(run.waits, 1);
  EXPECT_EQ(run.status, 0);
}

TEST(RunCheck, ListNextToADriveRootProgram) {
  MemoryFiles files;
  files.files["C:\\list.txt"] = "";
  RunResult run = RunWith(files, {"C:\\standcheck.exe"});
  EXPECT_EQ(run.output, Line(console::kNoFiles) + kClosing);
}

TEST(RunCheck, WalksTheArgumentsInOrder) {
  MemoryFiles files;
  files.files["D:\\t\\list.txt"] = "a b c";
  files.files["C:\\w\\ch1.txt"] = kDisplay + " a b c\n" + kDisplay + " b a c\n";
  files.files["C:\\w\\memo.doc"] = kDisplay + "\n";
  RunResult run = RunWith(files, {"D:\\t\\standcheck.exe", "C:\\w\\ch1.txt", "C:\\w\\memo.doc",
                            "C:\\w\\ch9.txt", "C:\\w\\ch1.txt"});
  std::string ch1 = Line("ch1.txt") + Line("  2:" + kDisplay + " b a c");
  EXPECT_EQ(run.output, kStartLines + ch1 + Line("memo.doc") + Line(console::kNotText) +
                            Line("ch9.txt") +
                            Line("  C:\\w\\ch9.txt" + std::string(console::kFileMissingSuffix)) +
                            ch1 + kClosing);
  // The prompt is out before the wait begins; memo.doc is never opened.
  EXPECT_EQ(run.output_at_wait, run.output);
  EXPECT_EQ(run.opened, (std::vector<std::string>{"D:\\t\\list.txt", "C:\\w\\ch1.txt",
                                                  "C:\\w\\ch9.txt", "C:\\w\\ch1.txt"}));
  EXPECT_EQ(run.status, 0);
}

}  // namespace
