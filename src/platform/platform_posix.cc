#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "platform/platform.h"

namespace platform {

const char kPathSeparator = '/';

namespace {

// The most one write(2) is handed; larger counts are not portable.
constexpr std::size_t kMaxWrite = static_cast<std::size_t>(SSIZE_MAX);

// Blocks until `fd` can take bytes again (or reports an error, which the next write
// then shows). False when the wait itself fails.
bool WaitUntilWritable(int fd) {
  pollfd entry{};
  entry.fd = fd;
  entry.events = POLLOUT;
  for (;;) {
    int n = poll(&entry, 1, -1);
    if (n > 0) {
      return true;
    }
    if (n < 0 && errno != EINTR) {
      return false;
    }
  }
}

}  // namespace

void InitProcess() {
  // A reader that goes away must not end the run: the write fails with EPIPE instead,
  // and the run still reaches its closing wait.
  signal(SIGPIPE, SIG_IGN);
}

bool IsLeadByte(unsigned char) { return false; }

std::string ShownBytes(const NativeName& name) { return name; }

NativeName PathBeside(const NativeName& file, std::string_view name) {
  std::size_t last = file.rfind(kPathSeparator);
  NativeName path = file.substr(0, last == NativeName::npos ? 0 : last);
  path += kPathSeparator;
  path += name;
  return path;
}

NativeName ExecutablePath(const char* argv0) {
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) {
      return argv0 ? argv0 : "";
    }
    if (static_cast<std::size_t>(n) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(n));
    }
    // The link may have been cut at the buffer's end: grow and ask again.
    buffer.resize(buffer.size() * 2);
  }
}

InputFile::~InputFile() { Close(); }

InputFile::InputFile(InputFile&& other) noexcept : fd_(other.fd_), failed_(other.failed_) {
  other.fd_ = -1;
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    failed_ = other.failed_;
    other.fd_ = -1;
  }
  return *this;
}

bool InputFile::Open(const NativeName& path) {
  Close();
  failed_ = false;
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return false;
  }
  // open(2) takes a directory for reading; the tool treats it like a missing file.
  struct stat info;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

std::size_t InputFile::Read(char* buffer, std::size_t size) {
  if (fd_ < 0) {
    return 0;
  }
  for (;;) {
    ssize_t n = read(fd_, buffer, size);
    if (n >= 0) {
      return static_cast<std::size_t>(n);
    }
    if (errno != EINTR) {
      failed_ = true;
      return 0;
    }
  }
}

bool InputFile::is_open() const { return fd_ >= 0; }

void InputFile::Close() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
}

bool WriteStandardOutput(const char* data, std::size_t size) {
  // Linux takes at most about 2 GiB per call, and a non-blocking pipe takes what fits:
  // a short count is normal, and the rest goes in the next call.
  while (size > 0) {
    std::size_t want = size < kMaxWrite ? size : kMaxWrite;
    ssize_t n = write(STDOUT_FILENO, data, want);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Standard output is in non-blocking mode (a shared pipe whose other user set it):
      // wait until the reader makes room.
      if (!WaitUntilWritable(STDOUT_FILENO)) {
        return false;
      }
    } else {
      // An error, or a call that took nothing without saying why: later calls would
      // not do better.
      return false;
    }
  }
  return true;
}

void ReadStandardInput() {
  char buffer[4096];
  ssize_t n;
  do {
    n = read(STDIN_FILENO, buffer, sizeof buffer);
  } while (n < 0 && errno == EINTR);
}

}  // namespace platform
