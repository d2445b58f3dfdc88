// The matcher, differential: Matcher against the plain chain MatchesAnyEntry, against
// a chain written here from the rule (str1 from 0, str2 from p + 1, str3 from q + 1,
// entries in table order), and against the rule's other reading (some occurrences of
// the three tokens start at strictly rising positions). Any difference is a crash.
//
// The first byte chooses the matcher's tuning, so that every way of deciding is fuzzed.
// The list is the rest loaded as list.txt (up to its first Ctrl-Z); the lines are the
// bytes after that Ctrl-Z cut at LF, or, without one, the whole rest cut at LF, so
// that the list's own tokens occur in them. Two inputs in three are folded onto two or
// three letters first (chosen by the input's length), which makes tokens overlap and
// repeat. Each line is decided twice, the second time mostly from the cache.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "check/engine/matcher.h"
#include "fuzz_util.h"
#include "matcher_util.h"

namespace {

using check::PictureList;
using check::StringList;
using fuzz_util::Require;

constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

// The smallest i >= from at which `token` occurs in `text`, byte by byte.
std::size_t FindFrom(std::string_view text, std::string_view token, std::size_t from) {
  for (std::size_t i = from; i <= text.size() && token.size() <= text.size() - i; ++i) {
    if (std::memcmp(text.data() + i, token.data(), token.size()) == 0) {
      return i;
    }
  }
  return kNotFound;
}

bool ChainMatches(std::string_view line, const PictureList& list) {
  for (const StringList& entry : list) {
    std::size_t p = FindFrom(line, entry.str1, 0);
    if (p == kNotFound) {
      continue;
    }
    std::size_t q = FindFrom(line, entry.str2, p + 1);
    if (q == kNotFound) {
      continue;
    }
    if (FindFrom(line, entry.str3, q + 1) != kNotFound) {
      return true;
    }
  }
  return false;
}

// Some occurrence q of str2 has an occurrence of str1 before it and one of str3 after.
bool RisingMatches(std::string_view line, const PictureList& list) {
  for (const StringList& entry : list) {
    std::size_t first1 = FindFrom(line, entry.str1, 0);
    std::size_t last3 = kNotFound;
    for (std::size_t r = FindFrom(line, entry.str3, 0); r != kNotFound;
         r = FindFrom(line, entry.str3, r + 1)) {
      last3 = r;
    }
    if (first1 == kNotFound || last3 == kNotFound) {
      continue;
    }
    for (std::size_t q = FindFrom(line, entry.str2, 0); q != kNotFound;
         q = FindFrom(line, entry.str2, q + 1)) {
      if (first1 < q && q < last3) {
        return true;
      }
    }
  }
  return false;
}

// Two bits each for the walk ratio, the cache's size, the finder's sizes (from the
// smallest to the usual) and the slack the engine may be ahead of the plain chain by:
// the usual one; none, so that the plain chain is given a turn at every step of the
// engine; a little; more than most lines take.
check::MatcherTuning TuningOf(std::uint8_t byte) {
  static const std::uint32_t kWalkRatios[] = {0, 1, 3, 0xFFFFFFFF};
  static const std::size_t kCacheSlots[] = {1, 2, 64, 4096};
  static const check::FinderTuning kFinders[] = {{2, 1}, {16, 64}, {256, 4096}, {}};
  static const std::size_t kSlacks[] = {check::MatcherTuning().plain_slack, 0, 8, 100000};
  check::MatcherTuning tuning;
  tuning.walk_ratio = kWalkRatios[byte & 3];
  tuning.cache_slots = kCacheSlots[byte >> 2 & 3];
  tuning.finder = kFinders[byte >> 4 & 3];
  tuning.plain_slack = kSlacks[byte >> 6];
  // Mostly built at once; with the usual slack, after the plain chain's first lines.
  tuning.build_price = byte >> 6 == 0 && (byte & 3) == 1 ? 64 : 0;
  return tuning;
}

void Compare(const PictureList& list, const std::vector<std::string>& lines,
             const check::MatcherTuning& tuning) {
  // One matcher for many lines, the way the scan uses it.
  check::Matcher matcher = testing_util::MakeMatcher(list, tuning);
  for (const std::string& line : lines) {
    bool plain = check::MatchesAnyEntry(line, list);
    Require(matcher.Matches(line) == plain, "Matcher agrees with MatchesAnyEntry");
    Require(ChainMatches(line, list) == plain, "MatchesAnyEntry is the first-occurrence chain");
    Require(RisingMatches(line, list) == plain, "the chain finds every rising occurrence");
  }
  for (const std::string& line : lines) {
    Require(matcher.Matches(line) == check::MatchesAnyEntry(line, list),
            "Matcher agrees again, from its cache or not");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t pick;
  std::string input;
  if (!fuzz_util::TuningAndText(data, size, pick, input)) {
    return 0;
  }
  const check::MatcherTuning tuning = TuningOf(pick);
  PictureList list = fuzz_util::Load(input);
  const std::vector<std::string> lines = fuzz_util::ScriptLines(input);
  Compare(list, lines, tuning);
  return 0;
}
