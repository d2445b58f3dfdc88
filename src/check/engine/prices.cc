#include "check/engine/prices.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/engine/entry_index.h"
#include "check/engine/token_finder.h"
#include "check/engine/token_table.h"

namespace check {

namespace {

using Clock = std::chrono::steady_clock;

double NanosSince(Clock::time_point start) {
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// A fixed sequence of numbers, so that the samples are the same in every run.
class Sequence {
 public:
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<std::uint32_t>(state_ >> 16);
  }
  std::uint32_t Below(std::uint32_t n) {
    return static_cast<std::uint32_t>((std::uint64_t{Next()} * n) >> 32);
  }

 private:
  std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

// Steps of the plain chain's own time, rounded up, and half as much again: the
// measurements are of one run and may come out short of a slower one, and a line may
// meet its structures colder still than the measuring did (scattered_automaton: lines of
// tokens written back to back through a 16 MiB automaton). No worst input moves with
// the margin on this machine, at none (1) or at twice it (3): it is kept for machines
// and runs slower than the measuring.
std::size_t Steps(double nanos, double step_nanos) {
  const double steps = std::ceil(1.5 * nanos / step_nanos);
  return steps < 1 ? 1 : steps > 1e6 ? 1000000 : static_cast<std::size_t>(steps);
}

// Where the timed searches' answers go, so that the compiler keeps the searches.
volatile std::size_t kept = 0;

// The least time of three runs of `count` searches that find nothing, `search` (i,
// steps) the i-th, and the steps they count (the same in every run).
template <typename Search>
std::pair<double, std::size_t> QuickestRun(int count, Search search) {
  double best = 1e30;
  std::size_t steps = 0;
  for (int run = 0; run < 3; ++run) {
    steps = 0;
    std::size_t found = 0;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) {
      found += search(i, steps);
    }
    best = std::min(best, NanosSince(start));
    kept = found;
  }
  return {best, steps};
}

// The nanoseconds a step of FindToken takes on `text` for `token`.
double NanosPerStep(std::string_view text, std::string_view token) {
  const auto [nanos, steps] = QuickestRun(32, [text, token](int i, std::size_t& counted) {
    return FindToken(text, token, static_cast<std::size_t>(i), counted);
  });
  return nanos / static_cast<double>(steps);
}

// The most of a token a probe line takes, so that one long token does not make it, and
// the least a probe line is made of while the list has tokens.
//
// kProbeBytes is pinned from below by forty_deep_long_thirds (a probe line of a
// sixteenth meets few of its automaton's deep states, prices its byte low, and its lines
// take much longer, within their bound); sixteen times as long moves no worst input.
// kProbeLeast moves none at 0, a sixteenth or sixteen times, kProbeToken none at a
// sixteenth or sixteen times, kSamples none at a sixty-fourth or sixteen times.
constexpr std::size_t kProbeToken = 256;
constexpr std::size_t kProbeLeast = 4096;
constexpr std::size_t kProbeBytes = std::size_t{64} << 10;
constexpr std::size_t kSamples = 4096;

// The scan of tokens written back to back, which walks the automaton's deepest states,
// each token once and so each of its states cold.
double NanosPerByte(const TokenTable& tokens, TokenFinder& finder) {
  const std::uint32_t n = static_cast<std::uint32_t>(tokens.size());
  std::string line;
  line.reserve(kProbeBytes + kProbeToken);
  // An odd stride through the ids visits each once, spread over the table; a long token
  // gives its first bytes, which are what the automaton holds of it. A small list goes
  // round again, so that the timing is of some kilobytes.
  const std::uint32_t stride = n > 2 ? (n / 2 + 1) | 1u : 1u;
  std::uint32_t id = 0;
  for (std::uint32_t k = 0; n != 0 && line.size() < kProbeBytes &&
                            (k < n || (line.size() < kProbeLeast && k < n + kProbeLeast));
       ++k, id = (id + stride) % n) {
    const std::string_view token = tokens[id];
    line.append(token.data(), std::min(token.size(), kProbeToken));
  }
  if (line.empty()) {
    return 0;  // only empty tokens: the automaton is its root
  }
  const Clock::time_point start = Clock::now();
  finder.Scan(line);
  const double nanos = NanosSince(start);
  // Each token met is a candidate, priced as a byte: a look at a record of its own.
  const std::size_t priced = line.size() + finder.candidates().size();
  finder.Scan(std::string_view());
  return nanos / static_cast<double>(priced);
}

// Bisections of the pairs of random entries' first tokens, per probe.
constexpr Prices kOneStepProbes = [] {
  Prices prices;
  prices.probe = 1;
  return prices;
}();

double NanosPerProbe(const EntryIndex& index, const EntryIndex::EntryIds* entries,
                     std::size_t count) {
  Sequence random;
  std::vector<EntryIndex::EntryIds> asked;
  std::size_t probes = 0;
  const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(count, 0xFFFFFFFFu));
  for (std::size_t k = 0; k < kSamples && n != 0; ++k) {
    const EntryIndex::EntryIds& entry = entries[random.Below(n)];
    asked.push_back(entry);
    probes += BisectionSteps(kOneStepProbes, index.Pairs(entry.first).size());
  }
  if (probes == 0) {
    return 0;
  }
  const Clock::time_point start = Clock::now();
  for (const EntryIndex::EntryIds& entry : asked) {
    index.FindPair(entry.first, entry.second);
  }
  return NanosSince(start) / static_cast<double>(probes);
}

}  // namespace

double PlainStepNanos() {
  static const double nanos = [] {
    std::string sparse(4096, 'a');
    for (std::size_t i = 0; i < sparse.size(); ++i) {
      sparse[i] = static_cast<char>('a' + i * 7 % 16);
    }
    const std::string dense(4096, 'q');
    return std::min(NanosPerStep(sparse, "zz"), NanosPerStep(dense, "q0"));
  }();
  return nanos;
}

double PlainCallNanos() {
  static const double nanos = [] {
    const std::string text = "abcdefgh";
    const auto search = [&text](int i, std::size_t& counted) {
      return FindToken(text, i % 2 != 0 ? "zz" : "yq", 0, counted);
    };
    return QuickestRun(256, search).first / 256.0;
  }();
  return nanos;
}

std::size_t CallSteps(const Prices& given) {
  if (given.call != 0) {
    return given.call;
  }
  const double steps = std::floor(PlainCallNanos() / PlainStepNanos());
  return steps < 1 ? 1 : steps > 64 ? 64 : static_cast<std::size_t>(steps);
}

std::size_t BisectionSteps(const Prices& prices, std::size_t size) {
  std::size_t halvings = 0;
  while (size >> halvings != 0) {
    ++halvings;
  }
  return prices.probe * (halvings + 1);
}

Prices MeasurePrices(const Prices& given, const TokenTable& tokens, const EntryIndex& index,
                     const EntryIndex::EntryIds* entries, std::size_t count, TokenFinder& finder) {
  Prices prices = given;
  const double step = PlainStepNanos();
  if (prices.byte == 0) {
    prices.byte = Steps(NanosPerByte(tokens, finder), step);
  }
  if (prices.probe == 0) {
    prices.probe = Steps(NanosPerProbe(index, entries, count), step);
  }
  if (prices.query == 0) {
    // A query looks at the token's record of the line, as a probe looks at the index.
    prices.query = prices.probe;
  }
  if (prices.word == 0) {
    // The word shortcut's lookups are the one kind still priced by a fixed figure: the
    // time of a word measured cold, as a line of words new to the caches takes it, is
    // two to four times what the words of real lines take, which mostly come again, and
    // charging it gives the plain chain a turn on nearly every line a script holds.
    prices.word = 16;
  }
  prices.call = CallSteps(given);
  return prices;
}

}  // namespace check
