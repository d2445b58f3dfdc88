#include "console/console.h"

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
      converted += '\r';
    }
    converted += byte;
  }
  Put(converted.data(), converted.size());
}

void Console::WriteNumber(std::int64_t value) {
  char digits[24];
  char* end = digits + sizeof digits;
  char* begin = end;
  // Work on the magnitude as unsigned so that the most negative value needs no
  // special case.
  std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  do {
    *--begin = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) {
    *--begin = '-';
  }
  Put(begin, static_cast<std::size_t>(end - begin));
}

void Console::EndLine() { Put("\r\n", 2); }

void Console::WriteClosing() {
  EndLine();
  EndLine();
  WriteText(kClosingPrompt);
  EndLine();
}

}  // namespace console
