#include "check/check_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/messages.h"
#include "test_util.h"

namespace {

using testing_util::MemoryFiles;
using testing_util::RecordingTerminal;

const std::string kDisplay = "\x83\x4c\x83\x83\x83\x89";

// Lead bytes of code page 932, the Windows ANSI code page the tool's users have.
bool IsCodePage932LeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

const check::PathSyntax kSlash{'/'};
const check::PathSyntax kBackslashBytes{'\\'};  // every byte on its own
const check::PathSyntax kCodePage932{'\\', IsCodePage932LeadByte};

TEST(FindLastSeparator, ReadsThePathAsThePlatformDoes) {
  struct {
    const char* path;
    const check::PathSyntax& syntax;
    std::optional<std::size_t> last;
  } cases[] = {
      {"a/b/c", kSlash, 3},
      {"/", kSlash, 0},
      {"abc", kSlash, std::nullopt},
      {"", kSlash, std::nullopt},
      {"sub/a\\b", kSlash, 3},
      {"C:\\\x95\x5C.txt", kBackslashBytes, 4},  // 表: its 5C is a byte like any other
      {"C:\\work\\ch1.txt", kCodePage932, 7},
      {"C:\\\x95\x5C.txt", kCodePage932, 2},                     // C:\表.txt
      {"\x95\x5C", kCodePage932, std::nullopt},                  // 表
      {"\x83\x5C\x94\x5C\x8F\x5C", kCodePage932, std::nullopt},  // ソ能十
      {"\x81\x5C\\", kCodePage932, 2},                           // ― and a separator
      // メ is 83 81: its second byte is in the lead range, so only a walk from the start
      // sees that the 5C after it stands alone.
      {"\x83\x81\\a.txt", kCodePage932, 2},
      {"\xB1\\a.txt", kCodePage932, 1},  // half-width ｱ is one byte
      {"a\\\x95", kCodePage932, 1},      // a lead byte at the end stands alone
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check::FindLastSeparator(c.path, c.syntax), c.last) << c.path;
  }
}

TEST(FileHeading, IsThePartAfterTheLastSeparator) {
  struct {
    const char* path;
    const check::PathSyntax& syntax;
    const char* heading;
  } cases[] = {
      {"C:\\work\\ch1.txt", kCodePage932, "ch1.txt"},
      {"ch1.txt", kCodePage932, "ch1.txt"},
      {"C:/work/ch1.txt", kCodePage932, "C:/work/ch1.txt"},
      {"C:\\work\\", kCodePage932, ""},
      {"", kCodePage932, ""},
      {"C:\\old.txt\\readme", kCodePage932, "readme"},
      {"\x97\x5C\x92\xE8\x95\x5C.txt", kCodePage932, "\x97\x5C\x92\xE8\x95\x5C.txt"},  // 予定表.txt
      // ソフト表\表ルート.txt
      {"\x83\x5C\x83\x74\x83\x67\x95\x5C\\\x95\x5C\x83\x8B\x81\x5B\x83\x67.txt", kCodePage932,
       "\x95\x5C\x83\x8B\x81\x5B\x83\x67.txt"},
      {"C:\\w\\\x88\xEA\x97\x97\x95\x5C", kCodePage932, "\x88\xEA\x97\x97\x95\x5C"},  // 一覧表
      {"C:\\\x95\x5C.txt", kBackslashBytes, ".txt"},
      {"sub/a\\b.txt", kSlash, "a\\b.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check::FileHeading(c.path, c.syntax), c.heading) << c.path;
  }
}

struct RunResult {
  std::string output;
  std::string output_at_wait;
  std::vector<std::string> opened;
  int waits;
  int status;
};

// Runs with the program in `files.program_directory`; the arguments are shown and
// opened alike unless `files.arguments` was set.
RunResult RunWith(MemoryFiles files, std::vector<std::string> args,
                  check::DecisionLoader load = check::LoadMatcher) {
  if (files.arguments.empty()) {
    files.arguments = args;
  }
  RecordingTerminal terminal;
  console::Console out(terminal);
  int status = check::RunCheck(args, kCodePage932, files, out, check::CheckRule{load});
  return {terminal.output, terminal.output_at_wait, files.opened, terminal.waits, status};
}

std::string Line(std::string_view text) { return std::string(text) + "\r\n"; }
const std::string kClosing = "\r\n\r\n" + Line(console::kClosingPrompt);
const std::string kStartLines = Line(console::kStart) + "\r\n";

// The three outcomes, settled in this order: no list, no script named, the check.
TEST(RunCheck, SettlesOneOutcome) {
  const std::string exe = "C:\\tool\\standcheck.exe";
  const std::string list = "C:\\tool\\list.txt";
  const std::string script = "C:\\w\\a.txt";
  struct {
    const char* what;
    bool has_list;
    std::vector<std::string> args;
    std::string output;
    std::vector<std::string> opened;
  } cases[] = {
      {"no list, a script: the list comes first",
       false,
       {exe, script},
       Line(console::kListMissing) + kClosing,
       {list}},
      {"no list, no script", false, {exe}, Line(console::kListMissing) + kClosing, {list}},
      {"a list, no script", true, {exe}, Line(console::kNoFiles) + kClosing, {list}},
      {"a list and a clean script",
       true,
       {exe, script},
       kStartLines + Line("a.txt") + kClosing,
       {list, script}},
  };
  for (const auto& c : cases) {
    MemoryFiles files;
    files.program_directory = "C:\\tool";
    if (c.has_list) {
      files.files[list] = "a b c\n";
    }
    files.files[script] = kDisplay + " a b c\n";
    RunResult run = RunWith(files, c.args);
    EXPECT_EQ(run.output, c.output) << c.what;
    EXPECT_EQ(run.opened, c.opened) << c.what;
    EXPECT_EQ(run.waits, 1) << c.what;
    EXPECT_EQ(run.status, 0) << c.what;
  }
}

TEST(RunCheck, WalksTheArgumentsInOrder) {
  MemoryFiles files;
  files.program_directory = "D:\\t";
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

TEST(RunCheck, OpensTheFileThatTheArgumentNames) {
  // The shown bytes lost a character ('?'); the file is still the one the argument
  // names, and every message shows the shown bytes.
  MemoryFiles files;
  files.program_directory = "C:\\t";
  files.files["C:\\t\\list.txt"] = "a b c";
  files.files["C:\\w\\heart.txt"] = kDisplay + " x\n";
  files.arguments = {"C:\\t\\standcheck.exe", "C:\\w\\heart.txt", "C:\\w\\gone.txt"};
  RunResult run = RunWith(files, {"C:\\t\\standcheck.exe", "C:\\w\\?.txt", "C:\\w\\??.txt"});
  EXPECT_EQ(run.output,
            kStartLines + Line("?.txt") + Line("  1:" + kDisplay + " x") + Line("??.txt") +
                Line("  C:\\w\\??.txt" + std::string(console::kFileMissingSuffix)) + kClosing);
  EXPECT_EQ(run.opened,
            (std::vector<std::string>{"C:\\t\\list.txt", "C:\\w\\heart.txt", "C:\\w\\gone.txt"}));
}

// A way of deciding that passes the lines holding "ok", and keeps the list texts it was
// given.
std::vector<std::string> loaded_lists;

class HoldsOk final : public check::LineDecision {
 public:
  bool Matches(std::string_view line) override { return line.find("ok") != line.npos; }
};

std::unique_ptr<check::LineDecision> LoadHoldsOk(check::TextReader& list) {
  std::string text;
  for (std::string_view bytes = list.Available(); !bytes.empty(); bytes = list.Available()) {
    text += bytes;
    list.Skip(bytes.size());
  }
  loaded_lists.push_back(text);
  return std::make_unique<HoldsOk>();
}

TEST(RunCheck, DecidesLinesAsTheLoaderSays) {
  MemoryFiles files;
  files.program_directory = "C:\\t";
  files.files["C:\\t\\list.txt"] = "not even entries";
  files.files["C:\\w\\a.txt"] = kDisplay + " ok\n" + kDisplay + " a b c\n";
  loaded_lists.clear();
  RunResult run = RunWith(files, {"C:\\t\\standcheck.exe"}, LoadHoldsOk);
  EXPECT_TRUE(loaded_lists.empty());  // nothing to check: the list is never read
  run = RunWith(files, {"C:\\t\\standcheck.exe", "C:\\w\\a.txt", "C:\\w\\a.txt"}, LoadHoldsOk);
  const std::string a = Line("a.txt") + Line("  2:" + kDisplay + " a b c");
  EXPECT_EQ(run.output, kStartLines + a + a + kClosing);
  EXPECT_EQ(loaded_lists, (std::vector<std::string>{"not even entries"}));  // once per run
}

// list.txt as entries "a b c\n" that run out of memory after `good` bytes: the read that
// would go past them throws, as the growth of a token's string would.
class ExhaustingList final : public check::ByteSource {
 public:
  explicit ExhaustingList(std::size_t good) : good_(good) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    if (given_ >= good_) {
      throw std::bad_alloc();
    }
    const std::size_t n = std::min(size, good_ - given_);
    for (std::size_t i = 0; i < n; ++i) {
      buffer[i] = "a b c\n"[(given_ + i) % 6];
    }
    given_ += n;
    return n;
  }

 private:
  std::size_t good_;
  std::size_t given_ = 0;
};

// The files of MemoryFiles, but list.txt, once `exhausted_after` is set, an ExhaustingList.
class ExhaustingListFiles final : public MemoryFiles {
 public:
  std::unique_ptr<check::ByteSource> OpenBesideProgram(std::string_view name) override {
    std::unique_ptr<check::ByteSource> file = MemoryFiles::OpenBesideProgram(name);
    if (exhausted_after) {
      return std::make_unique<ExhaustingList>(*exhausted_after);
    }
    return file;
  }
  std::optional<std::size_t> exhausted_after;
};

template <typename Failure>
std::unique_ptr<check::LineDecision> ReadThenFail(check::TextReader& list) {
  // The list read whole and then, as if building on it ran out, the failure.
  for (std::string_view bytes = list.Available(); !bytes.empty(); bytes = list.Available()) {
    list.Skip(bytes.size());
  }
  throw Failure("building on the list");
}

struct BadAlloc : std::bad_alloc {
  explicit BadAlloc(const char*) {}
};

TEST(RunCheck, AListThatDoesNotFitInMemoryChecksNoScript) {
  struct {
    const char* what;
    std::optional<std::size_t> exhausted_after;  // none: list.txt is "a b c\n"
    check::DecisionLoader load;
  } cases[] = {
      {"out of memory at the first read", 0, check::LoadMatcher},
      {"out of memory within a token, entries read before", 100003, check::LoadMatcher},
      {"out of memory building on the list", std::nullopt, ReadThenFail<BadAlloc>},
      {"a length no string can hold", std::nullopt, ReadThenFail<std::length_error>},
  };
  for (const auto& c : cases) {
    ExhaustingListFiles files;
    files.exhausted_after = c.exhausted_after;
    files.program_directory = "C:\\t";
    files.files["C:\\t\\list.txt"] = "a b c\n";
    files.files["C:\\w\\a.txt"] = kDisplay + " x y z\n";
    files.arguments = {"C:\\t\\standcheck.exe", "C:\\w\\a.txt", "C:\\w\\b.doc"};
    RecordingTerminal terminal;
    console::Console out(terminal);
    const int status =
        check::RunCheck(files.arguments, kCodePage932, files, out, check::CheckRule{c.load});
    EXPECT_EQ(terminal.output, kStartLines + Line(console::kListTooLarge) + kClosing) << c.what;
    EXPECT_EQ(terminal.output_at_wait, terminal.output) << c.what;
    EXPECT_EQ(files.opened, (std::vector<std::string>{"C:\\t\\list.txt"})) << c.what;
    EXPECT_EQ(terminal.waits, 1) << c.what;
    EXPECT_EQ(status, 0) << c.what;
  }
}

// A list that is read only in part, or saved as UTF-8 or UTF-16, is given up whole: its
// message, and no script is opened. A failed read comes first: the bytes read are not
// the whole list, whatever they look like.
TEST(RunCheck, AListThatCannotBeReadWholeOrAsShiftJisChecksNoScript) {
  const std::string utf8 = "\xE7\xBE\x8E \xE5\x92\xB2 \xE7\xAC\x91\n";  // 美 咲 笑
  struct {
    const char* what;
    std::string list;
    std::optional<int> good_reads;
    std::string_view message;
  } cases[] = {
      {"a read fails", "a b c\n", 0, console::kListIncomplete},
      {"a read fails after a UTF-8 start", utf8, 1, console::kListIncomplete},
      {"UTF-8", utf8, std::nullopt, console::kListSavedAsUtf8},
      {"UTF-16",
       std::string("\xFF\xFE"
                   "a\0 \0b\0 \0c\0",
                   12),
       std::nullopt, console::kListSavedAsUtf16},
  };
  for (const auto& c : cases) {
    MemoryFiles files;
    files.program_directory = "C:\\t";
    files.files["C:\\t\\list.txt"] = c.list;
    if (c.good_reads) {
      files.fail_after_reads["C:\\t\\list.txt"] = *c.good_reads;
    }
    files.files["C:\\w\\a.txt"] = kDisplay + " x y z\n";
    RunResult run = RunWith(files, {"C:\\t\\standcheck.exe", "C:\\w\\a.txt", "C:\\w\\b.doc"});
    EXPECT_EQ(run.output, kStartLines + Line(c.message) + kClosing) << c.what;
    EXPECT_EQ(run.opened, (std::vector<std::string>{"C:\\t\\list.txt"})) << c.what;
    EXPECT_EQ(run.waits, 1) << c.what;
    EXPECT_EQ(run.status, 0) << c.what;
  }
}

}  // namespace
