// What the engine's kinds of work cost in the plain chain's steps, on this machine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "check/engine/entry_index.h"

namespace check {

class TokenFinder;
class TokenTable;

/// The price in steps of each kind of work whose time depends on where its data lies.
/// A step is what FindToken counts; its time is the plain chain's, and the prices say
/// how many of the plain chain's quickest steps each piece of work takes at most, so
/// that a line that gives the plain chain as many steps as the engine was charged gives
/// it at least as much time. 0 in MatcherTuning: measured when the finder is built.
struct Prices {
  /// A byte of a scan, and a token the scan makes a candidate.
  std::size_t byte = 0;
  /// A word the word shortcut looks up, with the bisections that may follow it. 0:
  /// timed on the run's own lines (TimedPrice), as what it costs depends on how often
  /// the line's words come again.
  std::size_t word = 0;
  /// One probe of a bisection of the index (a bisection of n costs about log2 n + 1).
  std::size_t probe = 0;
  /// A query of the finder about one token (First, NextAfter, AnyStartAfter) that no
  /// search answers: a look at the token's record of the line.
  std::size_t query = 0;
  /// What the plain chain counts for a search it starts, its first step included: the
  /// time of a search that looks at nothing, in its quickest steps, rounded down, so
  /// that the plain chain never counts more than its time. Measured with the matcher.
  std::size_t call = 0;
};

/// The time of the plain chain's quickest step, in Ticks: the least, over a few
/// runs, of a search through bytes that hold no start and one through bytes that hold
/// a start at every position but match nowhere. Measured once in a process.
double PlainStepTicks();

/// The least time of a search that finds nothing in a few bytes, in Ticks:
/// measured once in a process.
double PlainCallTicks();

/// `given.call`, or when that is 0 PlainCallTicks in steps of PlainStepTicks, rounded
/// down (at least 1).
std::size_t CallSteps(const Prices& given);

/// Prices measured on the structures just built: `given`'s non-zero prices stay as
/// they are, each zero one is the time of that work on these structures, cold (the
/// first time it is done, as on a line), in steps of PlainStepTicks rounded up, and
/// half as much again; but the word shortcut's, `word`, which is kFirstWordSteps unless
/// given (the matcher then times it on the lines). The
/// bisections are those of random ones of the `count` entries at `entries` (the entries
/// added). `finder` is left with no line read. Measuring takes about as long as scanning
/// 64 KiB of the tokens and a few thousand bisections. `call` is CallSteps(given).
Prices MeasurePrices(const Prices& given, const TokenTable& tokens, const EntryIndex& index,
                     const EntryIndex::EntryIds* entries, std::size_t count, TokenFinder& finder);

/// A count that grows with time, in units of its own: only ratios of two are used.
/// The steady clock's unless a program has given a finer and quicker one (UseTicks).
double Ticks();

/// Makes `source` the clock of Ticks: for a program, before it builds any matcher (the
/// quickest step is timed once a process, in the clock's units).
void UseTicks(double (*source)());

/// The price of a word before the run's lines have been timed: about what a word costs
/// where its tokens' table stays in the caches.
constexpr std::size_t kFirstWordSteps = 16;

/// Pieces of work picked at random, about one in 32, to be timed: random picks leave a
/// script no way to make the timed pieces cheaper than the others. `seed` chooses them.
class RandomPicks {
 public:
  explicit RandomPicks(std::uint64_t seed) : state_(seed | 1) {}

  /// Whether the piece now coming is to be timed.
  bool Pick() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_ % kEvery == 0;
  }

 private:
  // One piece in kEvery is timed. At 1 realistic-5k takes 13 % longer, the clock read
  // on every line; at 1024 no worst input or bench configuration moves.
  static constexpr std::uint64_t kEvery = 32;
  std::uint64_t state_;
};

/// The price of work whose cost only the script tells (how often the words of its lines
/// come again), timed on the run's own lines: the caller picks pieces of the work
/// (picks()), times each and hands over its ticks (Add). The price is the mean time of a
/// unit over the last few hundred units or over the last few dozen, whichever is
/// higher, each timing weighing as much as its units, in steps of PlainStepTicks rounded
/// up: work grown dearer is charged so within a few timings.
class TimedPrice {
 public:
  /// `first`: the price until the first timings come; `seed` chooses the pieces.
  TimedPrice(std::size_t first, std::uint64_t seed);

  RandomPicks& picks() { return picks_; }

  /// Takes a timing: `ticks` for `units` units of the work, `reads` reads of the clock
  /// within it (left out). No units: no timing.
  void Add(double ticks, std::size_t reads, std::size_t units);

  /// The price now, in steps (at least 1).
  std::size_t steps() const { return steps_; }

 private:
  struct Mean {
    double ticks;
    double units;
  };
  RandomPicks picks_;
  Mean recent_;  // the last few hundred units
  Mean lately_;  // the last few dozen
  std::size_t steps_;
};

/// Time the engine may take beside what it is charged: what the tool spends between two
/// lines the matcher decides, timed on the run's own lines (the caller picks a line,
/// reads the clock as it is answered and hands over the ticks until the next, Add).
/// The mean of the last 64 timings, in steps of PlainStepTicks rounded down, so that a
/// run's allowances add up to about the time between its lines. A stall of the process
/// in a timing (a preemption, a page fault) is time between lines too, for a run with
/// the plain chain alone as well: it raises the allowance by its 64th until 64 timings
/// later.
class TimedAllowance {
 public:
  /// `first`: the allowance until the first timings come; `seed` chooses the lines.
  TimedAllowance(std::size_t first, std::uint64_t seed) : picks_(seed), steps_(first) {}

  RandomPicks& picks() { return picks_; }

  /// Takes a timing of `ticks`, one read of the clock within it (left out).
  void Add(double ticks);

  /// The allowance now, in steps.
  std::size_t steps() const { return steps_; }

 private:
  static constexpr std::size_t kTimings = 64;
  RandomPicks picks_;
  std::array<double, kTimings> timings_{};
  double sum_ = 0;         // of timings_
  std::size_t count_ = 0;  // timings taken, all told
  std::size_t steps_;
};

/// The price of a bisection of `size` members: a probe per halving and one more.
std::size_t BisectionSteps(const Prices& prices, std::size_t size);

}  // namespace check
