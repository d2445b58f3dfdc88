// Whether a display line names a registered entry.
#pragma once

#include <string_view>

#include "check/picture_list.h"

namespace check {

/// True when `str1`, `str2` and `str3` of `entry` start in `line` at strictly rising
/// positions. Occurrences may overlap, and bytes are compared without regard for
/// where double-byte characters begin.
bool EntryMatches(std::string_view line, const StringList& entry);

/// True when some entry of `list` matches `line`; false for an empty list. The plain
/// chain, entry by entry in list order: the reference for Matcher.
bool MatchesAnyEntry(std::string_view line, const PictureList& list);

/// Decides lines against one list, built once before the scan. Gives exactly the
/// result of MatchesAnyEntry.
class Matcher {
 public:
  /// `list` must outlive the matcher.
  explicit Matcher(const PictureList& list) : list_(list) {}

  bool Matches(std::string_view line) const { return MatchesAnyEntry(line, list_); }

 private:
  const PictureList& list_;
};

}  // namespace check
