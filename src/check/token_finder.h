// Where the tokens of a list stand in one line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "check/token_table.h"

namespace check {

/// Sizes that choose between equivalent ways of finding tokens: the answers never
/// depend on them. Tests make them small to reach every way.
struct FinderTuning {
  /// Most automaton states; tokens deeper than the depth this allows are confirmed by
  /// a search in the line instead.
  std::size_t max_states = std::size_t{1} << 22;
  /// Transition cells of the shallow states that get a full row of transitions.
  std::size_t dense_cells = std::size_t{1} << 20;
};

/// Finds, for one line at a time, where the tokens of a TokenTable start.
///
/// Scan reads the line once; the queries that follow are about that line only, until
/// the next Scan. Positions are byte offsets into the line from 0; a token "starts at
/// i" when its bytes equal line[i, i + size). The empty token starts at every position
/// from 0 to the line's length. Bytes are compared as they are: no decoding, and a
/// token may start on the second byte of a double-byte character.
///
/// Cost: Scan is linear in the line's length plus the number of distinct candidates,
/// never in the number of occurrences. A query answers in constant time, except that
/// a token that the automaton cannot settle by itself (a long one, or the next start
/// of a token after a given position when it occurs on both sides of it) is looked
/// up with one forward search of the line from that position. The finder keeps a
/// pointer to `tokens`, which must outlive it and take no new token; its scratch for
/// a line is sized when it is built, so Scan and the queries allocate nothing.
class TokenFinder {
 public:
  static constexpr std::size_t npos = std::string_view::npos;

  explicit TokenFinder(const TokenTable& tokens, const FinderTuning& tuning = FinderTuning());

  /// Reads `line`, which must stay valid until the next Scan.
  void Scan(std::string_view line);

  /// The ids of the tokens that may start in the line, each once, in no set order:
  /// every token that starts somewhere in it is among them, and some that do not may
  /// be as well (the queries tell).
  const std::vector<std::uint32_t>& candidates() const { return candidates_; }

  /// The first start of token `id` in the line, or npos.
  std::size_t First(std::uint32_t id);

  /// The first start of token `id` after `position` (strictly greater), or npos.
  std::size_t NextAfter(std::uint32_t id, std::size_t position);

  /// Whether token `id` starts somewhere after `position` (strictly greater).
  bool StartsAfter(std::uint32_t id, std::size_t position);

 private:
  const TokenTable& tokens_;
  std::string_view line_;
  std::vector<std::uint32_t> candidates_;
};

}  // namespace check
