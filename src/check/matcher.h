// Whether a display line names a registered entry.
#pragma once

#include <string_view>

#include "check/picture_list.h"

namespace check {

/// True when `str1`, `str2` and `str3` of `entry` start in `line` at strictly rising
/// positions. Occurrences may overlap, and bytes are compared without regard for
/// where double-byte characters begin.
bool EntryMatches(std::string_view line, const StringList& entry);

/// True when some entry of `list` matches `line`; false for an empty list.
bool MatchesAnyEntry(std::string_view line, const PictureList& list);

}  // namespace check
