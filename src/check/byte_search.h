// Byte searches over text, sixteen bytes at a time.
//
// The blocks are GCC/clang vector types: SSE2 on x86-64 and on i686 built with -msse2,
// NEON on ARM, plain code on targets without a vector unit. They do not use the C
// runtime's memchr, whose 32-bit Windows version goes a byte at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace check::byte_search {

/// Sixteen bytes, and the outcome of a test on each of them (0 or all ones per lane).
using Block = unsigned char __attribute__((vector_size(16)));
using Lanes = signed char __attribute__((vector_size(16)));
inline constexpr std::size_t kBlockSize = sizeof(Block);

/// The sixteen bytes at `at`, which need no alignment.
inline Block Load(const char* at) {
  Block block;
  std::memcpy(&block, at, sizeof block);
  return block;
}

/// Whether any lane of `lanes` is set.
inline bool Any(Lanes lanes) {
  // Folding in the vector register and testing one word keeps the test out of memory
  // on 32-bit targets, where a 64-bit word would go through the stack.
  using Words = std::uint32_t __attribute__((vector_size(16)));
  Words words = reinterpret_cast<Words>(lanes);
  words |= __builtin_shufflevector(words, words, 2, 3, 0, 1);
  words |= __builtin_shufflevector(words, words, 1, 0, 3, 2);
  return words[0] != 0;
}

/// The first set lane of `lanes`, which has one.
inline std::size_t FirstLane(Lanes lanes) {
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
inline std::size_t LastLane(Lanes lanes) {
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

/// The first position of `byte` in `text` at or after `from`, or npos.
inline std::size_t Find(std::string_view text, char byte, std::size_t from = 0) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  const auto value = static_cast<unsigned char>(byte);
  std::size_t at = from;
  for (; at + kBlockSize <= size; at += kBlockSize) {
    Lanes hits = Load(data + at) == value;
    if (Any(hits)) {
      return at + FirstLane(hits);
    }
  }
  if (at > from && at < size) {
    // One last block that overlaps the ones before: they held no hit, so any hit in it
    // lies in the bytes not yet seen.
    at = size - kBlockSize;
    Lanes hits = Load(data + at) == value;
    return Any(hits) ? at + FirstLane(hits) : std::string_view::npos;
  }
  for (; at < size; ++at) {
    if (data[at] == byte) {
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
    Lanes hits = Load(data + end - kBlockSize) == value;
    if (Any(hits)) {
      return end - kBlockSize + LastLane(hits);
    }
  }
  if (end < text.size() && end > 0) {
    Lanes hits = Load(data) == value;
    return Any(hits) ? LastLane(hits) : std::string_view::npos;
  }
  while (end > 0) {
    if (data[--end] == byte) {
      return end;
    }
  }
  return std::string_view::npos;
}

/// The first position at or after `from` where the bytes `first`, `second` stand in
/// `text`, or npos.
inline std::size_t FindPair(std::string_view text, char first, char second, std::size_t from = 0) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  const auto a = static_cast<unsigned char>(first);
  const auto b = static_cast<unsigned char>(second);
  std::size_t at = from;
  for (; at + kBlockSize < size; at += kBlockSize) {
    Lanes hits = (Load(data + at) == a) & (Load(data + at + 1) == b);
    if (Any(hits)) {
      return at + FirstLane(hits);
    }
  }
  if (at > from && at + 1 < size) {
    at = size - 1 - kBlockSize;
    Lanes hits = (Load(data + at) == a) & (Load(data + at + 1) == b);
    return Any(hits) ? at + FirstLane(hits) : std::string_view::npos;
  }
  for (; at + 1 < size; ++at) {
    if (data[at] == first && data[at + 1] == second) {
      return at;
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
  while (at + kBlockSize <= size) {
    // Byte-wide counters in each lane, emptied before they can wrap at 255.
    Block counters{};
    for (int round = 0; round < 255 && at + kBlockSize <= size; ++round, at += kBlockSize) {
      counters -= reinterpret_cast<Block>(Load(data + at) == value);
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
