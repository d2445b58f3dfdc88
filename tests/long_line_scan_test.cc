// Slow: a script generated on the fly, too large to hold (ctest label "slow"): a line
// longer than a 32-bit address space.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "check/script_scan.h"
#include "console/messages.h"
#include "scan_util.h"
#include "test_util.h"

namespace {

// `head`, then `count` bytes of 'a' with no line end, then `tail`, without holding them.
class LongLine : public check::ByteSource {
 public:
  LongLine(std::string head, std::uint64_t count, std::string tail)
      : head_(std::move(head)), left_(count), tail_(std::move(tail)) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    if (!head_.empty()) {
      std::size_t n = std::min(size, head_.size());
      std::memcpy(buffer, head_.data(), n);
      head_.erase(0, n);
      return n;
    }
    if (left_ > 0) {
      std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left_, size));
      std::memset(buffer, 'a', n);
      left_ -= n;
      return n;
    }
    std::size_t n = std::min(size, tail_.size());
    std::memcpy(buffer, tail_.data(), n);
    tail_.erase(0, n);
    return n;
  }

 private:
  std::string head_;
  std::uint64_t left_;
  std::string tail_;
};

std::string ScanSource(check::ByteSource& source) {
  check::TextReader text(source);
  testing_util::RecordingTerminal terminal;
  console::Console out(terminal);
  testing_util::ScanWithList(text, {}, out);
  return terminal.output;
}

// In a 32-bit process a line of 5 GiB cannot be held: the scan of its file ends there
// with the line that says so, no exception escapes, and the next file is scanned as ever. (A 64-bit
// process could hold it; the end-to-end test long_line.py covers that build under a memory limit.)
TEST(ScanScript, EndsAtALineLongerThanTheAddressSpace) {
  if (sizeof(void*) > 4) {
    GTEST_SKIP() << "needs a 32-bit address space";
  }
  const std::string faulty = std::string(check::kDisplayMarker) + " x";
  LongLine source(faulty + "\n" + faulty, std::uint64_t{5} << 30, "\n" + faulty + "\n");
  EXPECT_EQ(ScanSource(source),
            "  1:" + faulty + "\r\n" + std::string(console::kFileIncomplete) + "\r\n");
  LongLine next(faulty + "\n", 0, "");
  EXPECT_EQ(ScanSource(next), "  1:" + faulty + "\r\n");
}

}  // namespace
