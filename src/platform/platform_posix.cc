#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/platform.h"

namespace platform {

const char kPathSeparator = '/';

void InitProcess() {
  // A reader that goes away must not end the run: the write fails with EPIPE instead,
  // and the run still reaches its closing wait.
  signal(SIGPIPE, SIG_IGN);
}

std::string ExecutablePath(const char* argv0) {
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

InputFile::InputFile(InputFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool InputFile::Open(const std::string& path) {
  Close();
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
  if (size == 0) {
    return true;
  }
  ssize_t n;
  do {
    n = write(STDOUT_FILENO, data, size);
  } while (n < 0 && errno == EINTR);
  return n >= 0 && static_cast<std::size_t>(n) == size;
}

void ReadStandardInput() {
  char buffer[4096];
  ssize_t n;
  do {
    n = read(STDIN_FILENO, buffer, sizeof buffer);
  } while (n < 0 && errno == EINTR);
}

}  // namespace platform
