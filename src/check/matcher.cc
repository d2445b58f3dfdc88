#include "check/matcher.h"

#include <cstddef>

namespace check {

bool EntryMatches(std::string_view line, const StringList& entry) {
  // Taking the first occurrence at each step is enough: an earlier start for one
  // token only leaves more room for the next.
  std::size_t p = line.find(entry.str1);
  if (p == std::string_view::npos) {
    return false;
  }
  std::size_t q = line.find(entry.str2, p + 1);
  if (q == std::string_view::npos) {
    return false;
  }
  return line.find(entry.str3, q + 1) != std::string_view::npos;
}

bool MatchesAnyEntry(std::string_view line, const PictureList& list) {
  for (const StringList& entry : list) {
    if (EntryMatches(line, entry)) {
      return true;
    }
  }
  return false;
}

}  // namespace check
