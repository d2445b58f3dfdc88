// Building a matcher from a whole table, as tests, fuzzers and benchmarks hold lists.
#pragma once

#include <memory>

#include "check/engine/matcher.h"
#include "check/picture_list.h"

namespace testing_util {

/// The tool's tuning, but the finder built with the matcher: tests of the engine's ways
/// see them from the first line on.
inline check::MatcherTuning BuiltAtOnce(check::MatcherTuning tuning = check::MatcherTuning()) {
  tuning.build_price = 0;
  return tuning;
}

inline check::Matcher::Builder BuilderOf(const check::PictureList& list) {
  check::Matcher::Builder builder;
  for (const check::StringList& entry : list) {
    builder.Add(entry);
  }
  return builder;
}

/// A matcher over the entries of `list`, added in table order, on the heap (a matcher
/// does not move).
inline std::unique_ptr<check::Matcher> NewMatcher(const check::PictureList& list,
                                                  const check::MatcherTuning& tuning) {
  return std::make_unique<check::Matcher>(BuilderOf(list), tuning);
}

/// A matcher over the entries of `list`, added in table order.
inline check::Matcher MakeMatcher(const check::PictureList& list,
                                  const check::MatcherTuning& tuning = BuiltAtOnce()) {
  return check::Matcher(BuilderOf(list), tuning);
}

}  // namespace testing_util
