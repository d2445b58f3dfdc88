// standcheck_reference: the tool with every display line decided the plain way, for
// comparing outputs with the tool on benchmark corpora. The run, the list reading and the
// scan are the tool's own; only the decision differs: the list is held as a table and
// every entry is tried in list order (MatchesAnyEntry). Slow at large lists by design;
// never shipped. Built with STANDCHECK_BY_WORDS it is standcheck_strict_reference, the
// same for the check by whole words (MatchesAnyEntryByWords).
//
// Built with STANDCHECK_PLAIN_CHAIN it is standcheck_plain_chain: the tool's Matcher
// loaded as the tool loads it, with a build price no run reaches, so that its finder and
// word lookup are never built and every line the decision cache does not answer is decided
// by the matcher's own plain chain. Against it the engine's time is measured beside the
// very walk it dovetails with.
#include <cstddef>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>

#include "check/engine/matcher.h"
#include "check/engine/word_matcher.h"
#include "check/line_decision.h"
#include "check/picture_list.h"
#include "check/text_reader.h"
#include "console/messages.h"
#include "system_io.h"

namespace {

#ifdef STANDCHECK_PLAIN_CHAIN

constexpr std::string_view kStart = console::kStart;

// The tool's own loader (check_run.cc), but for the build price: the entries streamed from
// the list reader's batches straight into the builder.
std::unique_ptr<check::LineDecision> LoadPlain(check::TextReader& list) {
  check::Matcher::Builder entries;
  check::ListReader reader(list);
  check::ListReader::Batch tokens;
  while (const std::size_t count = reader.Next(tokens)) {
    entries.Add(tokens, count);
  }
  check::MatcherTuning tuning;
  tuning.build_price = std::numeric_limits<std::size_t>::max() - 1;
  return std::make_unique<check::Matcher>(std::move(entries), tuning);
}

#else

#ifdef STANDCHECK_BY_WORDS
constexpr auto kDecide = check::MatchesAnyEntryByWords;
constexpr std::string_view kStart = console::kStartByWords;
#else
constexpr auto kDecide = check::MatchesAnyEntry;
constexpr std::string_view kStart = console::kStart;
#endif

class PlainDecision final : public check::LineDecision {
 public:
  explicit PlainDecision(check::PictureList list) : list_(std::move(list)) {}
  bool Matches(std::string_view line) override { return kDecide(line, list_); }

 private:
  check::PictureList list_;
};

std::unique_ptr<check::LineDecision> LoadPlain(check::TextReader& list) {
  return std::make_unique<PlainDecision>(check::LoadList(list));
}

#endif  // STANDCHECK_PLAIN_CHAIN

}  // namespace

#ifdef _WIN32
// The wide arguments, as for the tool (linked with -municode).
int wmain(int argc, wchar_t** argv) {
  return system_io::RunOnSystem(argc, argv, check::CheckRule{LoadPlain, kStart});
}
#else
int main(int argc, char** argv) {
  return system_io::RunOnSystem(argc, argv, check::CheckRule{LoadPlain, kStart});
}
#endif
