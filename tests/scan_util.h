// Scanning a script against a table of entries, for tests. The tool itself streams the
// list into a Matcher and never holds a table.
#pragma once

#include <cstddef>
#include <utility>

#include "check/engine/matcher.h"
#include "check/picture_list.h"
#include "check/script_scan.h"
#include "console/console.h"

namespace testing_util {

/// Scans `text` against `list` with a matcher built as the tool builds it.
inline void ScanWithList(check::TextReader& text, const check::PictureList& list,
                         console::Console& out,
                         std::size_t gather_limit = check::LineReader::kNoLimit) {
  check::Matcher::Builder entries;
  for (const check::StringList& entry : list) {
    entries.Add(entry);
  }
  check::Matcher matcher(std::move(entries));
  check::ScanScript(text, matcher, out, gather_limit);
}

}  // namespace testing_util
