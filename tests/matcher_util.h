// Building a matcher from a whole table, as tests, fuzzers and benchmarks hold lists.
#pragma once

#include "check/engine/matcher.h"
#include "check/picture_list.h"

namespace testing_util {

/// A matcher over the entries of `list`, added in table order.
inline check::Matcher MakeMatcher(const check::PictureList& list,
                                  const check::MatcherTuning& tuning = check::MatcherTuning()) {
  check::Matcher::Builder builder;
  for (const check::StringList& entry : list) {
    builder.Add(entry);
  }
  return check::Matcher(std::move(builder), tuning);
}

}  // namespace testing_util
