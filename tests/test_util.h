// Helpers shared by the unit tests and the fuzz targets: in-memory files, a recording
// terminal and the plain model of text reading.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_run.h"
#include "check/text_reader.h"
#include "console/console.h"

namespace testing_util {

/// The bytes a file delivers under text-mode reading: cut at the first Ctrl-Z, every
/// CR dropped. Written without the tool's reader, as the reference for it.
inline std::string ReadAsText(std::string_view raw) {
  std::string text;
  for (char byte : raw) {
    if (byte == '\x1a') {
      break;
    }
    if (byte != '\r') {
      text += byte;
    }
  }
  return text;
}

/// The bytes of a string, handed out at most `piece` bytes per read, so that tests can
/// cut the text anywhere. With `good_reads`, every read after that many fails, as a
/// read of a file does whose disk or share is gone.
class StringSource : public check::ByteSource {
 public:
  explicit StringSource(std::string bytes, std::size_t piece = 1 << 20,
                        std::optional<int> good_reads = std::nullopt)
      : bytes_(std::move(bytes)), piece_(piece), good_reads_(good_reads) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    if (good_reads_ && reads_ >= *good_reads_) {
      faulted_ = true;
      return 0;
    }
    std::size_t n = std::min({size, piece_, bytes_.size() - offset_});
    std::memcpy(buffer, bytes_.data() + offset_, n);
    offset_ += n;
    ++reads_;
    return n;
  }
  bool Faulted() const override { return faulted_; }
  int reads() const { return reads_; }

 private:
  std::string bytes_;
  std::size_t piece_;
  std::optional<int> good_reads_;
  std::size_t offset_ = 0;
  int reads_ = 0;
  bool faulted_ = false;
};

/// Records every piece written, and can refuse writes from the n-th on.
class RecordingTerminal : public console::Terminal {
 public:
  bool Write(const char* data, std::size_t size) override {
    ++writes;
    if (writes > accept_writes) {
      return false;
    }
    pieces.emplace_back(data, size);
    output.append(data, size);
    return true;
  }
  void WaitForInput() override {
    ++waits;
    output_at_wait = output;
  }

  std::string output;
  std::string output_at_wait;
  std::vector<std::string> pieces;
  int writes = 0;
  int waits = 0;
  int accept_writes = 1 << 30;
};

/// Files by path, in memory; a path that is not there does not open. The program lies
/// in `program_directory` (joined to names with a backslash), and argument i names the
/// path `arguments[i]`.
class MemoryFiles : public check::FileOpener {
 public:
  std::unique_ptr<check::ByteSource> OpenBesideProgram(std::string_view name) override {
    return Open(program_directory + "\\" + std::string(name));
  }
  std::unique_ptr<check::ByteSource> OpenArgument(std::size_t index) override {
    return Open(arguments.at(index));
  }
  std::unique_ptr<check::ByteSource> Open(const std::string& path) {
    opened.push_back(path);
    auto it = files.find(path);
    if (it == files.end()) {
      return nullptr;
    }
    auto fault = fail_after_reads.find(path);
    return std::make_unique<StringSource>(
        it->second, 1 << 20,
        fault == fail_after_reads.end() ? std::nullopt : std::optional<int>(fault->second));
  }
  std::map<std::string, std::string> files;
  /// Files whose reads fail after this many.
  std::map<std::string, int> fail_after_reads;
  std::string program_directory;
  std::vector<std::string> arguments;
  std::vector<std::string> opened;
};

}  // namespace testing_util
