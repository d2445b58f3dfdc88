#include <windows.h>

#include <limits>
#include <vector>

#include "platform/platform.h"

// mingw-w64's start-up expands wildcards in the arguments when this is non-zero. An
// argument such as *.txt must reach the run unchanged, so say so here rather than rely
// on the runtime's default.
extern "C" {
int _dowildcard = 0;
}

namespace platform {

const char kPathSeparator = '\\';

namespace {

// The largest piece one ReadFile or WriteFile call is handed.
constexpr std::size_t kMaxIo = std::numeric_limits<DWORD>::max() / 2;

HANDLE StandardHandle(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

}  // namespace

void InitProcess() {
  // A path on a drive without media (A:\x.txt) must fail like a missing file, not stop
  // the run with a system dialog.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

std::string ExecutablePath(const char* argv0) {
  // Deliberately small: every path over 127 bytes takes the growing branch, so it is
  // not a branch that only long-path systems ever run.
  std::vector<char> buffer(128);
  for (;;) {
    DWORD size = static_cast<DWORD>(buffer.size());
    DWORD n = GetModuleFileNameA(nullptr, buffer.data(), size);
    if (n == 0) {
      return argv0 ? argv0 : "";
    }
    if (n < size) {
      return std::string(buffer.data(), n);
    }
    // A result that fills the buffer was cut short (older systems set no error code
    // for it): grow and ask again.
    buffer.resize(buffer.size() * 2);
  }
}

InputFile::~InputFile() { Close(); }

InputFile::InputFile(InputFile&& other) noexcept : handle_(other.handle_) {
  other.handle_ = nullptr;
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

bool InputFile::Open(const std::string& path) {
  Close();
  // Writers keep their scripts open in an editor: sharing for writing is what lets the
  // open succeed then (a reader that denies writing fails with a sharing violation).
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  // CreateFileA refuses a directory without FILE_FLAG_BACKUP_SEMANTICS; this also keeps
  // a device or other odd handle that names a directory from counting as a file.
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(handle) == FILE_TYPE_DISK &&
      (!GetFileInformationByHandle(handle, &info) ||
       (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)) {
    CloseHandle(handle);
    return false;
  }
  handle_ = handle;
  return true;
}

std::size_t InputFile::Read(char* buffer, std::size_t size) {
  if (handle_ == nullptr) {
    return 0;
  }
  DWORD got = 0;
  DWORD want = static_cast<DWORD>(size < kMaxIo ? size : kMaxIo);
  if (!ReadFile(static_cast<HANDLE>(handle_), buffer, want, &got, nullptr)) {
    return 0;
  }
  return got;
}

bool InputFile::is_open() const { return handle_ != nullptr; }

void InputFile::Close() {
  if (handle_ != nullptr) {
    CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
  }
}

bool WriteStandardOutput(const char* data, std::size_t size) {
  if (size == 0) {
    return true;
  }
  HANDLE out = StandardHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr) {
    return false;
  }
  while (size > 0) {
    DWORD want = static_cast<DWORD>(size < kMaxIo ? size : kMaxIo);
    DWORD written = 0;
    // WriteFile hands the bytes over unchanged: no LF to CR LF translation and no
    // code-page conversion on a file or a pipe, and the console shows them in its own
    // code page.
    if (!WriteFile(out, data, want, &written, nullptr) || written != want) {
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

void ReadStandardInput() {
  HANDLE in = StandardHandle(STD_INPUT_HANDLE);
  if (in == nullptr) {
    return;
  }
  // A console in its default line mode completes the read when Enter is pressed; a
  // pipe or file at its end, or a broken handle, returns at once.
  char buffer[4096];
  DWORD got = 0;
  ReadFile(in, buffer, sizeof buffer, &got, nullptr);
}

}  // namespace platform
