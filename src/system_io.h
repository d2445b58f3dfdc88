// The platform layer behind the interfaces that the check and the console work with.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/check_run.h"
#include "check/engine/prices.h"
#include "check/text_reader.h"
#include "console/console.h"
#include "platform/platform.h"

namespace system_io {

/// An opened file as the bytes that the text reader takes in.
class SystemFile : public check::ByteSource {
 public:
  explicit SystemFile(platform::InputFile file) : file_(std::move(file)) {}
  std::size_t Read(char* buffer, std::size_t size) override { return file_.Read(buffer, size); }
  bool Faulted() const override { return file_.failed(); }

 private:
  platform::InputFile file_;
};

/// The files of one run, opened for reading only by the names the platform gave: the
/// program's own path and the command-line arguments, in the system's spelling.
class SystemFiles : public check::FileOpener {
 public:
  SystemFiles(platform::NativeName program, std::vector<platform::NativeName> arguments)
      : program_(std::move(program)), arguments_(std::move(arguments)) {}

  std::unique_ptr<check::ByteSource> OpenBesideProgram(std::string_view name) override {
    return Open(platform::PathBeside(program_, name));
  }
  /// Null also for an index beyond the arguments.
  std::unique_ptr<check::ByteSource> OpenArgument(std::size_t index) override {
    return index < arguments_.size() ? Open(arguments_[index]) : nullptr;
  }

  /// The file `path`; null when it does not open.
  static std::unique_ptr<check::ByteSource> Open(const platform::NativeName& path) {
    platform::InputFile file;
    if (!file.Open(path)) {
      return nullptr;
    }
    return std::make_unique<SystemFile>(std::move(file));
  }

 private:
  platform::NativeName program_;
  std::vector<platform::NativeName> arguments_;
};

/// How this platform reads the shown bytes of a path.
inline check::PathSyntax SystemPathSyntax() {
  return check::PathSyntax{platform::kPathSeparator, platform::IsLeadByte};
}

/// Standard output and standard input of the process.
class SystemTerminal : public console::Terminal {
 public:
  bool Write(const char* data, std::size_t size) override {
    return platform::WriteStandardOutput(data, size);
  }
  void WaitForInput() override { platform::ReadStandardInput(); }
};

/// One program's whole run: from the arguments as shown (argument 0 the program's own
/// path), with the system's path syntax, files and console, to the exit status.
using ProgramRun =
    std::function<int(const std::vector<std::string>& shown, const check::PathSyntax& syntax,
                      check::FileOpener& files, console::Console& out)>;

/// How a program's output reaches standard output: each piece before its write returns
/// (the checks, whose report a writer may watch grow), or in batches that all go out
/// before the closing wait (a program that writes a long report at its end).
enum class Output { kEachPiece, kBatched };

/// The whole process: `run` over the command line `argv` of `argc` arguments, with this
/// system's files, path syntax and terminal.
inline int RunProgramOnSystem(int argc, platform::NativeChar** argv, const ProgramRun& run,
                              Output output = Output::kEachPiece) {
  platform::InitProcess();
  // The matchers time their lines' work: the processor's counter is finer and quicker
  // to read than the system's clocks.
  check::UseTicks(&platform::CycleCount);
  std::vector<platform::NativeName> names(argv, argv + argc);
  if (names.empty()) {
    names.emplace_back();
  }
  // Argument 0 is whatever started the program; the program is its own executable.
  names[0] = platform::ExecutablePath(argc > 0 ? argv[0] : nullptr);
  std::vector<std::string> shown;
  for (const platform::NativeName& name : names) {
    shown.push_back(platform::ShownBytes(name));
  }
  SystemFiles files(names[0], names);
  SystemTerminal system;
  console::BatchingTerminal batched(system);
  console::Console out(output == Output::kBatched ? static_cast<console::Terminal&>(batched)
                                                  : system);
  return run(shown, SystemPathSyntax(), files, out);
}

/// The check of the scripts on the command line, deciding lines by `rule`.
inline int RunOnSystem(int argc, platform::NativeChar** argv,
                       const check::CheckRule& rule = check::CheckRule{}) {
  return RunProgramOnSystem(
      argc, argv,
      [&rule](const std::vector<std::string>& shown, const check::PathSyntax& syntax,
              check::FileOpener& files,
              console::Console& out) { return check::RunCheck(shown, syntax, files, out, rule); });
}

}  // namespace system_io
