/*
 * Picks the extended-length prefix for a long Windows path by string tests alone; no result means
 * the path has no such form here.
 */
#include "platform/long_path.h"

namespace platform {

namespace {

bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

}  // namespace

std::optional<std::wstring> LongPathForm(std::wstring_view full_path) {
  // Prefixed paths also start with two backslashes, so they must leave before the network test.
  if (full_path.size() < kWindowsPathLimit || StartsWith(full_path, L"\\\\?\\") ||
      StartsWith(full_path, L"\\\\.\\")) {
    return std::nullopt;
  }
  if (StartsWith(full_path, L"\\\\")) {
    // Skips the two leading backslashes: \\s\d becomes \\?\UNC\s\d.
    return L"\\\\?\\UNC\\" + std::wstring(full_path.substr(2));
  }
  if (full_path.size() >= 3 && IsDriveLetter(full_path[0]) && full_path[1] == L':' &&
      full_path[2] == L'\\') {
    return L"\\\\?\\" + std::wstring(full_path);
  }
  return std::nullopt;
}

}  // namespace platform
