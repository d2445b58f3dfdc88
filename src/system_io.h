// The platform layer behind the interfaces that the check and the console work with.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "check/check_run.h"
#include "check/text_reader.h"
#include "console/console.h"
#include "platform/platform.h"

namespace system_io {

/// An opened file as the bytes that the text reader takes in.
class SystemFile : public check::ByteSource {
 public:
  explicit SystemFile(platform::InputFile file) : file_(std::move(file)) {}
  std::size_t Read(char* buffer, std::size_t size) override { return file_.Read(buffer, size); }

 private:
  platform::InputFile file_;
};

/// Files opened by path for reading only; null when a file does not open.
class SystemFiles : public check::FileOpener {
 public:
  std::unique_ptr<check::ByteSource> Open(const std::string& path) override {
    platform::InputFile file;
    if (!file.Open(path)) {
      return nullptr;
    }
    return std::make_unique<SystemFile>(std::move(file));
  }
};

/// Standard output and standard input of the process.
class SystemTerminal : public console::Terminal {
 public:
  bool Write(const char* data, std::size_t size) override {
    return platform::WriteStandardOutput(data, size);
  }
  void WaitForInput() override { platform::ReadStandardInput(); }
};

}  // namespace system_io
