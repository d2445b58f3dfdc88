// Whether a display line names a registered entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "check/picture_list.h"

namespace check {

/// True when `str1`, `str2` and `str3` of `entry` start in `line` at strictly rising
/// positions. Occurrences may overlap, and bytes are compared without regard for
/// where double-byte characters begin.
bool EntryMatches(std::string_view line, const StringList& entry);

/// True when some entry of `list` matches `line`; false for an empty list. The plain
/// chain, entry by entry in list order: the reference for Matcher.
bool MatchesAnyEntry(std::string_view line, const PictureList& list);

/// Open addressing from 64-bit keys to 32-bit values; the key ~0 is reserved.
class IdTable {
 public:
  static constexpr std::uint32_t kAbsent = 0xFFFFFFFF;

  /// Room for `count` keys without growing.
  void Reserve(std::size_t count);
  /// The value of `key`, inserting `value` first when the key is new.
  std::uint32_t Insert(std::uint64_t key, std::uint32_t value);
  /// The value of `key`, or kAbsent.
  std::uint32_t Find(std::uint64_t key) const;
  std::size_t size() const { return size_; }

 private:
  struct Slot {
    std::uint64_t key;
    std::uint32_t value;
  };
  static constexpr std::uint64_t kFree = ~std::uint64_t{0};
  std::size_t Home(std::uint64_t key) const;
  void Grow();

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

/// Sizes that choose between equivalent ways for Matcher to decide: the answers never
/// depend on them. Tests make them small to reach every way.
struct MatcherTuning {
  /// Transition cells of the automaton's table: the shallow states get a full row of
  /// byte transitions as far as this goes, deeper ones search their edges.
  std::size_t dense_cells = std::size_t{4} << 20;
  /// Bytes for direct tables of the pairs and of each pair's third tokens, which the
  /// fields of most lists fit; otherwise sorted lists and hash tables serve.
  std::size_t grid_bytes = std::size_t{2} << 20;
  /// Longest sorted id list searched by bisection; longer ones go through hash tables.
  std::size_t search_limit = 256;
};

/// Decides lines against one list, built once before the scan. Gives exactly the
/// result of MatchesAnyEntry for every line and every list, empty tokens included.
///
/// The cost of a line grows with its length and with the tokens found in it, not with
/// the number of entries: one pass of an automaton over all distinct tokens finds every
/// occurrence, and only the entries whose tokens all occur are looked at, through
/// indexes by token pair. Lines already decided are answered from a cache of bounded
/// size.
///
/// The matcher keeps its own copy of what it needs, so `list` may go away after
/// construction; its memory grows with the list's distinct tokens and pairs and, for
/// the scratch of one line, with the occurrences of tokens in the longest line. Matches
/// keeps that scratch and the cache in the object: one matcher serves one thread.
class Matcher {
 public:
  /// Takes entries one at a time, so that a list need not be held whole to build a
  /// matcher. Equal entries may be added any number of times.
  class Builder {
   public:
    void Add(const StringList& entry);

   private:
    friend class Matcher;
    std::uint32_t Intern(const std::string& token, std::uint8_t role);

    std::unordered_map<std::string, std::uint32_t> ids_;
    std::vector<std::string> tokens_;
    std::vector<std::uint8_t> roles_;
    IdTable pairs_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pair_tokens_;
    std::vector<std::vector<std::uint32_t>> thirds_;
  };

  explicit Matcher(const PictureList& list, const MatcherTuning& tuning = MatcherTuning());
  explicit Matcher(Builder&& builder, const MatcherTuning& tuning = MatcherTuning());

  bool Matches(std::string_view line) const;

  /// Slots of the decision cache of recent lines, 64 bytes each (256 KiB, which stays
  /// in the processor's second-level cache). It holds lines of up to 52 bytes, which display lines
  /// nearly always are.
  static constexpr std::size_t kCacheSlots = 4096;

  /// One slot of the decision cache: a line's hash, the whole line, so that a hit is
  /// exact, and the answer; one cache line of the processor.
  static constexpr std::size_t kCachedLineLimit = 52;
  struct CacheSlot {
    std::uint64_t hash = 0;
    std::uint16_t size = 0;  // line length + 1; 0 marks a free slot
    bool result = false;
    char bytes[kCachedLineLimit + 1] = {};
  };

 private:
  struct Occurrence {
    std::size_t start;
    std::uint32_t next;  // next occurrence of the same token, or kAbsent
  };

  void BuildGrids(std::size_t token_count, std::size_t grid_bytes);
  void BuildAutomaton(const std::vector<std::string>& tokens, std::size_t dense_cells);
  std::uint32_t Step(std::uint32_t state, unsigned char byte) const;
  bool Decide(std::string_view line) const;
  void FindTokens(std::string_view line) const;
  template <typename Cell>
  void FindTokens(const Cell* rows, std::string_view line) const;
  void Record(std::uint32_t token, std::size_t start) const;
  bool Present(std::uint32_t token) const { return seen_[token] == epoch_; }
  // The first start of `token` after `position`, or npos.
  std::size_t NextStart(std::uint32_t token, std::size_t position, std::size_t size) const;
  bool AnyThird(std::uint32_t pair, std::size_t after) const;

  // Tokens, by id, with the fields they stand in.
  enum Role : std::uint8_t { kFirst = 1, kSecond = 2, kThird = 4 };
  std::vector<std::uint8_t> roles_;
  std::uint32_t empty_token_ = IdTable::kAbsent;  // the id of "", when the list has it

  // Entries as token pairs (str1, str2), each with its distinct str3 tokens.
  IdTable pairs_;                           // (str1 << 32 | str2) -> pair id
  std::vector<std::uint32_t> pair_thirds_;  // CSR: thirds of pair p at [begin[p], begin[p+1])
  std::vector<std::uint32_t> third_begin_;
  IdTable triples_;                     // (pair << 32 | str3) -> 0
  std::vector<std::uint32_t> seconds_;  // CSR: (str2, pair) of str1 t at [begin[t], ...)
  std::vector<std::uint32_t> second_pairs_;
  std::vector<std::uint32_t> second_begin_;

  // The same as tables over the tokens of each field, for lists where they are small:
  // pair_grid_[first * second_stride_ + second] is the pair id, and bit `third` of a
  // pair's third_words_ words is set when the pair has that third token.
  std::vector<std::uint32_t> first_index_, second_index_, third_index_;
  std::vector<std::uint32_t> pair_grid_;
  std::size_t second_stride_ = 0;
  std::vector<std::uint64_t> third_bits_;
  std::size_t third_words_ = 0;
  std::size_t search_limit_ = 0;

  // The automaton over the non-empty tokens. States are numbered breadth first; the
  // first dense_count_ have a full row of transitions over byte classes, the deeper
  // rest follow trie edges and failure links.
  std::vector<std::uint8_t> byte_class_;
  unsigned row_shift_ = 0;
  std::vector<std::uint32_t> rows_;
  // The same rows in half the memory when the state numbers fit, which keeps more of
  // them in the processor's cache; rows_ is then empty.
  std::vector<std::uint16_t> short_rows_;
  std::uint32_t dense_count_ = 0;
  std::vector<std::uint32_t> child_begin_;  // children of s: [begin[s], begin[s+1])
  std::vector<unsigned char> child_byte_;   // the byte on the edge into a state
  std::vector<std::uint32_t> fail_;         // longest proper suffix that is a trie state
  std::vector<std::uint32_t> output_;       // nearest state on the suffix chain that ends a token
  std::vector<std::uint32_t> token_of_;     // token that ends exactly at a state, or kAbsent
  std::vector<std::uint32_t> token_length_;

  // Scratch of one line: which tokens occur where.
  mutable std::uint32_t epoch_ = 0;
  mutable std::vector<std::uint32_t> seen_;
  mutable std::vector<std::size_t> first_;
  mutable std::vector<std::size_t> last_;
  mutable std::vector<std::uint32_t> head_;
  mutable std::vector<std::uint32_t> tail_;
  mutable std::vector<std::uint32_t> present_;
  mutable std::vector<Occurrence> occurrences_;

  static_assert(sizeof(CacheSlot) == 64, "a cache slot is one cache line");
  mutable std::vector<CacheSlot> cache_;
};

}  // namespace check
