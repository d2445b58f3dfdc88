// Answers already given for short lines, which scripts repeat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace check {

/// A fixed number of slots, each holding one line of up to kLineLimit bytes with a
/// yes-or-no answer. A line has one slot, chosen by its hash, and a newer line takes
/// the slot of an older one. A hit compares the whole line, so the cache answers
/// only for a line it was given, and with the answer it was given; it never grows and
/// allocates nothing after it is built. The caller hashes the line once for both
/// Find and Put.
class DecisionCache {
 public:
  /// The longest line a slot holds: what is left of 64 bytes after the slot's hash,
  /// length and answer. Display lines are mostly shorter. Chosen for the bench: slots
  /// of 32 bytes (26 a line) make cast-500k and coded-50k notably slower, slots of 128
  /// (122) gain nothing. No worst input moves with it.
  static constexpr std::size_t kLineLimit = 58;

  /// What Find knows of a line.
  enum class Answer : std::uint8_t { kUnknown, kNo, kYes };

  /// A cache of `slots` slots, rounded up to a power of two, at least one.
  explicit DecisionCache(std::size_t slots);

  /// Whether a slot can hold `line`: it is at most kLineLimit bytes long.
  static bool Fits(std::string_view line) { return line.size() <= kLineLimit; }

  /// The answer last put for `line`, unless another line has taken its slot since, or
  /// kUnknown. `line` must fit, and `hash` must be HashLine(line).
  Answer Find(std::string_view line, std::size_t hash) const;

  /// Remembers `answer` for `line`, in place of whatever its slot held. `line` must
  /// fit, and `hash` must be HashLine(line).
  void Put(std::string_view line, std::size_t hash, bool answer);

  /// The answer for `line`: the one kept for it, or else `decide(line)`, kept when the
  /// line fits. For a decider whose answer depends on nothing but the line.
  template <typename Decide>
  bool Decided(std::string_view line, Decide&& decide);

  std::size_t slot_count() const { return slots_.size(); }

 private:
  struct alignas(64) Slot {
    std::uint32_t tag = 0;  // high bits of the line's hash; the low bits chose the slot
    std::uint8_t size = 0;  // line length + 1; 0 marks a free slot
    bool answer = false;
    char bytes[kLineLimit] = {};
  };
  static_assert(sizeof(Slot) == 64, "a slot is one cache line of the processor");

  std::size_t SlotOf(std::size_t hash) const { return hash & (slots_.size() - 1); }

  std::vector<Slot> slots_;
};

/// A hash of `bytes` computed in words of the build's own width, so that the 32-bit
/// build needs no 64-bit multiplication; for lines of up to DecisionCache::kLineLimit
/// bytes, though any length works.
///
/// Not keyed, unlike the token table's KeyedHash: lines that share a hash only take
/// each other's slot, so no script can make the cache cost more than a miss per line,
/// and this hash costs about half of KeyedHash on a display line.
std::size_t HashLine(std::string_view bytes);

template <typename Decide>
bool DecisionCache::Decided(std::string_view line, Decide&& decide) {
  if (!Fits(line)) {
    return decide(line);
  }
  const std::size_t hash = HashLine(line);
  const Answer known = Find(line, hash);
  if (known != Answer::kUnknown) {
    return known == Answer::kYes;
  }
  const bool answer = decide(line);
  Put(line, hash, answer);
  return answer;
}

}  // namespace check
