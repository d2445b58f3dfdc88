// The entries of a list as token ids, grouped for lookup by their tokens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace check {

/// Entries (first, second, third) of token ids, kept once each and grouped: for each
/// first token the distinct pairs it begins, sorted by second token; for each pair its
/// distinct third tokens, sorted. A pair is named by its place in that order, so pair
/// ids run from 0 to pair_count() - 1 and the pairs of one first token are consecutive.
///
/// Memory: five bytes per token, eight per pair and four per distinct entry, whatever
/// the order and repetition of the entries it was built from.
class EntryIndex {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;

  /// The fields a token stands in somewhere in the list, as bits.
  enum Role : std::uint8_t { kFirst = 1, kSecond = 2, kThird = 4 };

  /// One entry as the ids of its tokens.
  struct EntryIds {
    std::uint32_t first;
    std::uint32_t second;
    std::uint32_t third;
  };

  /// Consecutive ids [begin, end).
  struct Range {
    std::uint32_t begin;
    std::uint32_t end;
    std::uint32_t size() const { return end - begin; }
  };

  /// An index of no entries over no tokens.
  EntryIndex() = default;

  /// Indexes the `count` entries at `entries` (fewer than 2^32), in any order and with
  /// repeats, over the tokens 0 to `token_count` - 1, which every id in them must be
  /// below; the entries stay the caller's. Costs a few passes over them: linear in the
  /// entries and the tokens, quicker when the entries come grouped by first token in the
  /// order of their first appearance, as a list that holds each character's entries
  /// together gives them.
  EntryIndex(const EntryIds* entries, std::size_t count, std::uint32_t token_count);

  /// The Role bits of `token`; 0 for a token in no entry.
  std::uint8_t roles(std::uint32_t token) const { return roles_[token]; }

  /// How many tokens have `role` among their roles.
  std::uint32_t role_count(Role role) const;

  /// The pairs that `first` begins; empty when it is no entry's first token.
  Range Pairs(std::uint32_t first) const { return {pair_begin_[first], pair_begin_[first + 1]}; }

  /// The second token of `pair`.
  std::uint32_t Second(std::uint32_t pair) const { return seconds_[pair]; }

  /// The pair (first, second), or kNone: a bisection of first's pairs.
  std::uint32_t FindPair(std::uint32_t first, std::uint32_t second) const;

  /// The places of `pair`'s third tokens, for Third.
  Range Thirds(std::uint32_t pair) const { return {third_begin_[pair], third_begin_[pair + 1]}; }

  /// The third token at `place` of some pair's Thirds.
  std::uint32_t Third(std::uint32_t place) const { return thirds_[place]; }

  /// Whether `third` is among the third tokens of `pair`: a bisection of them.
  bool HasThird(std::uint32_t pair, std::uint32_t third) const;

  /// The place of `third` among the third tokens of `pair`, or kNone: a bisection of
  /// them. The places of all pairs' thirds run from 0 to entry_count() - 1, one a
  /// distinct entry.
  std::uint32_t FindThird(std::uint32_t pair, std::uint32_t third) const;

  std::uint32_t pair_count() const { return static_cast<std::uint32_t>(seconds_.size()); }

  /// The distinct entries.
  std::uint32_t entry_count() const { return static_cast<std::uint32_t>(thirds_.size()); }

  /// The bytes the index holds.
  std::size_t memory_bytes() const;

  /// The looks at ids that the bisections have taken since the index was built, for
  /// tests that hold what bisections are charged to what they did.
  std::size_t probes() const { return probes_; }

 private:
  // The second and third token of an entry in one number, which sorts as the pair:
  // the second above the third's bits.
  using Key = std::uint64_t;
  Key KeyOf(const EntryIds& e) const { return Key{e.second} << third_bits_ | e.third; }
  std::uint32_t SecondOf(Key key) const { return static_cast<std::uint32_t>(key >> third_bits_); }
  std::uint32_t ThirdOf(Key key) const {
    return static_cast<std::uint32_t>(key & ((Key{1} << third_bits_) - 1));
  }

  // The steps of the constructors, in order.
  explicit EntryIndex(std::uint32_t token_count);
  void Index(std::vector<Key>& keys);
  bool CountByFirst(const EntryIds* entries, std::size_t count);
  void IndexGroups(const EntryIds* entries, std::size_t count);
  std::vector<Key> GroupByFirst(const EntryIds* entries, std::size_t count);
  void SortEachGroup(std::vector<Key>& keys) const;
  std::size_t DropRepeats(std::vector<Key>& keys);
  void BuildLists(const std::vector<Key>& keys, std::size_t pairs);
  std::size_t LargestGroup() const;
  void AppendGroup(std::uint32_t first, const Key* keys, std::size_t size);
  void CountRoles();

  std::vector<std::uint8_t> roles_;
  std::vector<std::uint32_t> pair_begin_{0};   // first token t's pairs: [begin[t], begin[t + 1])
  std::vector<std::uint32_t> seconds_;         // by pair id
  std::vector<std::uint32_t> third_begin_{0};  // pair p's thirds: [begin[p], begin[p + 1])
  std::vector<std::uint32_t> thirds_;
  std::uint32_t role_counts_[3] = {};  // tokens with kFirst, kSecond, kThird
  unsigned third_bits_ = 0;            // the bits of the largest token id
  mutable std::size_t probes_ = 0;
};

}  // namespace check
