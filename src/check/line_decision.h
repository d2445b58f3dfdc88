// What the scan asks about each display line.
#pragma once

#include <string_view>

namespace check {

/// Decides display lines against one list.
class LineDecision {
 public:
  virtual ~LineDecision() = default;

  /// Whether some entry of the list has its `str1`, `str2` and `str3` starting in `line`
  /// at strictly rising positions (they may overlap; bytes are compared as bytes).
  virtual bool Matches(std::string_view line) = 0;
};

}  // namespace check
