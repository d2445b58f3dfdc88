// Which entries of the list some display line of the scripts matches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "check/engine/matcher.h"
#include "check/line_decision.h"
#include "check/list_check.h"
#include "check/picture_list.h"

namespace check {

/// Fed the display lines of scripts (as ScanScript hands them to a decision), marks
/// every entry of `list` that one of them matches under the tool's rule (EntryMatches).
/// Answers every line as matched, so that a scan through it reports no line.
///
/// Cost of a line: first the tool's own Matcher over the whole list decides it, as the
/// tool's check does; a line it does not match, or any line once every entry is marked,
/// costs no more. A line it matches while entries are unmarked, and that is not among
/// the recent short lines already taken, is then looked up: the windows of the line of
/// each length that some token has (FieldTokens::FindIn: at most |line| * D windows a
/// field), then the fewer of two: one look at each unmarked entry whose first token
/// occurs in the line, or one lookup of each triple of a first, a second and a third
/// token that occur in it; and EntryMatches (three searches, as the plain chain) for
/// each unmarked entry whose three tokens occur. An entry found is marked and never
/// looked at again. Memory: the Matcher's, and a few words an entry and a distinct
/// token.
class EntryUse final : public LineDecision {
 public:
  /// Builds the Matcher over the entries of `list`, which must outlive this.
  explicit EntryUse(const ListCheck& list);

  bool Matches(std::string_view line) override;

  bool used(std::size_t entry) const { return used_[canonical_[entry]]; }

 private:
  bool SeenLately(std::string_view line);
  void FindTokens(std::string_view line);
  void WalkEntries(std::string_view line);
  void LookUpTriples(std::string_view line);
  void Try(std::uint32_t entry, std::string_view line);

  const ListCheck& list_;
  std::unique_ptr<Matcher> matcher_;
  // The unmarked entries by first token: those of token t at [begin_[t], end_[t]);
  // entry e at place_[e]. An entry registered twice is there once, as its first.
  std::vector<std::uint32_t> by_first_;
  std::vector<std::uint32_t> place_;
  std::vector<std::uint32_t> canonical_;  // the first entry of the same tokens
  std::vector<std::uint32_t> begin_;
  std::vector<std::uint32_t> end_;
  // For each field and token, the number of the last line looked up that holds it.
  std::vector<std::uint32_t> seen_[ListCheck::kFields];
  std::uint32_t serial_ = 0;
  std::vector<std::uint32_t> found_[ListCheck::kFields];  // the tokens of the line
  std::vector<bool> used_;
  std::size_t unused_;
  StringList entry_;  // the tokens of the entry being tried
  // Recent short lines already looked up, by hash: one looked up again finds nothing new.
  std::vector<std::string> recent_;
};

}  // namespace check
