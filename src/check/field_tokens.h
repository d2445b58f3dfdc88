// The distinct tokens of one field of the list (character, pose or expression), and
// where they occur inside other text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace check {

/// The distinct tokens of one field, numbered from 0 in the order they first come. The
/// tokens are views into text the caller keeps; each view is the token's first
/// occurrence there.
///
/// Tokens are hashed by a polynomial over their bytes, so that the hashes of all the
/// windows of one length in a text follow one from another in a step each (FindIn).
/// Equal hashes are told apart by their bytes: hashes that collide cost a comparison,
/// never a wrong answer.
class FieldTokens {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  /// The id of `token`, adding it as the next id when it is new. Not after Seal.
  std::uint32_t Intern(std::string_view token);

  /// Ends the adding: from now on FindIn may be asked.
  void Seal();

  /// The id of `token`, or kNone.
  std::uint32_t Find(std::string_view token) const;

  std::size_t size() const { return tokens_.size(); }
  std::string_view token(std::uint32_t id) const { return tokens_[id]; }

  /// Calls `found(id, at)` for the tokens that start at `at` in `text` and are shorter
  /// than `shorter_than` bytes, the longest first and each length from the text's start
  /// on, until `found` returns false. A token is found at every place it starts.
  ///
  /// Cost: one hash step and at most one table probe for each window of each length
  /// that some token of the field has: at most text.size() * D windows, where D is the number of
  /// distinct token lengths of the field (below `shorter_than`). D is at most the longest
  /// token's length, and at most sqrt(2 * B) for B bytes of distinct tokens, since
  /// tokens of D different lengths hold at least 1 + 2 + ... + D bytes. A filter of a
  /// few bits a token passes most windows over without a probe; a probe that finds a
  /// slot of the same hash compares the bytes.
  template <typename Found>
  void FindIn(std::string_view text, std::size_t shorter_than, Found&& found) const {
    for (auto length = lengths_.rbegin(); length != lengths_.rend(); ++length) {
      if (*length < shorter_than && *length <= text.size() && !FindOfLength(text, *length, found)) {
        return;
      }
    }
  }

 private:
  template <typename Found>
  bool FindOfLength(std::string_view text, std::size_t length, Found& found) const {
    std::uint64_t hash = Hash(text.substr(0, length));
    const std::uint64_t drop = Power(length - 1);
    for (std::size_t at = 0;; ++at) {
      if (MayHold(hash)) {
        const std::uint32_t id = FindMixed(text.substr(at, length), Mix(hash));
        if (id != kNone && !found(id, at)) {
          return false;
        }
      }
      if (at + length == text.size()) {
        return true;
      }
      hash = (hash - Byte(text[at]) * drop) * kBase + Byte(text[at + length]);
    }
  }

  static constexpr std::uint64_t kBase = 0x100000001B3ull;
  static std::uint64_t Byte(char byte) { return static_cast<unsigned char>(byte); }
  static std::uint64_t Hash(std::string_view bytes);
  static std::uint64_t Power(std::size_t exponent);
  static std::uint64_t Mix(std::uint64_t hash);
  // Whether a token of this hash may be in the field: a bit of a filter of 8 to 16 bits
  // a token, small enough for the processor's caches, taken by one multiplication.
  bool MayHold(std::uint64_t hash) const {
    const std::uint64_t bit = hash * 0x9E3779B97F4A7C15ull >> filter_shift_;
    return (filter_[bit >> 6] >> (bit & 63) & 1) != 0;
  }
  std::uint32_t FindMixed(std::string_view token, std::uint64_t mixed) const;
  void Grow();

  std::vector<std::string_view> tokens_;
  // Open addressing: a slot holds 0 (free) or the id + 1 in its low half and the upper
  // half of the token's mixed hash in its high half, so that most probes that miss need
  // no look at the token.
  std::vector<std::uint64_t> slots_;
  // The distinct token lengths: those below kShortLength as flags, the others one a
  // token until Seal, which makes of both the rising list of distinct lengths.
  static constexpr std::size_t kShortLength = 1024;
  std::vector<bool> has_short_length_ = std::vector<bool>(kShortLength);
  std::vector<std::size_t> lengths_;
  // The filter of MayHold, built by Seal; before, every bit is set.
  std::vector<std::uint64_t> filter_ = std::vector<std::uint64_t>(1, ~std::uint64_t{0});
  unsigned filter_shift_ = 58;
};

}  // namespace check
