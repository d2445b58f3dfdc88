// standcheck_reference: the tool with every display line decided the plain way, for
// comparing outputs with the tool on benchmark corpora. The run, the list reading and the
// scan are the tool's own; only the decision differs: the list is held as a table and
// every entry is tried in list order (MatchesAnyEntry). Slow at large lists by design;
// never shipped. Built with STANDCHECK_BY_WORDS it is standcheck_strict_reference, the
// same for the check by whole words (MatchesAnyEntryByWords).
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

}  // namespace

int main(int argc, char** argv) {
  return system_io::RunOnSystem(argc, argv, check::CheckRule{LoadPlain, kStart});
}
