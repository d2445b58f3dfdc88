// standcheck: reports the standing-picture lines of script files that name no entry
// of the list.txt next to the program.
#include <string>
#include <utility>
#include <vector>

#include "check/check_run.h"
#include "console/console.h"
#include "platform/platform.h"
#include "system_io.h"

int main(int argc, char** argv) {
  platform::InitProcess();
  std::vector<std::string> args(argv, argv + argc);
  std::string program = platform::ExecutablePath(argc > 0 ? argv[0] : nullptr);
  if (args.empty()) {
    args.push_back(std::move(program));
  } else {
    args[0] = std::move(program);
  }
  system_io::SystemFiles files;
  system_io::SystemTerminal terminal;
  console::Console out(terminal);
  return check::RunCheck(args, platform::kPathSeparator, files, out);
}
