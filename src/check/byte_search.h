// Byte searches over text, sixteen bytes at a time.
//
// The blocks are GCC/clang vector types: SSE2 on x86-64 and on i686 built with -msse2,
// as the Windows build is. Without a vector unit the compiler splits them into plain
// code that is several times slower. They do not use the C runtime's memchr, whose
// 32-bit Windows version goes a byte at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace check::byte_search {

/// Sixteen bytes, and the outcome of a test on each of them (0 or all ones per lane).
/// The helpers take them by reference and give them back through parameters: passed
/// by value, GCC would warn that the i686 default (no vector unit) passes them
/// differently.
using Block = unsigned char __attribute__((vector_size(16)));
using Lanes = signed char __attribute__((vector_size(16)));
inline constexpr std::size_t kBlockSize = sizeof(Block);

/// Loads the sixteen bytes at `at`, which need no alignment, into `block`.
inline void Load(const char* at, Block& block) { std::memcpy(&block, at, sizeof block); }

/// Sets `hits` to the lanes of the sixteen bytes at `at` that equal `value`.
inline void Equal(const char* at, unsigned char value, Lanes& hits) {
  Block block;
  Load(at, block);
  hits = block == value;
}

/// Whether any lane of `lanes` is set.
inline bool Any(const Lanes& lanes) {
  if constexpr (sizeof(void*) >= 8) {
    // Two 64-bit words straight from the vector register.
    using Halves = std::uint64_t __attribute__((vector_size(16)));
    const Halves words = reinterpret_cast<Halves>(lanes);
    return (words[0] | words[1]) != 0;
  }
  // Folded in the vector register down to one 32-bit word: on 32-bit targets a 64-bit
  // word would go through memory.
  using Quarters = std::uint32_t __attribute__((vector_size(16)));
  Quarters words = reinterpret_cast<Quarters>(lanes);
  words |= __builtin_shufflevector(words, words, 2, 3, 0, 1);
  words |= __builtin_shufflevector(words, words, 1, 0, 3, 2);
  return words[0] != 0;
}

/// The first set lane of `lanes`, which has one.
inline std::size_t FirstLane(const Lanes& lanes) {
  if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
    std::uint64_t words[2];
    std::memcpy(words, &lanes, sizeof words);
    return words[0] != 0 ? static_cast<std::size_t>(__builtin_ctzll(words[0]) / 8)
                         : 8 + static_cast<std::size_t>(__builtin_ctzll(words[1]) / 8);
  }
  std::size_t lane = 0;
  while (lanes[lane] == 0) {
    ++lane;
  }
  return lane;
}

/// The last set lane of `lanes`, which has one.
inline std::size_t LastLane(const Lanes& lanes) {
  if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
    std::uint64_t words[2];
    std::memcpy(words, &lanes, sizeof words);
    return words[1] != 0 ? 15 - static_cast<std::size_t>(__builtin_clzll(words[1]) / 8)
                         : 7 - static_cast<std::size_t>(__builtin_clzll(words[0]) / 8);
  }
  std::size_t lane = kBlockSize - 1;
  while (lanes[lane] == 0) {
    --lane;
  }
  return lane;
}

/// The set lanes of `lanes` as the bits of a number, lane 0 the lowest bit.
inline std::uint32_t LaneBits(const Lanes& lanes) {
  if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
    // The low bit of each of eight bytes, gathered into the top byte by one
    // multiplication: byte i's bit lands on bit 56 + i, and no two products overlap.
    constexpr std::uint64_t kLowBits = 0x0101010101010101ull;
    constexpr std::uint64_t kGather = 0x0102040810204080ull;
    std::uint64_t words[2];
    std::memcpy(words, &lanes, sizeof words);
    return static_cast<std::uint32_t>((words[0] & kLowBits) * kGather >> 56) |
           static_cast<std::uint32_t>((words[1] & kLowBits) * kGather >> 56) << 8;
  }
  std::uint32_t bits = 0;
  for (std::size_t lane = 0; lane < kBlockSize; ++lane) {
    bits |= static_cast<std::uint32_t>(lanes[lane] != 0) << lane;
  }
  return bits;
}

/// Whether `a` and `b` hold the same bytes. Up to 16 bytes by two loads from each that
/// overlap in the middle, never reading outside either, rather than a call: tokens
/// are short, and most comparisons of them are of a few bytes.
inline bool SameBytes(std::string_view a, std::string_view b) {
  const std::size_t size = a.size();
  if (size != b.size()) {
    return false;
  }
  const char* const x = a.data();
  const char* const y = b.data();
  auto load32 = [](const char* at) {
    std::uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
  };
  auto load64 = [](const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
  };
  if (size >= 8 && size <= 16) {
    return ((load64(x) ^ load64(y)) | (load64(x + size - 8) ^ load64(y + size - 8))) == 0;
  }
  if (size >= 4 && size < 8) {
    return ((load32(x) ^ load32(y)) | (load32(x + size - 4) ^ load32(y + size - 4))) == 0;
  }
  if (size < 4) {
    // The first, the middle and the last byte: all of them for up to three.
    return size == 0 || (x[0] == y[0] && x[size / 2] == y[size / 2] && x[size - 1] == y[size - 1]);
  }
  return std::memcmp(x, y, size) == 0;
}

/// The first position of `byte` in `text` at or after `from`, or npos.
inline std::size_t Find(std::string_view text, char byte, std::size_t from = 0) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  const auto value = static_cast<unsigned char>(byte);
  std::size_t at = from;
  for (; at + kBlockSize <= size; at += kBlockSize) {
    Lanes hits;
    Equal(data + at, value, hits);
    if (Any(hits)) {
      return at + FirstLane(hits);
    }
  }
  if (at > from && at < size) {
    // One last block that overlaps the ones before: they held no hit, so any hit in it
    // lies in the bytes not yet seen.
    at = size - kBlockSize;
    Lanes hits;
    Equal(data + at, value, hits);
    return Any(hits) ? at + FirstLane(hits) : std::string_view::npos;
  }
  for (; at < size; ++at) {
    if (data[at] == byte) {
      return at;
    }
  }
  return std::string_view::npos;
}

/// The first position of `one` or `other` in `text`, or npos: one pass for both.
inline std::size_t FindEither(std::string_view text, char one, char other) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  const auto a = static_cast<unsigned char>(one);
  const auto b = static_cast<unsigned char>(other);
  std::size_t at = 0;
  for (; at + kBlockSize <= size; at += kBlockSize) {
    Block block;
    Load(data + at, block);
    const Lanes hits = (block == a) | (block == b);
    if (Any(hits)) {
      return at + FirstLane(hits);
    }
  }
  if (at > 0 && at < size) {
    at = size - kBlockSize;
    Block block;
    Load(data + at, block);
    const Lanes hits = (block == a) | (block == b);
    return Any(hits) ? at + FirstLane(hits) : std::string_view::npos;
  }
  for (; at < size; ++at) {
    if (data[at] == one || data[at] == other) {
      return at;
    }
  }
  return std::string_view::npos;
}

/// The last position of `byte` in `text`, or npos.
inline std::size_t FindLast(std::string_view text, char byte) {
  const char* const data = text.data();
  const auto value = static_cast<unsigned char>(byte);
  std::size_t end = text.size();  // the bytes from here on hold no hit
  for (; end >= kBlockSize; end -= kBlockSize) {
    Lanes hits;
    Equal(data + end - kBlockSize, value, hits);
    if (Any(hits)) {
      return end - kBlockSize + LastLane(hits);
    }
  }
  if (end < text.size() && end > 0) {
    Lanes hits;
    Equal(data, value, hits);
    return Any(hits) ? LastLane(hits) : std::string_view::npos;
  }
  while (end > 0) {
    if (data[--end] == byte) {
      return end;
    }
  }
  return std::string_view::npos;
}

/// How many bytes of `text` equal `byte`.
inline std::size_t Count(std::string_view text, char byte) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  const auto value = static_cast<unsigned char>(byte);
  std::size_t count = 0;
  std::size_t at = 0;
  while (at + 4 * kBlockSize <= size) {
    // Byte-wide counters in each lane, emptied before they can wrap: 63 rounds of four
    // blocks add at most 252. A hit lane is all ones, -1: subtracting it counts one.
    Block counters{};
    for (int round = 0; round < 63 && at + 4 * kBlockSize <= size; ++round, at += 4 * kBlockSize) {
      Lanes hits[4];
      Equal(data + at, value, hits[0]);
      Equal(data + at + 16, value, hits[1]);
      Equal(data + at + 32, value, hits[2]);
      Equal(data + at + 48, value, hits[3]);
      counters -= reinterpret_cast<Block>((hits[0] + hits[1]) + (hits[2] + hits[3]));
    }
    for (std::size_t lane = 0; lane < kBlockSize; ++lane) {
      count += counters[lane];
    }
  }
  for (; at < size; ++at) {
    count += static_cast<std::size_t>(data[at] == byte);
  }
  return count;
}

}  // namespace check::byte_search
