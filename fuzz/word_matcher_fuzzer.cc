// The word matcher, differential: WordMatcher against the plain word rule
// MatchesAnyEntryByWords, and both against a reading of the rule written here: the line
// cut into its words as a list, character by character, and an entry matching when some
// three of them, at rising positions, equal its tokens. Any difference is a crash.
//
// The first byte chooses the matcher's tuning, and whether its scratch may grow, so that
// every way of deciding is fuzzed. The list is the rest loaded as list.txt (up to its first
// Ctrl-Z), its tokens holding full-width spaces and lead bytes as the bytes fall; the lines
// are the bytes after that Ctrl-Z cut at LF, or, without one, the whole rest cut at LF, so
// that the list's own tokens occur in them as words. Two inputs in three are folded onto
// two or three letters first, which makes words repeat. Each line is decided twice, the
// second time mostly from the cache.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "check/engine/word_matcher.h"
#include "fuzz_util.h"

namespace {

using check::PictureList;
using check::StringList;
using fuzz_util::Require;

// The words of `line`: characters gathered until a separator character ends a word.
std::vector<std::string> WordsOf(std::string_view line) {
  std::vector<std::string> words(1);
  for (std::size_t i = 0; i < line.size();) {
    const unsigned char byte = static_cast<unsigned char>(line[i]);
    const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    const std::size_t length = lead && i + 1 < line.size() ? 2 : 1;
    const std::string character(line.substr(i, length));
    i += length;
    if (character == " " || character == "\t" || character == "\v" || character == "\f" ||
        character == "\x81\x40") {
      if (!words.back().empty()) {
        words.emplace_back();
      }
    } else {
      words.back() += character;
    }
  }
  if (words.back().empty()) {
    words.pop_back();
  }
  return words;
}

bool RisingWordsMatch(std::string_view line, const PictureList& list) {
  const std::vector<std::string> words = WordsOf(line);
  const std::size_t n = words.size();
  for (const StringList& entry : list) {
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i + 1; words[i] == entry.str1 && j < n; ++j) {
        for (std::size_t k = j + 1; words[j] == entry.str2 && k < n; ++k) {
          if (words[k] == entry.str3) {
            return true;
          }
        }
      }
    }
  }
  return false;
}

// Two bits for the cache's size, two for the slack the engine may be ahead of the plain
// chain by (the usual one; none; a little; more than most lines take), one for scratch
// that cannot grow.
check::WordMatcherTuning TuningOf(std::uint8_t byte) {
  static const std::size_t kCacheSlots[] = {1, 2, 64, 4096};
  static const std::size_t kSlacks[] = {check::WordMatcherTuning().plain_slack, 0, 8, 100000};
  check::WordMatcherTuning tuning;
  tuning.cache_slots = kCacheSlots[byte & 3];
  tuning.plain_slack = kSlacks[byte >> 2 & 3];
  return tuning;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t pick;
  std::string input;
  if (!fuzz_util::TuningAndText(data, size, pick, input)) {
    return 0;
  }
  const PictureList list = fuzz_util::Load(input);
  const std::vector<std::string> lines = fuzz_util::ScriptLines(input);
  check::WordMatcher::Builder builder;
  for (const StringList& entry : list) {
    builder.Add(entry);
  }
  check::WordMatcher matcher(std::move(builder), TuningOf(pick));
  if (pick & 16) {
    matcher.FailScratchForTesting();
  }
  for (int round = 0; round < 2; ++round) {
    for (const std::string& line : lines) {
      const bool plain = check::MatchesAnyEntryByWords(line, list);
      Require(matcher.Matches(line) == plain, "WordMatcher agrees with MatchesAnyEntryByWords");
      Require(RisingWordsMatch(line, list) == plain, "the plain rule finds every rising triple");
    }
  }
  return 0;
}
