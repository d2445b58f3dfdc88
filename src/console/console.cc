/*
 * Turns text and numbers into bytes for a Terminal. Console's writers all end in Put, which keeps
 * the failed state, so no caller tests for errors between pieces. BatchingTerminal, a Terminal
 * itself, wraps another one and keeps its own failure flag; its buffer goes out when the next
 * write would not fit, before a wait and on destruction.
 */
#include "console/console.h"

#include <cstring>
#include <string>

#include "console/messages.h"

namespace console {

void Console::Put(const char* data, std::size_t size) {
  if (failed_ || size == 0) {
    return;
  }
  if (!terminal_.Write(data, size)) {
    failed_ = true;
  }
}

void Console::WriteText(std::string_view text) {
  if (text.find('\n') == std::string_view::npos) {
    Put(text.data(), text.size());
    return;
  }
  std::string converted;
  converted.reserve(text.size() + 16);
  for (char byte : text) {
    if (byte == '\n') {
      // A CR already in the text stays, so CR LF goes out as CR CR LF.
      converted += '\r';
    }
    converted += byte;
  }
  Put(converted.data(), converted.size());
}

char* Console::Digits(std::int64_t value, char* end) {
  char* begin = end;
  // Work on the magnitude as unsigned so that the most negative value needs no
  // special case.
  std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  // Tests after the first digit, so that 0 still gives "0".
  do {
    *--begin = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) {
    *--begin = '-';
  }
  return begin;
}

void Console::WriteNumber(std::int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters; no terminator is written.
  char digits[24];
  char* const end = digits + sizeof digits;
  const char* const begin = Digits(value, end);
  Put(begin, static_cast<std::size_t>(end - begin));
}

void Console::EndLine() { Put("\r\n", 2); }

void Console::WriteReport(std::int64_t number, std::string_view text) {
  // Room for the longest number; longer texts, and texts with a line feed to turn into
  // CR LF, go piece by piece.
  constexpr std::size_t kMostText = 4096;
  char line[kIndent.size() + 24 + kNumberSeparator.size() + kMostText + 2];
  if (text.size() > kMostText || text.find('\n') != std::string_view::npos) {
    WriteText(kIndent);
    WriteNumber(number);
    WriteText(kNumberSeparator);
    WriteText(text);
    EndLine();
    return;
  }
  char digits[24];
  char* const digits_end = digits + sizeof digits;
  const char* const digits_begin = Digits(number, digits_end);
  char* at = line;
  auto append = [&at](const char* data, std::size_t size) {
    // An empty view may hold a null pointer, which memcpy must not get even for size 0.
    if (size != 0) {
      std::memcpy(at, data, size);
      at += size;
    }
  };
  append(kIndent.data(), kIndent.size());
  append(digits_begin, static_cast<std::size_t>(digits_end - digits_begin));
  append(kNumberSeparator.data(), kNumberSeparator.size());
  append(text.data(), text.size());
  append("\r\n", 2);
  Put(line, static_cast<std::size_t>(at - line));
}

bool BatchingTerminal::Write(const char* data, std::size_t size) {
  if (failed_) {
    return false;
  }
  // With 16000 bytes held, 500 more would pass 16384, so the held ones go first, which keeps the
  // order.
  if (size_ + size > kBatch && !Flush()) {
    return false;
  }
  // The buffer is empty here, since any size above kBatch has just forced a flush.
  if (size > kBatch) {
    failed_ = !terminal_.Write(data, size);
    return !failed_;
  }
  std::memcpy(held_ + size_, data, size);
  size_ += size;
  return true;
}

void BatchingTerminal::WaitForInput() {
  Flush();
  terminal_.WaitForInput();
}

bool BatchingTerminal::Flush() {
  if (size_ != 0 && !failed_) {
    failed_ = !terminal_.Write(held_, size_);
  }
  size_ = 0;
  return !failed_;
}

void Console::WriteClosing() {
  EndLine();
  EndLine();
  WriteText(kClosingPrompt);
  EndLine();
}

}  // namespace console
