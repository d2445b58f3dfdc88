// Test helper: holds a file open for writing the way an editor does (others may only
// read it) until its standard input ends. Prints "held" once the file is open.
//
//   hold_open.exe PATH
#include <windows.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    return 2;
  }
  HANDLE file = CreateFileA(argv[1], GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return 1;
  }
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD n = 0;
  WriteFile(out, "held\n", 5, &n, nullptr);
  char buffer[64];
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  while (ReadFile(in, buffer, sizeof buffer, &n, nullptr) && n > 0) {
  }
  CloseHandle(file);
  return 0;
}
