// The token finder, differential: every query about every token at every position, the
// positions in rising, falling and repeated order, against a plain search of the line,
// under a tuning the input picks.
//
// The first byte picks the tuning (how deep the automaton goes, how many dense rows,
// whether the line count starts just before its wrap, which lines are searched
// plainly). The rest, up to its first Ctrl-Z, holds the tokens, cut at spaces and LFs
// (two in a row give the empty token); the lines are the bytes after that Ctrl-Z cut
// at LF, or, without one, the tokens' own pieces. Two inputs in three are folded onto
// two or three letters first, which makes tokens overlap and repeat.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/engine/token_finder.h"
#include "fuzz_util.h"

namespace {

using check::TokenFinder;
using fuzz_util::Require;

constexpr std::size_t npos = TokenFinder::npos;

check::FinderTuning PickTuning(std::uint8_t pick) {
  static const std::size_t kStates[] = {1, 2, 3, 5, 8, 20, 64, std::size_t{1} << 21};
  static const std::size_t kCells[] = {0, 8, 24, std::size_t{1} << 16};
  check::FinderTuning tuning;
  tuning.max_states = kStates[pick & 7];
  tuning.dense_cells = kCells[(pick >> 3) & 3];
  tuning.max_depth = (pick & 0x80) != 0 ? 2 + pick % 5 : 64;
  tuning.first_epoch = (pick & 0x20) != 0 ? 0xFFFFFFFEu : 0;
  if ((pick & 0xC0) == 0x40) {
    tuning.max_scanned_line = pick % 7;
  }
  return tuning;
}

std::vector<std::string_view> Split(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const std::size_t end = text.find_first_of(separators);
    pieces.push_back(text.substr(0, end));
    if (end == npos) {
      return pieces;
    }
    text.remove_prefix(end + 1);
  }
}

// Reads `line` whole when `part` is 0, and otherwise in parts of `part` steps, a byte
// costing one or two; every part must keep within its budget and one byte's candidates.
void ScanLine(TokenFinder& finder, std::string_view line, std::size_t part, std::size_t depth) {
  if (part == 0) {
    finder.Scan(line);
    return;
  }
  const std::size_t byte_steps = std::min<std::size_t>(part, 1 + part % 2);
  finder.Start(line);
  while (!finder.done()) {
    const std::size_t unread = finder.unread();
    Require(finder.ScanOn(part, byte_steps) <= part + depth + 1, "a part keeps to its budget");
    Require(finder.done() || finder.unread() < unread, "a part reads on");
  }
  for (std::size_t g = 0; g < finder.groups(); ++g) {
    finder.ExpandGroup(g);
  }
}

// Asks `query` until it answers, its searches given `part` steps an ask (unlimited when
// part is 0).
template <typename Query>
std::size_t Answer(TokenFinder& finder, std::size_t part, Query query) {
  for (;;) {
    finder.AllowSearch(part == 0 ? npos : part);
    const std::size_t answer = query();
    if (answer != TokenFinder::kPending) {
      return answer;
    }
    Require(part != 0, "only a limited search stops");
  }
}

void Compare(TokenFinder& finder, const check::TokenTable& table, std::string_view line,
             std::size_t part, std::size_t depth) {
  ScanLine(finder, line, part, depth);
  std::vector<int> listed(table.size(), 0);
  for (const std::uint32_t id : finder.candidates()) {
    Require(id < table.size(), "candidates are tokens");
    Require(++listed[id] == 1, "a candidate is listed once");
  }
  for (std::uint32_t id = 0; id < table.size(); ++id) {
    const std::string_view token = table[id];
    const std::size_t first = line.find(token);
    Require(first == npos || listed[id] == 1, "every token that occurs is a candidate");
    Require(Answer(finder, part, [&] { return finder.First(id); }) == first,
            "First is the first start");
    // Positions rising, then falling with each asked twice: what the finder remembers
    // of one query must not answer another wrongly, whichever came first.
    const auto ask = [&](std::size_t p) {
      const std::size_t next = p >= line.size() ? npos : line.find(token, p + 1);
      Require(Answer(finder, part, [&] { return finder.NextAfter(id, p); }) == next,
              "NextAfter is the next start");
      const std::size_t some = Answer(finder, part, [&] { return finder.AnyStartAfter(id, p); });
      Require(some == npos ? next == npos : some > p && line.substr(some, token.size()) == token,
              "AnyStartAfter is a start after, or none is");
    };
    for (std::size_t p = 0; p <= line.size() + 1; ++p) {
      ask(p);
    }
    for (std::size_t p = line.size() + 2; p-- > 0;) {
      ask(p);
      ask(p);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t pick;
  std::string input;
  if (!fuzz_util::TuningAndText(data, size, pick, input)) {
    return 0;
  }
  const check::FinderTuning tuning = PickTuning(pick);
  const std::size_t cut = input.find('\x1a');
  const std::string_view all(input);
  check::TokenTable table;
  for (const std::string_view token : Split(all.substr(0, cut), " \n")) {
    table.Intern(token);
  }
  TokenFinder finder(table, tuning);
  const std::vector<std::string_view> lines =
      cut == npos ? Split(all, " \n") : Split(all.substr(cut + 1), "\n");
  // Lines read whole, or in parts of a few steps where the input's length says so.
  const std::size_t part = size % 4;
  for (const std::string_view line : lines) {
    Compare(finder, table, line, part, tuning.max_depth);
  }
  // The whole input as one line: tokens side by side, overlapping across the cuts.
  Compare(finder, table, all, part, tuning.max_depth);
  return 0;
}
