// Windows path forms, kept apart from the system calls so that they can be tested on
// any host.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// Paths of this many UTF-16 units or more do not open through the plain Windows file
/// calls (MAX_PATH, which counts the terminating zero).
inline constexpr std::size_t kWindowsPathLimit = 260;

/// The extended-length form of a full Windows path that is at or beyond the limit:
/// `\\?\C:\...` for a drive path, `\\?\UNC\server\share\...` for a network path. None
/// for a path within the limit, one that already has a `\\?\` or `\\.\` prefix, and a
/// path that is not full (the prefix turns off the system's own cleaning of a path, so
/// it goes only in front of the result of GetFullPathNameW).
std::optional<std::wstring> LongPathForm(std::wstring_view full_path);

}  // namespace platform
