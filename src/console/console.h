// The console operations: every byte of output goes through Console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace console {

/// The system side of the console: standard output and standard input.
class Terminal {
 public:
  virtual ~Terminal() = default;
  /// Hands the bytes to standard output before returning; false when they were not
  /// all taken.
  virtual bool Write(const char* data, std::size_t size) = 0;
  /// Waits for input (Enter in a console) and drops it; returns at once at the end
  /// of input or on an error.
  virtual void WaitForInput() = 0;
};

/// Passes what is written to `terminal` in batches of up to kBatch bytes: for a report of
/// many short lines, whose writes would otherwise cost a system call each. Everything
/// held goes out before a wait, so the closing prompt is on screen before the program
/// waits, and when the batching ends. A batch the terminal does not take in full makes
/// every later write fail, as a write of its own would.
class BatchingTerminal final : public Terminal {
 public:
  static constexpr std::size_t kBatch = 16 * 1024;

  explicit BatchingTerminal(Terminal& terminal) : terminal_(terminal) {}
  ~BatchingTerminal() override { Flush(); }
  BatchingTerminal(const BatchingTerminal&) = delete;
  BatchingTerminal& operator=(const BatchingTerminal&) = delete;

  bool Write(const char* data, std::size_t size) override;
  void WaitForInput() override;

 private:
  bool Flush();

  Terminal& terminal_;
  char held_[kBatch];
  std::size_t size_ = 0;
  bool failed_ = false;
};

/// Writes output lines piece by piece. Each piece reaches the terminal before its
/// call returns, with every LF turned into CR LF and all other bytes unchanged. The
/// first write the terminal does not take in full sets the failed state, and from
/// then on nothing more is written; the run is never told.
class Console {
 public:
  explicit Console(Terminal& terminal) : terminal_(terminal) {}

  void WriteText(std::string_view text);

  /// Decimal digits, a minus sign only for negative values, no fill.
  void WriteNumber(std::int64_t value);

  /// Ends the current line with CR LF.
  void EndLine();

  /// One report line: the indent, `number`, the number separator, `text` and the line
  /// end, as those pieces would write it, but in one write when the text is short:
  /// a script with many faulty lines would otherwise cost a system call per piece.
  void WriteReport(std::int64_t number, std::string_view text);

  /// Two empty lines and the closing prompt.
  void WriteClosing();

  /// Waits for one key before the run ends, even when output failed.
  void WaitForKey() { terminal_.WaitForInput(); }

  bool failed() const { return failed_; }

 private:
  void Put(const char* data, std::size_t size);
  // The decimal digits of `value`, written backwards from `end`; returns their start.
  static char* Digits(std::int64_t value, char* end);

  Terminal& terminal_;
  bool failed_ = false;
};

}  // namespace console
