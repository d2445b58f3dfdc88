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

double SteadyTicks() {
  return static_cast<double>(std::chrono::steady_clock::now().time_since_epoch().count());
}

double (*ticks_source)() = &SteadyTicks;

}  // namespace

double Ticks() { return ticks_source(); }

void UseTicks(double (*source)()) { ticks_source = source; }

namespace {

double TicksSince(double start) { return Ticks() - start; }

// What a timing's reads of the clock take: the least of a few.
double ReadTicks() {
  static const double ticks = [] {
    double least = 1e30;
    for (int i = 0; i < 64; ++i) {
      const double start = Ticks();
      least = std::min(least, Ticks() - start);
    }
    return least;
  }();
  return ticks;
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
std::size_t Steps(double ticks, double step_ticks) {
  const double steps = std::ceil(1.5 * ticks / step_ticks);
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
    const double start = Ticks();
    for (int i = 0; i < count; ++i) {
      found += search(i, steps);
    }
    best = std::min(best, TicksSince(start));
    kept = found;
  }
  return {best, steps};
}

// The ticks a step of FindToken takes on `text` for `token`.
double TicksPerStep(std::string_view text, std::string_view token) {
  const auto [ticks, steps] = QuickestRun(32, [text, token](int i, std::size_t& counted) {
    return FindToken(text, token, static_cast<std::size_t>(i), counted);
  });
  return ticks / static_cast<double>(steps);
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
double TicksPerByte(const TokenTable& tokens, TokenFinder& finder) {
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
  const double start = Ticks();
  finder.Scan(line);
  const double ticks = TicksSince(start);
  // Each token met is a candidate, priced as a byte: a look at a record of its own.
  const std::size_t priced = line.size() + finder.candidates().size();
  finder.Scan(std::string_view());
  return ticks / static_cast<double>(priced);
}

// Bisections of the pairs of random entries' first tokens, per probe.
constexpr Prices kOneStepProbes = [] {
  Prices prices;
  prices.probe = 1;
  return prices;
}();

double TicksPerProbe(const EntryIndex& index, const EntryIndex::EntryIds* entries,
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
  const double start = Ticks();
  for (const EntryIndex::EntryIds& entry : asked) {
    index.FindPair(entry.first, entry.second);
  }
  return TicksSince(start) / static_cast<double>(probes);
}

}  // namespace

double PlainStepTicks() {
  static const double ticks = [] {
    std::string sparse(4096, 'a');
    for (std::size_t i = 0; i < sparse.size(); ++i) {
      sparse[i] = static_cast<char>('a' + i * 7 % 16);
    }
    const std::string dense(4096, 'q');
    return std::min(TicksPerStep(sparse, "zz"), TicksPerStep(dense, "q0"));
  }();
  return ticks;
}

double PlainCallTicks() {
  static const double ticks = [] {
    const std::string text = "abcdefgh";
    const auto search = [&text](int i, std::size_t& counted) {
      return FindToken(text, i % 2 != 0 ? "zz" : "yq", 0, counted);
    };
    return QuickestRun(256, search).first / 256.0;
  }();
  return ticks;
}

std::size_t CallSteps(const Prices& given) {
  if (given.call != 0) {
    return given.call;
  }
  const double steps = std::floor(PlainCallTicks() / PlainStepTicks());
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
  const double step = PlainStepTicks();
  if (prices.byte == 0) {
    prices.byte = Steps(TicksPerByte(tokens, finder), step);
  }
  if (prices.probe == 0) {
    prices.probe = Steps(TicksPerProbe(index, entries, count), step);
  }
  if (prices.query == 0) {
    // A query looks at the token's record of the line, as a probe looks at the index.
    prices.query = prices.probe;
  }
  if (prices.word == 0) {
    // Timed on the lines from here on (TimedPrice); until then, its first price.
    prices.word = kFirstWordSteps;
  }
  prices.call = CallSteps(given);
  return prices;
}

namespace {

// A timing weighs as much as its units; the weight of those before falls at each, by a
// 64th for the mean of the last few hundred units, by an eighth for that of the last
// few dozen. Before the first, the price is that of kFirstUnits units of the first price.
// kKeptShort from above by word_phases with 600-byte lines between its display lines
// (2,000,000 of them): with the long mean alone 0.63 s, with both 0.49, the plain chain
// 0.39; at a quarter realistic-500k takes 6 % longer (the short mean follows single
// slow timings). kKeptLong and kFirstUnits were not moved.
constexpr double kKeptLong = 63.0 / 64.0;
constexpr double kKeptShort = 7.0 / 8.0;
constexpr double kFirstUnits = 16;

// Steps of a mean in ticks, kept finite.
double StepsOf(double ticks) { return std::min(ticks / PlainStepTicks(), 1e9); }

}  // namespace

TimedPrice::TimedPrice(std::size_t first, std::uint64_t seed) : picks_(seed), steps_(first) {
  const double ticks = static_cast<double>(first) * kFirstUnits * PlainStepTicks();
  recent_ = {ticks, kFirstUnits};
  lately_ = {ticks, kFirstUnits};
}

void TimedPrice::Add(double ticks, std::size_t reads, std::size_t units) {
  if (units == 0) {
    return;
  }
  const double taken = std::max(0.0, ticks - static_cast<double>(reads) * ReadTicks());
  const auto take = [taken, units](Mean& mean, double kept) {
    mean.ticks = mean.ticks * kept + taken;
    mean.units = mean.units * kept + static_cast<double>(units);
  };
  take(recent_, kKeptLong);
  take(lately_, kKeptShort);
  const double up = std::ceil(
      std::max(StepsOf(recent_.ticks / recent_.units), StepsOf(lately_.ticks / lately_.units)));
  steps_ = up < 1 ? 1 : static_cast<std::size_t>(up);
}

void TimedAllowance::Add(double ticks) {
  double& slot = timings_[count_++ % kTimings];
  sum_ -= slot;
  slot = std::max(0.0, ticks - ReadTicks());
  sum_ += slot;
  const std::size_t n = std::min(count_, kTimings);
  steps_ = static_cast<std::size_t>(StepsOf(std::max(0.0, sum_) / static_cast<double>(n)));
}

}  // namespace check
