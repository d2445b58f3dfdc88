// standcheck: reports the standing-picture lines of script files that name no entry
// of the list.txt next to the program.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "check/check_run.h"
#include "console/console.h"
#include "platform/platform.h"

namespace {

class SystemFile : public check::ByteSource {
 public:
  explicit SystemFile(platform::InputFile file) : file_(std::move(file)) {}
  std::size_t Read(char* buffer, std::size_t size) override { return file_.Read(buffer, size); }

 private:
  platform::InputFile file_;
};

class SystemFiles : public check::FileOpener {
 public:
  std::unique_ptr<check::ByteSource> Open(const std::string& path) override {
    platform::InputFile file;
    if (!file.Open(path)) {
      return nullptr;
    }
    return std::make_unique<SystemFile>(std::move(file));
  }
};

class SystemTerminal : public console::Terminal {
 public:
  bool Write(const char* data, std::size_t size) override {
    return platform::WriteStandardOutput(data, size);
  }
  void WaitForInput() override { platform::ReadStandardInput(); }
};

}  // namespace

int main(int argc, char** argv) {
  platform::InitProcess();
  std::vector<std::string> args(argv, argv + argc);
  std::string program = platform::ExecutablePath(argc > 0 ? argv[0] : nullptr);
  if (args.empty()) {
    args.push_back(std::move(program));
  } else {
    args[0] = std::move(program);
  }
  SystemFiles files;
  SystemTerminal terminal;
  console::Console out(terminal);
  return check::RunCheck(args, platform::kPathSeparator, files, out);
}
