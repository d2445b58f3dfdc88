// A script generated on the fly, too large to hold: more than 2^31 lines, which only a
// line counter wider than 32 bits numbers right (about a second).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "check/script_scan.h"
#include "scan_util.h"
#include "test_util.h"

namespace {

// `count` empty lines, then `last`, without holding them in memory.
class EmptyLinesThen : public check::ByteSource {
 public:
  EmptyLinesThen(std::uint64_t count, std::string last) : left_(count), last_(std::move(last)) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    if (left_ > 0) {
      std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left_, size));
      std::memset(buffer, '\n', n);
      left_ -= n;
      return n;
    }
    std::size_t n = std::min(size, last_.size() - offset_);
    std::memcpy(buffer, last_.data() + offset_, n);
    offset_ += n;
    return n;
  }

 private:
  std::uint64_t left_;
  std::string last_;
  std::size_t offset_ = 0;
};

TEST(ScanScript, CountsLinesPastTwoToThe31) {
  const std::string faulty = std::string(check::kDisplayMarker) + " x";
  EmptyLinesThen source(std::uint64_t{1} << 31, faulty + "\n");
  check::TextReader text(source);
  testing_util::RecordingTerminal terminal;
  console::Console out(terminal);
  testing_util::ScanWithList(text, {}, out);
  // A 32-bit counter would have wrapped to -2147483647 here.
  EXPECT_EQ(terminal.output, "  2147483649:" + faulty + "\r\n");
}

}  // namespace
