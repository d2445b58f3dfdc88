// What the engine's kinds of work cost in the plain chain's steps, on this machine.
#pragma once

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
  /// A word the word shortcut looks up, with the bisections that may follow it. Not
  /// measured: 0 is taken for 16.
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

/// The time of the plain chain's quickest step, in nanoseconds: the least, over a few
/// runs, of a search through bytes that hold no start and one through bytes that hold
/// a start at every position but match nowhere. Measured once in a process.
double PlainStepNanos();

/// The least time of a search that finds nothing in a few bytes, in nanoseconds:
/// measured once in a process.
double PlainCallNanos();

/// `given.call`, or when that is 0 PlainCallNanos in steps of PlainStepNanos, rounded
/// down (at least 1).
std::size_t CallSteps(const Prices& given);

/// Prices measured on the structures just built: `given`'s non-zero prices stay as
/// they are, each zero one is the time of that work on these structures, cold (the
/// first time it is done, as on a line), in steps of PlainStepNanos rounded up, and
/// half as much again; but the word shortcut's, `word`, which is 16 unless given. The
/// bisections are those of random ones of the `count` entries at `entries` (the entries
/// added). `finder` is left with no line read. Measuring takes about as long as scanning
/// 64 KiB of the tokens and a few thousand bisections. `call` is CallSteps(given).
Prices MeasurePrices(const Prices& given, const TokenTable& tokens, const EntryIndex& index,
                     const EntryIndex::EntryIds* entries, std::size_t count, TokenFinder& finder);

/// The price of a bisection of `size` members: a probe per halving and one more.
std::size_t BisectionSteps(const Prices& prices, std::size_t size);

}  // namespace check
