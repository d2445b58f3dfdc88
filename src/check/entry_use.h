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
/// The list's tokens hold no list whitespace (09 0A 0B 0C 0D 20) and none is empty, so
/// every start of a token in a line lies, with the whole token, inside one word (a run
/// of bytes that are not list whitespace). The starts of the tokens in a word are kept
/// for the word; a line's are its words' put together, and its entries are found from
/// those as Matcher::ForEachMatch finds them after its scan.
///
/// Cost: the tool's Matcher over the list, built as the tool's check builds it but with
/// its finder from the start. Then each line costs a hash and a comparison with the
/// recent lines (kRecentSlots slots, each holding the last line of up to kRecentLength
/// bytes looked up there). A line not among them, while some entry is unmarked:
/// - of up to kLongestLine bytes whose words are all of up to kLongestWord bytes: a pass
///   over its bytes and, for each word, a hash and a comparison with the recent words
///   (`word_slots` slots, each holding the last word looked up there with its tokens'
///   starts, when they are at most kSlotStarts). A word not among them is scanned by
///   the finder, which is then asked for each start of each token that may start in it
///   (Matcher::StartsIn: a query a start and one more a token, each at most a search of
///   the word).
///   Then Matcher::ForEachMatchAmong on the line's starts: linear in them (at most
///   kLongestWord a byte of the line, in practice a few a word), then a step or a
///   bisection for each pair of the list whose first and second tokens start in the
///   line in that order and for each third token of those pairs that the line holds (at
///   most one of each a distinct entry, in practice a few a line), and a bisection of a
///   token's starts for each such pair;
/// - any other: one Matcher::ForEachMatch, one scan of the line as the tool's check
///   takes for a line it reads, then the same steps and bisections.
/// Each entry found costs a test of its mark. So a line never costs more than a pass
/// over it, a scan of each of its words (at most its bytes), the queries about each
/// word's starts, and the index's steps; a line looked up again finds nothing new. Should the
/// finder's memory not be had, every line not among the recent ones is looked up with ForEachMatch,
/// which then tries every entry the plain way. used() costs two bisections of the Matcher's index.
///
/// Memory: the Matcher's (linear in the list), a bit a distinct entry, 4 bytes a
/// distinct token for grouping a line's starts, the recent lines (under 400 KiB), the
/// recent words (64 bytes a slot: 4 MiB by default), and a line's starts (8 bytes each,
/// at most kLongestWord a byte of kLongestLine: at most 1 MiB, and 12 bytes a start
/// more in the Matcher's scratch while they are grouped), whatever the scripts.
class EntryUse final : public LineDecision, private Matcher::MatchSink {
 public:
  /// The longest line the recent lines hold.
  static constexpr std::size_t kRecentLength = 95;
  static constexpr std::size_t kRecentSlots = 4096;
  /// The longest line and word taken by its words, and the most starts a recent word
  /// holds.
  static constexpr std::size_t kLongestLine = 4096;
  static constexpr std::size_t kLongestWord = 32;
  static constexpr std::size_t kSlotStarts = 6;
  /// The recent words' slots by default (a power of two, as any count given is rounded
  /// up to).
  static constexpr std::size_t kWordSlots = std::size_t{1} << 16;

  /// Builds the Matcher over the entries of `list`, which need only last for the call.
  explicit EntryUse(const ListCheck& list, std::size_t word_slots = kWordSlots);

  bool Matches(std::string_view line) override;

  /// Whether some line fed so far matches the list's `entry`th entry.
  bool used(std::size_t entry) const { return marked_[matcher_->EntryNumber(entry)]; }

 private:
  // A recent word and the starts of the tokens in it, 64 bytes.
  struct WordSlot {
    std::uint8_t length = 0;  // 0: no word yet
    std::uint8_t count = 0;
    char bytes[kLongestWord] = {};
    std::uint8_t at[kSlotStarts] = {};
    std::uint32_t token[kSlotStarts] = {};
  };

  // A word of the line: where it starts, its length, its slot.
  struct Word {
    std::uint32_t at;
    std::uint32_t length;
    std::uint32_t slot;
  };

  void Found(std::uint32_t entry) override;
  bool SeenLately(std::string_view line);
  bool ByWords(std::string_view line);
  bool SplitWords(std::string_view line);
  bool AddWord(std::string_view word, const Word& place);

  std::unique_ptr<Matcher> matcher_;
  std::vector<bool> marked_;  // by the Matcher's number of a distinct entry
  std::size_t unmarked_;
  // Recent lines already looked up, a slot each chosen by hash: a length byte, then
  // the bytes.
  std::vector<char> recent_;
  std::vector<WordSlot> words_;
  std::vector<Word> line_words_;
  // The starts of a word looked up, and of the line.
  std::vector<Matcher::Start> word_starts_;
  std::vector<Matcher::Start> line_starts_;
  bool by_words_ = true;  // false once StartsIn could not get its memory
};

}  // namespace check
