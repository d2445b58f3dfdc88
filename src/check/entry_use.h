// Which entries of the list some display line of the scripts matches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "check/engine/matcher.h"
#include "check/line_decision.h"
#include "check/list_check.h"

namespace check {

/// Fed the display lines of scripts (as ScanScript hands them to a decision), marks
/// every entry of `list` that one of them matches under the tool's rule (EntryMatches).
/// Answers every line as matched, so that a scan through it reports no line.
///
/// Cost: the tool's Matcher over the list, built as the tool's check builds it but with
/// its finder from the start. Then each line costs a hash and a comparison with the
/// recent lines (a fixed number of slots, each holding the last line of up to
/// kRecentLength bytes looked up there); a line not among them, while some entry is
/// unmarked, is looked up with one Matcher::ForEachMatch: one scan of the line, as the
/// tool's check takes for a line it reads, then a step or a bisection for each pair of
/// the list whose first and second tokens start in the line in that order and for each
/// third token of those pairs that the line holds (at most one of each a distinct entry,
/// in practice a few a line), and a test of a mark for each entry found. A line looked
/// up again finds nothing new, so the lines looked up are the distinct lines, and those
/// that come back after the recent lines have let them go. used() costs two bisections
/// of the Matcher's index.
///
/// Memory: the Matcher's (linear in the list), a bit a distinct entry, and the recent
/// lines (under 400 KiB, whatever the list and the scripts).
class EntryUse final : public LineDecision, private Matcher::MatchSink {
 public:
  /// The longest line the recent lines hold.
  static constexpr std::size_t kRecentLength = 95;

  /// Builds the Matcher over the entries of `list`, which need only last for the call.
  explicit EntryUse(const ListCheck& list);

  bool Matches(std::string_view line) override;

  /// Whether some line fed so far matches the list's `entry`th entry.
  bool used(std::size_t entry) const { return marked_[matcher_->EntryNumber(entry)]; }

 private:
  void Found(std::uint32_t entry) override;
  bool SeenLately(std::string_view line);

  std::unique_ptr<Matcher> matcher_;
  std::vector<bool> marked_;  // by the Matcher's number of a distinct entry
  std::size_t unmarked_;
  // Recent lines already looked up, a slot each chosen by hash: a length byte, then
  // the bytes.
  std::vector<char> recent_;
};

}  // namespace check
