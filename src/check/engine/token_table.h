// The distinct tokens of a list, numbered in the order they were first met.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/engine/keyed_hash.h"
#include "check/engine/realloc_array.h"

namespace check {

/// The watch over an open-addressing table's runs of taken slots (linear probing) that
/// both tables of tokens keep: random hashes at a load of at most `most_taken` of
/// `slot_count` slots make runs no longer than about ln(slots) / (a - 1 - ln a) at load
/// a (3.6 log2(slots) half full, 30 log2(slots) four fifths full); a run far beyond
/// that says the hash has met tokens it does not spread, and the table turns keyed.
class ProbeWatch {
 public:
  ProbeWatch() = default;
  ProbeWatch(std::size_t slot_count, std::size_t most_taken);

  /// Whether a run of `run` taken slots (or a probe that far from its first slot) is
  /// beyond what random hashes make.
  bool TooLong(std::size_t run) const { return run > limit_; }

  /// The longest run of slots i in [0, slot_count) for which `taken(i)`, a run that
  /// wraps past the last slot counted whole; slot_count when all are taken.
  template <typename Taken>
  static std::size_t LongestRun(std::size_t slot_count, Taken taken) {
    std::size_t start = 0;
    while (start < slot_count && taken(start)) {
      ++start;
    }
    if (start == slot_count) {
      return slot_count;
    }
    std::size_t longest = 0;
    std::size_t run = 0;
    for (std::size_t i = start + 1; i <= start + slot_count; ++i) {
      run = taken(i < slot_count ? i : i - slot_count) ? run + 1 : 0;
      longest = run > longest ? run : longest;
    }
    return longest;
  }

 private:
  std::size_t limit_ = 0;
};

/// Distinct byte strings, each under an id from 0 up, kept in one block of bytes: while
/// it takes tokens, their bytes plus 20 to 36 bytes per token; once compacted, their
/// bytes plus one offset of 4 bytes per token (8 on 64-bit builds once the bytes pass
/// 4 GiB).
/// The empty string is a token like any other.
///
/// Lookups hash with QuickHash under a seed drawn from a secret key, and the table
/// watches how far its tokens lie from their first slots as it takes them (and its runs
/// of taken slots once complete): once that is long, it hashes every token again with
/// KeyedHash under the key and keeps that. So no choice of tokens makes lookups
/// long: interning n tokens takes time linear in n and in their bytes, whatever they
/// are, and a lookup looks at a number of slots that grows at most with the logarithm
/// of the table's size.
class TokenTable {
 public:
  /// The hash a table starts with: QuickHash, or a stand-in that tests give.
  using QuickHashFunction = std::uint32_t (*)(std::string_view bytes, std::uint64_t seed);

  /// A table that hashes under this process's key.
  TokenTable() : TokenTable(ProcessHashKey()) {}
  /// A table that hashes under `key`, with `quick` until a chain is long.
  explicit TokenTable(const HashKey& key, QuickHashFunction quick = &QuickHash)
      : key_(key), seed_(QuickSeed(key)), quick_(quick) {
    starts_.push_back(0);
  }

  /// The id of `token`, adding it with the next free id when it is new.
  std::uint32_t Intern(std::string_view token);

  /// The ids of `count` tokens into `ids`, as Intern on each in order gives them; for a
  /// large table quicker than one at a time, since the lookups of a few tokens overlap.
  void Intern(const std::string_view* tokens, std::size_t count, std::uint32_t* ids);

  /// The number of distinct tokens; ids run from 0 to size() - 1.
  std::uint32_t size() const {
    return static_cast<std::uint32_t>(
        (wide_starts_.empty() ? starts_.size() : wide_starts_.size()) - 1);
  }

  /// The bytes of token `id`; valid while the table lives and takes no new token.
  std::string_view operator[](std::uint32_t id) const {
    if (wide_starts_.empty()) {
      return std::string_view(bytes_.data() + starts_[id], starts_[id + 1] - starts_[id]);
    }
    return std::string_view(bytes_.data() + wide_starts_[id],
                            wide_starts_[id + 1] - wide_starts_[id]);
  }

  /// Where the offsets of token `id` lie, for asking the processor for them ahead of a
  /// look at its bytes.
  const void* start_address(std::uint32_t id) const {
    return wide_starts_.empty() ? static_cast<const void*>(&starts_[id])
                                : static_cast<const void*>(&wide_starts_[id]);
  }

  /// The bytes of all tokens together.
  std::size_t byte_count() const { return bytes_.size(); }

  /// The id of `token`, or kNotFound when it is not in the table. Needs the lookup slots:
  /// not after Compact(/*keep_lookup=*/false).
  std::uint32_t Find(std::string_view token) const;

  static constexpr std::uint32_t kNotFound = 0xFFFFFFFFu;

  /// Gives back the room kept for growth, and the lookup slots unless `keep_lookup`,
  /// once the table is complete; Intern must not be called afterwards. The slots kept
  /// hold at most 32 bytes per token (four slots of 8 bytes), for any number of tokens.
  void Compact(bool keep_lookup = false);

  /// Whether the table has turned to KeyedHash. For tests and measuring.
  bool keyed() const { return keyed_; }

  /// Whether Find may be called.
  bool has_lookup() const { return !slots_.empty(); }

  /// The most lookup slots that one Intern can look at: the longest run of taken
  /// slots. 0 once compacted. For measuring.
  std::size_t LongestProbe() const;

  /// Bytes held, for measuring.
  std::size_t memory_bytes() const {
    return bytes_.capacity() + starts_.capacity() * sizeof(starts_[0]) +
           wide_starts_.capacity() * sizeof(wide_starts_[0]) +
           slots_.capacity() * sizeof(slots_[0]);
  }

 private:
  // A slot holds a token's id + 1 (0: free) and its hash, so that a probe looks at the
  // token's bytes only when the hashes agree, and growing needs no bytes at all.
  struct Slot {
    std::uint32_t held;
    std::uint32_t hash;
  };
  static constexpr std::uint32_t kFree = 0;
  // Tokens whose lookups overlap, and the slots from a token's first one that are looked
  // at to ask for its bytes ahead. kBatch is a ListReader batch's tokens: pinned by
  // repeated_load and load_many_entries, whose slots lie beyond the caches (twice or
  // four times as many gain nothing).
  static constexpr std::size_t kBatch = 96;
  static constexpr std::size_t kPeek = 4;
  // The slots of a table's first token.
  static constexpr std::size_t kFirstSlots = 16;
  // Slots beyond which the table is taken to lie outside the processor's caches. Pinned
  // from below by realistic-500k's load: asking ahead for the bytes of a table that the
  // caches hold costs more than it saves.
  static constexpr std::size_t kFarSlots = std::size_t{1} << 18;
  void StartSlots();
  std::uint32_t Hash(std::string_view token) const;
  std::uint32_t Insert(std::string_view token, std::uint32_t hash);
  std::size_t FindSlot(std::string_view token, std::uint32_t hash) const;
  void Rebuild(std::size_t slot_count);
  void UseKeyedHash();
  void AddStart(std::size_t start);

  HashKey key_;
  std::uint64_t seed_;
  QuickHashFunction quick_;
  bool keyed_ = false;
  // Whether more than a quarter of the last group's tokens were in the table already:
  // only then do the slots a group looks at hold enough tokens whose bytes are worth
  // asking for ahead (repeated_load: at half, its first groups go without).
  bool often_found_ = false;
  ProbeWatch watch_;
  // Grown by realloc, so that a large table's bytes and offsets are not copied as they
  // grow nor when compacted.
  ReallocArray<char> bytes_;
  // Token id's bytes: [starts_[id], starts_[id + 1]), in 32 bits while they fit and in
  // wide_starts_ (then alone) once the bytes pass them.
  ReallocArray<std::uint32_t> starts_;
  ReallocArray<std::size_t> wide_starts_;
  std::vector<Slot> slots_;  // open addressing by the token's hash
};

/// The ids of a complete table's tokens by their bytes, for lookups once the table has
/// given back its own slots: 8 bytes per token up to a million tokens, then less, down
/// to 5 (and 64 bytes more), so that it can be built after the larger structures built
/// from the table are done.
/// Hashes as TokenTable does: QuickHash under a seed, KeyedHash once a run of taken
/// slots is long (the same ProbeWatch), so that no choice of tokens makes a lookup long.
class TokenLookup {
 public:
  /// Looks up the tokens of `tokens`, which must outlive it and take no new token.
  explicit TokenLookup(const TokenTable& tokens, const HashKey& key = ProcessHashKey(),
                       TokenTable::QuickHashFunction quick = &QuickHash);

  /// The id of `token`, or TokenTable::kNotFound.
  std::uint32_t Find(std::string_view token) const;

  /// The longest run of taken slots, and the bytes held. For tests and measuring.
  std::size_t LongestProbe() const;
  /// Whether the lookup has turned to KeyedHash. For tests and measuring.
  bool keyed() const { return keyed_; }
  std::size_t memory_bytes() const { return slots_.capacity() * sizeof(slots_[0]); }

 private:
  std::uint32_t Hash(std::string_view token) const;
  std::size_t Home(std::uint32_t hash) const;
  std::uint32_t Tag(std::uint32_t hash) const;
  bool Fill();

  const TokenTable& tokens_;
  HashKey key_;
  std::uint64_t seed_;
  TokenTable::QuickHashFunction quick_;
  bool keyed_ = false;
  // By the token's hash (its high bits pick the first slot): its id + 1 in the low
  // id_bits_, the hash's low bits above them as a tag, which the first slot does not
  // tell, so that most slots of a run are passed without a look at their tokens; 0: free.
  std::vector<std::uint32_t> slots_;
  int id_bits_ = 0;
  std::uint32_t id_mask_ = 0;
  ProbeWatch watch_;
};

}  // namespace check
