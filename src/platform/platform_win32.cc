#include <windows.h>

#include <limits>
#include <optional>
#include <vector>

#include "platform/long_path.h"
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

// `path` made full against the working directory, as the system would; `path` itself
// when that fails.
std::wstring FullPath(const std::wstring& path) {
  std::vector<wchar_t> buffer(path.size() + MAX_PATH);
  for (;;) {
    DWORD size = static_cast<DWORD>(buffer.size());
    DWORD n = GetFullPathNameW(path.c_str(), size, buffer.data(), nullptr);
    if (n == 0) {
      return path;
    }
    if (n < size) {
      return std::wstring(buffer.data(), n);
    }
    // Too small: n is the size needed, terminator included.
    buffer.resize(n);
  }
}

// A pipe in non-blocking mode (PIPE_NOWAIT) takes nothing while it is full, and
// WriteFile then reports success with no byte written.
bool IsNonBlockingPipe(HANDLE handle) {
  DWORD state = 0;
  return GetFileType(handle) == FILE_TYPE_PIPE &&
         GetNamedPipeHandleStateW(handle, &state, nullptr, nullptr, nullptr, nullptr, 0) &&
         (state & PIPE_NOWAIT) != 0;
}

}  // namespace

void InitProcess() {
  // A path on a drive without media (A:\x.txt) must fail like a missing file, not stop
  // the run with a system dialog.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

bool IsLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte) != FALSE; }

std::string ShownBytes(const NativeName& name) {
  if (name.empty()) {
    return std::string();
  }
  // No flags and no default character of our own: the code page's best fit or its '?'
  // stands for a character it lacks, as in the system's own byte view of the name.
  int length = static_cast<int>(name.size());
  int size = WideCharToMultiByte(CP_ACP, 0, name.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) {
    return std::string();
  }
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, name.data(), length, bytes.data(), size, nullptr, nullptr);
  return bytes;
}

NativeName ExecutablePath(const wchar_t* argv0) {
  // Deliberately small: every path over 127 characters takes the growing branch, so it
  // is not a branch that only long-path systems ever run.
  std::vector<wchar_t> buffer(128);
  for (;;) {
    DWORD size = static_cast<DWORD>(buffer.size());
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), size);
    if (n == 0) {
      return argv0 ? argv0 : L"";
    }
    if (n < size) {
      return NativeName(buffer.data(), n);
    }
    // A result that fills the buffer was cut short (older systems set no error code
    // for it): grow and ask again.
    buffer.resize(buffer.size() * 2);
  }
}

NativeName PathBeside(const NativeName& file, std::string_view name) {
  // In UTF-16 a backslash is always a separator: no second byte can look like one.
  std::size_t last = file.rfind(L'\\');
  NativeName path = file.substr(0, last == NativeName::npos ? 0 : last);
  path += L'\\';
  path.append(name.begin(), name.end());
  return path;
}

InputFile::~InputFile() { Close(); }

InputFile::InputFile(InputFile&& other) noexcept : handle_(other.handle_), failed_(other.failed_) {
  other.handle_ = nullptr;
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    failed_ = other.failed_;
    other.handle_ = nullptr;
  }
  return *this;
}

bool InputFile::Open(const NativeName& path) {
  Close();
  failed_ = false;
  std::optional<std::wstring> long_form = LongPathForm(FullPath(path));
  // Writers keep their scripts open in an editor: sharing for writing is what lets the
  // open succeed then (a reader that denies writing fails with a sharing violation).
  HANDLE handle = CreateFileW(long_form ? long_form->c_str() : path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  // CreateFileW refuses a directory without FILE_FLAG_BACKUP_SEMANTICS; this also keeps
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
    failed_ = true;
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
    if (!WriteFile(out, data, want, &written, nullptr)) {
      return false;
    }
    if (written == 0) {
      // Nothing taken: a full non-blocking pipe is waited for; anything else would
      // take nothing next time too.
      if (!IsNonBlockingPipe(out)) {
        return false;
      }
      Sleep(1);
      continue;
    }
    // A short count is no failure (a non-blocking pipe takes what fits): go on with
    // the rest.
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
