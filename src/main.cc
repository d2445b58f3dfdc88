// standcheck: reports the standing-picture lines of script files that name no entry
// of the list.txt next to the program.
#include <string>
#include <vector>

#include "check/check_run.h"
#include "console/console.h"
#include "platform/platform.h"
#include "system_io.h"

namespace {

int Main(int argc, platform::NativeChar** argv) {
  platform::InitProcess();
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
  system_io::SystemFiles files(names[0], names);
  system_io::SystemTerminal terminal;
  console::Console out(terminal);
  return check::RunCheck(shown, system_io::SystemPathSyntax(), files, out);
}

}  // namespace

#ifdef _WIN32
// The C runtime's wide arguments (linked with -municode): split by the same rules as
// the byte ones, but a name the ANSI code page cannot hold arrives whole.
int wmain(int argc, wchar_t** argv) { return Main(argc, argv); }
#else
int main(int argc, char** argv) { return Main(argc, argv); }
#endif
