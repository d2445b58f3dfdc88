// How Shift-JIS text divides into characters, where a rule needs to know.
#pragma once

namespace check {

/// True for a byte that begins a double-byte Shift-JIS character (81-9F, E0-FC): the
/// byte after it belongs to the same character. Every other byte stands alone.
constexpr bool IsShiftJisLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

}  // namespace check
