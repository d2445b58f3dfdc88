// The only code of the tool that talks to the operating system. One header, one
// implementation per platform (platform_posix.cc, platform_win32.cc); everything
// else works on bytes handed to it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

/// A character of a name in the system's own spelling: bytes on POSIX, UTF-16 code
/// units on Windows, where only the wide calls take every name a user can make.
#ifdef _WIN32
using NativeChar = wchar_t;
#else
using NativeChar = char;
#endif
using NativeName = std::basic_string<NativeChar>;

/// The byte that separates path components in shown names: '/' on POSIX, the
/// backslash on Windows. File headings are cut at its last occurrence.
extern const char kPathSeparator;

/// True for a byte that begins a double-byte character in shown names: a lead byte of
/// the ANSI code page on Windows (81-9F and E0-FC in code page 932); never on POSIX.
bool IsLeadByte(unsigned char byte);

/// A count that grows with time, for timings of which only ratios are used: the
/// processor's time-stamp counter on x86 (a read takes some nanoseconds, where the
/// system's clocks take tens, and 100 under wine), else the steady clock's.
double CycleCount();

/// Prepares the process for byte-exact console work: standard output and input in
/// binary, and a closed pipe on standard output reported as a failed write instead of
/// a signal that ends the process. On Windows, also no system dialog for a path on a
/// drive without media: such a file just fails to open.
void InitProcess();

/// The bytes the tool prints and tests for `name`. On Windows: the name in the ANSI
/// code page, each character the code page lacks replaced by its default character
/// ('?'), which is what the system's own byte calls would have shown. On POSIX: the
/// name itself.
std::string ShownBytes(const NativeName& name);

/// The full path of the running executable, at any length. Falls back to `argv0`
/// when the system cannot tell.
NativeName ExecutablePath(const NativeChar* argv0);

/// The path of the file `name` (ASCII) in the directory that holds `file`: `file` cut
/// at its last separator, then a separator and `name`. A `file` without a separator
/// gives a separator and `name`.
NativeName PathBeside(const NativeName& file, std::string_view name);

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
  /// not be read all fail alike and leave the object closed. On Windows a path whose
  /// full form is beyond the system's 260-character limit is opened by its long form.
  bool Open(const NativeName& path);

  /// Reads up to `size` bytes into `buffer` and returns how many arrived. 0 means the
  /// end of the file, or a fault: then `failed` says which. On POSIX a read that a
  /// signal interrupts is tried again.
  std::size_t Read(char* buffer, std::size_t size);

  bool is_open() const;
  /// True once a read has failed: the system reported an error rather than the end.
  bool failed() const { return failed_; }

 private:
  void Close();
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
  bool failed_ = false;
};

/// Hands all `size` bytes to the standard output handle before it returns: a call the
/// system takes only part of goes on with the rest, and standard output in
/// non-blocking mode is waited for. False when the system reports an error or takes
/// nothing at all.
bool WriteStandardOutput(const char* data, std::size_t size);

/// Reads standard input through a buffer and drops what it got: in a console this
/// returns when Enter is pressed. Returns at once at the end of input or on an error.
void ReadStandardInput();

}  // namespace platform
