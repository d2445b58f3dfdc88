// The only code of the tool that talks to the operating system. One header, one
// implementation per platform (platform_posix.cc, platform_win32.cc); everything
// else works on bytes handed to it.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

/// The byte that separates path components: '/' on POSIX, the backslash on Windows.
/// The program directory and every file heading are cut at its last occurrence.
extern const char kPathSeparator;

/// Prepares the process for byte-exact console work: standard output and input in
/// binary, and a closed pipe on standard output reported as a failed write instead of
/// a signal that ends the process. On Windows, also no system dialog for a path on a
/// drive without media: such a file just fails to open.
void InitProcess();

/// The full path of the running executable, at any length. Falls back to `argv0`
/// when the system cannot tell.
std::string ExecutablePath(const char* argv0);

/// A file opened for reading only. It is never created, and other programs may read
/// and write it meanwhile. Closed when the object goes away.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  /// Opens an existing regular file. A missing file, a directory and a file that may
  /// not be read all fail alike and leave the object closed.
  bool Open(const std::string& path);

  /// Reads up to `size` bytes into `buffer` and returns how many arrived. 0 means the
  /// end of the file; a read fault counts as the end too.
  std::size_t Read(char* buffer, std::size_t size);

  bool is_open() const;

 private:
  void Close();
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

/// Hands `size` bytes to the standard output handle before it returns. False when the
/// system reports an error or takes fewer bytes.
bool WriteStandardOutput(const char* data, std::size_t size);

/// Reads standard input through a buffer and drops what it got: in a console this
/// returns when Enter is pressed. Returns at once at the end of input or on an error.
void ReadStandardInput();

}  // namespace platform
