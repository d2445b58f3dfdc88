// Building a matcher from a whole table, as tests, fuzzers and benchmarks hold lists.
#pragma once

#include <cstddef>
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

/// The entries of `list` added in table order, with copies of their tokens once the
/// table passes `text_from` bytes.
inline check::Matcher::Builder BuilderOf(
    const check::PictureList& list, std::size_t text_from = check::Matcher::Builder::kTextFrom) {
  check::Matcher::Builder builder(text_from);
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
                                  const check::MatcherTuning& tuning = BuiltAtOnce(),
                                  std::size_t text_from = check::Matcher::Builder::kTextFrom) {
  return check::Matcher(BuilderOf(list, text_from), tuning);
}

}  // namespace testing_util
