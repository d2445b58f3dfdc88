// What in list.txt will make the tool's report wrong: the findings of the list check,
// read from the list's text by the tool's own rules.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/field_tokens.h"

namespace check {

/// The list's text taken apart as the tool takes it: tokens are runs of bytes that are
/// not list whitespace, every three make an entry, lines do not matter. Lines are
/// counted from 1 at every LF. Everything found refers to places in the text, which
/// must outlive the check.
///
/// Cost: one pass over the text, a hash lookup for each token of a complete entry and
/// one for each entry; then the contained-token finding (see FindContained). Memory:
/// 12 bytes and a slot a complete entry, a view and a slot a distinct token, two words
/// a line that holds a token, and the findings.
class ListCheck {
 public:
  static constexpr std::size_t kFields = 3;
  static constexpr std::size_t kNoEntry = ~std::size_t{0};

  /// A line holding a number of tokens other than three.
  struct OddLine {
    std::size_t at;  // where its first token starts
    /// The first entry read across lines when the grouping goes off from this line on
    /// (the tokens before the line were whole entries, those to its end are not), or
    /// kNoEntry: the grouping stays as it was, or the entry is never completed.
    std::size_t shifted_entry = kNoEntry;
  };
  /// An entry registered before.
  struct Duplicate {
    std::size_t entry;
    std::size_t first;  // the earlier entry with the same three tokens
  };
  /// A line with tokens that hold separators the list does not know.
  struct SeparatorLine {
    std::size_t at;
    bool comma = false;             // , or 、 or ，
    bool full_width_space = false;  // 81 40
    bool lone_carriage_return = false;
  };
  /// A distinct token of a field that holds another token of the same field.
  struct Contained {
    std::size_t field;
    std::uint32_t token;
    std::uint32_t inner;
    std::string near_miss;  // a string that is no token of the field and holds `inner`
  };

  /// Reads the whole of `text` (no CR in it) and finds what can be found without the
  /// scripts. `joins` are the places inside tokens where a CR that no LF followed was
  /// dropped (JoinWatch::joins).
  ListCheck(std::string_view text, const std::vector<std::size_t>& joins);

  /// Line number and text (without its LF) of the line that holds `at`, a place where a
  /// token starts.
  std::int64_t LineNumber(std::size_t at) const;
  std::string_view LineText(std::size_t at) const;

  std::size_t entries() const { return entry_ids_.size(); }
  const std::array<std::uint32_t, kFields>& entry_ids(std::size_t entry) const {
    return entry_ids_[entry];
  }
  /// Where the entry's first token starts.
  std::size_t entry_at(std::size_t entry) const { return entry_at_[entry]; }
  std::string_view entry_token(std::size_t entry, std::size_t field) const {
    return fields_[field].token(entry_ids_[entry][field]);
  }
  const FieldTokens& field(std::size_t f) const { return fields_[f]; }
  /// The first entry of these token ids, or kNoEntry.
  std::size_t EntryOf(const std::array<std::uint32_t, kFields>& ids) const;

  /// In the order of the list.
  const std::vector<OddLine>& odd_lines() const { return odd_lines_; }
  const std::vector<Duplicate>& duplicates() const { return duplicates_; }
  const std::vector<SeparatorLine>& separator_lines() const { return separator_lines_; }
  /// By the place of the token's first occurrence, then by field.
  const std::vector<Contained>& contained() const { return contained_; }
  /// The one or two tokens after the last complete entry; empty when there are none.
  const std::vector<std::string_view>& leftover() const { return leftover_; }

 private:
  // A line that holds a token.
  struct Line {
    std::size_t begin;  // after the LF before it
    std::size_t end;    // at its LF, or the text's end
    std::int64_t number;
  };
  struct Walk;

  void TakeToken(Walk& walk, std::size_t start, std::size_t end, std::int64_t line);
  void EndLine(Walk& walk);
  void AddEntry(const std::string_view* tokens, std::size_t at);
  std::size_t FindEntry(const std::array<std::uint32_t, kFields>& ids, std::uint64_t hash) const;
  void GrowEntrySlots();
  void FindContained();
  const Line& LineOf(std::size_t at) const;

  std::string_view text_;
  const std::vector<std::size_t>& joins_;
  std::array<FieldTokens, kFields> fields_;
  std::vector<std::array<std::uint32_t, kFields>> entry_ids_;
  std::vector<std::size_t> entry_at_;
  std::vector<std::uint32_t> entry_slots_;  // entry + 1, or 0: a free slot
  std::vector<Line> lines_;
  std::vector<OddLine> odd_lines_;
  std::vector<Duplicate> duplicates_;
  std::vector<SeparatorLine> separator_lines_;
  std::vector<Contained> contained_;
  std::vector<std::string_view> leftover_;
};

/// The start of the character after the one that starts at `at` in `bytes`, read as
/// Shift-JIS: a lead byte 81-9F or E0-FC takes the next byte with it, when there is one.
std::size_t NextCharacter(std::string_view bytes, std::size_t at);

/// A near-miss of `token` that still holds `inner`, which stands at `inner_at` in it:
/// the last character of `token` wholly outside `inner` turned into the next digit or
/// letter (笑顔2 → 笑顔3, p01 → p02), or written twice when it is neither (冬制服 →
/// 冬冬制服); with no such character, the last one written twice. Characters are read
/// as Shift-JIS (a lead byte 81-9F or E0-FC takes the next byte with it). Turns that
/// give a token of `field` are passed over, a few at most.
std::string NearMiss(std::string_view token, std::size_t inner_at, std::size_t inner_size,
                     const FieldTokens& field);

}  // namespace check
