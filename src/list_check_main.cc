// listcheck: says what in the list.txt next to the program will make the standing-picture
// check's report wrong; scripts dropped on it show which entries no line uses.
#include "check/list_check_run.h"
#include "system_io.h"

#ifdef _WIN32
// The C runtime's wide arguments (linked with -municode), as standcheck takes them.
int wmain(int argc, wchar_t** argv) {
  return system_io::RunProgramOnSystem(argc, argv, check::RunListCheck,
                                       system_io::Output::kBatched);
}
#else
int main(int argc, char** argv) {
  return system_io::RunProgramOnSystem(argc, argv, check::RunListCheck,
                                       system_io::Output::kBatched);
}
#endif
