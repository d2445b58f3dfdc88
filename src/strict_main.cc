// standcheck-strict: reports the standing-picture lines of script files that name no
// entry of the list.txt next to the program as three whole words of the line.
#include "check/check_run.h"
#include "console/messages.h"
#include "system_io.h"

namespace {

const check::CheckRule kByWords{check::LoadWordMatcher, console::kStartByWords};

}  // namespace

#ifdef _WIN32
// The C runtime's wide arguments (linked with -municode), as for standcheck.
int wmain(int argc, wchar_t** argv) { return system_io::RunOnSystem(argc, argv, kByWords); }
#else
int main(int argc, char** argv) { return system_io::RunOnSystem(argc, argv, kByWords); }
#endif
