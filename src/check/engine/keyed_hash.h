// Hashes that a list cannot aim at: SipHash under a key drawn afresh for every run, and a
// quick hash under a seed drawn the same way for tables that watch their own chains.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace check {

/// The secret of a KeyedHash: two words of the build's own width.
struct HashKey {
  std::size_t k0;
  std::size_t k1;
};

/// The key of this process, drawn from the system's random source when first asked for
/// and the same from then on. Bytes chosen without knowing it (a list) cannot be made
/// to share a hash other than by chance: two distinct strings share one with the
/// probability of a random pick, so a table of them stays short whatever they are.
const HashKey& ProcessHashKey();

/// A fresh key: the system's random source, mixed with the clock and the addresses of
/// this process, so that a random source that repeats itself still gives every run its
/// own key.
HashKey NewHashKey();

namespace sip {

// The two word widths of the family: start values, rounds and output.
template <typename Word>
struct WordOps;

template <>
struct WordOps<std::uint64_t> {
  static constexpr std::uint64_t kStart[4] = {0x736f6d6570736575ull, 0x646f72616e646f6dull,
                                              0x6c7967656e657261ull, 0x7465646279746573ull};
  static std::uint64_t Rotate(std::uint64_t x, int bits) { return x << bits | x >> (64 - bits); }
  static void Round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
    v0 += v1;
    v1 = Rotate(v1, 13);
    v1 ^= v0;
    v0 = Rotate(v0, 32);
    v2 += v3;
    v3 = Rotate(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = Rotate(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = Rotate(v1, 17);
    v1 ^= v2;
    v2 = Rotate(v2, 32);
  }
  static std::uint64_t Out(std::uint64_t v0, std::uint64_t v1, std::uint64_t v2, std::uint64_t v3) {
    return v0 ^ v1 ^ v2 ^ v3;
  }
};

template <>
struct WordOps<std::uint32_t> {
  static constexpr std::uint32_t kStart[4] = {0, 0, 0x6c796765u, 0x74656462u};
  static std::uint32_t Rotate(std::uint32_t x, int bits) { return x << bits | x >> (32 - bits); }
  static void Round(std::uint32_t& v0, std::uint32_t& v1, std::uint32_t& v2, std::uint32_t& v3) {
    v0 += v1;
    v1 = Rotate(v1, 5);
    v1 ^= v0;
    v0 = Rotate(v0, 16);
    v2 += v3;
    v3 = Rotate(v3, 8);
    v3 ^= v2;
    v0 += v3;
    v3 = Rotate(v3, 7);
    v3 ^= v0;
    v2 += v1;
    v1 = Rotate(v1, 13);
    v1 ^= v2;
    v2 = Rotate(v2, 16);
  }
  static std::uint32_t Out(std::uint32_t, std::uint32_t v1, std::uint32_t, std::uint32_t v3) {
    return v1 ^ v3;
  }
};

// Bytes as they stand in memory on the little-endian machines the tool is built for;
// the published test values of the hash assume that order.
template <typename Word>
Word Load(const char* at) {
  Word word;
  std::memcpy(&word, at, sizeof(Word));
  return word;
}

// The last `size % sizeof(Word)` bytes of `bytes`, in the low bytes of a word, with
// the length in its top byte: a few loads instead of a loop of bytes.
template <typename Word>
Word LastBlock(std::string_view bytes) {
  constexpr std::size_t kBytes = sizeof(Word);
  const std::size_t rest = bytes.size() % kBytes;
  const char* const end = bytes.data() + bytes.size();
  Word block = static_cast<Word>(bytes.size()) << (8 * (kBytes - 1));
  if (rest == 0) {
    return block;
  }
  if (bytes.size() >= kBytes) {
    // The last whole word, shifted so that only the rest remains.
    return block | Load<Word>(end - kBytes) >> (8 * (kBytes - rest));
  }
  const char* const begin = end - rest;
  if constexpr (kBytes == 8) {
    if (rest >= 4) {
      // Two four-byte loads that overlap in the middle: the bytes in both agree.
      return block | Load<std::uint32_t>(begin) |
             static_cast<Word>(Load<std::uint32_t>(end - 4)) << (8 * (rest - 4));
    }
  }
  // One to three bytes: the first, the middle and the last (some of them the same byte).
  auto byte = [](char c) { return static_cast<Word>(static_cast<unsigned char>(c)); };
  return block | byte(begin[0]) | byte(begin[rest / 2]) << (8 * (rest / 2)) |
         byte(end[-1]) << (8 * (rest - 1));
}

/// SipHash-c-d of `bytes` under the key (k0, k1), in words of type Word: 64-bit gives
/// SipHash with its 64-bit result, 32-bit gives HalfSipHash with its 32-bit result.
template <int kCompression, int kFinalization, typename Word>
Word Hash(std::string_view bytes, Word k0, Word k1) {
  using W = WordOps<Word>;
  Word v0 = W::kStart[0] ^ k0;
  Word v1 = W::kStart[1] ^ k1;
  Word v2 = W::kStart[2] ^ k0;
  Word v3 = W::kStart[3] ^ k1;
  auto absorb = [&](Word m) {
    v3 ^= m;
    for (int i = 0; i < kCompression; ++i) {
      W::Round(v0, v1, v2, v3);
    }
    v0 ^= m;
  };
  const std::size_t whole = bytes.size() - bytes.size() % sizeof(Word);
  for (std::size_t at = 0; at < whole; at += sizeof(Word)) {
    absorb(Load<Word>(bytes.data() + at));
  }
  absorb(LastBlock<Word>(bytes));
  v2 ^= 0xff;
  for (int i = 0; i < kFinalization; ++i) {
    W::Round(v0, v1, v2, v3);
  }
  return W::Out(v0, v1, v2, v3);
}

}  // namespace sip

/// SipHash-1-3 of `bytes` under `key`, in words of the build's own width: SipHash
/// (64-bit words) on 64-bit builds, HalfSipHash (32-bit words) on 32-bit ones, so that
/// neither needs arithmetic wider than its registers. Any length; about one round per
/// word and four more.
inline std::size_t KeyedHash(std::string_view bytes, const HashKey& key) {
  using Word = std::conditional_t<sizeof(std::size_t) == 8, std::uint64_t, std::uint32_t>;
  static_assert(sizeof(Word) == sizeof(std::size_t), "a build of 32-bit or 64-bit words");
  return static_cast<std::size_t>(
      sip::Hash<1, 3, Word>(bytes, static_cast<Word>(key.k0), static_cast<Word>(key.k1)));
}

namespace quick {

/// The 128-bit product of `a` and `b` folded to 64 bits, its high half xor its low one,
/// from four 32-bit products: what FoldedProduct computes where the build has no wider
/// multiplication.
inline std::uint64_t FoldedProductOfHalves(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a_low = a & 0xFFFFFFFFu;
  const std::uint64_t a_high = a >> 32;
  const std::uint64_t b_low = b & 0xFFFFFFFFu;
  const std::uint64_t b_high = b >> 32;
  const std::uint64_t low = a_low * b_low;
  const std::uint64_t cross_1 = a_high * b_low;
  const std::uint64_t cross_2 = a_low * b_high;
  const std::uint64_t middle = (low >> 32) + (cross_1 & 0xFFFFFFFFu) + (cross_2 & 0xFFFFFFFFu);
  const std::uint64_t high = a_high * b_high + (cross_1 >> 32) + (cross_2 >> 32) + (middle >> 32);
  return high ^ (middle << 32 | (low & 0xFFFFFFFFu));
}

/// The 128-bit product of `a` and `b` folded to 64 bits: its high half xor its low one.
inline std::uint64_t FoldedProduct(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
  __extension__ typedef unsigned __int128 Wide;  // a GCC and Clang type, hence __extension__
  const Wide product = static_cast<Wide>(a) * b;
  return static_cast<std::uint64_t>(product >> 64) ^ static_cast<std::uint64_t>(product);
#else
  return FoldedProductOfHalves(a, b);
#endif
}

}  // namespace quick

/// A quick hash of `bytes` under `seed`: a 64 x 64-bit multiplication per eight bytes,
/// its 128-bit product folded to 64 bits, and a few steps more. Its values spread like
/// random ones for bytes chosen without regard to it, and the seed (drawn for the run,
/// see QuickSeed) leaves a list no way to know them: each word meets a state that the
/// seed went into, and the carries of the product's high half follow every bit of that
/// state, so that which strings share a hash changes with the seed (a multiplication
/// kept to 64 bits lets the top bit pass as itself, whatever the seed, and the next
/// word cancel it). It is not made to withstand one that studies it, so a table that
/// uses it watches its runs (ProbeWatch) and turns to KeyedHash when one grows long.
/// The same on every build.
inline std::uint32_t QuickHash(std::string_view bytes, std::uint64_t seed) {
  constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15ull;
  constexpr std::uint64_t kOther = 0xD6E8FEB86659FD93ull;
  std::uint64_t h = seed ^ (static_cast<std::uint64_t>(bytes.size()) * kOther);
  const char* at = bytes.data();
  std::size_t rest = bytes.size();
  for (; rest >= 8; at += 8, rest -= 8) {
    h = quick::FoldedProduct(h ^ sip::Load<std::uint64_t>(at), kOdd);
  }
  h = quick::FoldedProduct(h ^ sip::LastBlock<std::uint64_t>(std::string_view(at, rest)), kOther);
  return static_cast<std::uint32_t>(h ^ h >> 32);
}

/// A seed for QuickHash from `key`.
inline std::uint64_t QuickSeed(const HashKey& key) {
  return static_cast<std::uint64_t>(KeyedHash("quick seed, high", key)) << 32 ^
         static_cast<std::uint64_t>(KeyedHash("quick seed, low", key));
}

}  // namespace check
