// standcheck: reports the standing-picture lines of script files that name no entry
// of the list.txt next to the program.
#include "system_io.h"

#ifdef _WIN32
// The C runtime's wide arguments (linked with -municode): split by the same rules as
// the byte ones, but a name the ANSI code page cannot hold arrives whole.
int wmain(int argc, wchar_t** argv) { return system_io::RunOnSystem(argc, argv); }
#else
int main(int argc, char** argv) { return system_io::RunOnSystem(argc, argv); }
#endif
