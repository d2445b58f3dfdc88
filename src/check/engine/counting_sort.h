// One stable pass of a counting sort, for the builders of the engine's tables.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace check {

/// Places the items 0 to `size` - 1 (fewer than 2^32) by their digits: `digit(i)`, below
/// `digits`, is item i's, and `place(i, to)` is called once per item to put it at `to`
/// in the output, so that the digits rise and items of one digit keep their order. Then
/// `bound[d]` (room for `digits` counters) is where the items of digit d end. Reads each
/// digit twice; linear in `size` and `digits`, and allocates nothing.
template <typename Digit, typename Place>
void CountingPass(std::size_t size, std::size_t digits, std::uint32_t* bound, Digit digit,
                  Place place) {
  std::fill(bound, bound + digits, std::uint32_t{0});
  for (std::size_t i = 0; i < size; ++i) {
    ++bound[digit(i)];
  }
  // Each count becomes where its digit's items begin, then, as they are placed, end.
  std::uint32_t sum = 0;
  for (std::size_t d = 0; d < digits; ++d) {
    const std::uint32_t count = bound[d];
    bound[d] = sum;
    sum += count;
  }
  for (std::size_t i = 0; i < size; ++i) {
    place(i, bound[digit(i)]++);
  }
}

}  // namespace check
