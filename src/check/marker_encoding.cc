#include "check/marker_encoding.h"

#include <algorithm>
#include <cstring>

#include "check/byte_search.h"

namespace check {

namespace {

namespace bs = byte_search;

// Every form holds E3 followed by 82 AD (UTF-8, from its first byte) or by 30 E9 (UTF-16,
// from the third byte of the little-endian form and the fourth of the big-endian one).
// Those three bytes are rare in Shift-JIS text, where E3 alone is not (ゅ is 82 E3), so
// a block of sixteen is first tested for them. Only a block that holds one is tested
// for the whole forms around its anchors, all its lanes at once: text dense in the three
// bytes costs a few more loads a block, not a search for each of them.
constexpr unsigned char kAnchor = 0xE3;
constexpr std::size_t kUtf16BeAnchor = 3;
// A block's test reads this many bytes before it and after its sixteen.
constexpr std::size_t kBefore = kUtf16BeAnchor;
constexpr std::size_t kAfter = kUtf8DisplayMarker.size() - 1;

// The lanes of the block at `at` where the UTF-8 and the UTF-16 anchors start.
struct Anchors {
  bs::Lanes utf8;
  bs::Lanes utf16;
};

Anchors AnchorsAt(const char* at) {
  bs::Block here;
  bs::Block next;
  bs::Block after;
  bs::Load(at, here);
  bs::Load(at + 1, next);
  bs::Load(at + 2, after);
  const bs::Lanes lead = here == kAnchor;
  return Anchors{lead & (next == 0x82) & (after == 0xAD), lead & (next == 0x30) & (after == 0xE9)};
}

// The lanes where the block at `at` offset by `offset` holds `byte`.
bs::Lanes Holds(const char* at, std::ptrdiff_t offset, unsigned char byte) {
  bs::Block block;
  bs::Load(at + offset, block);
  return block == byte;
}

// The best form around the anchors of the block at `at`: the rest of each form, at its
// offsets from the anchor.
MarkerEncoding FormAround(const char* at, const Anchors& anchors) {
  const bs::Lanes utf8 = anchors.utf8 & Holds(at, 3, 0xE3) & Holds(at, 4, 0x83) &
                         Holds(at, 5, 0xA3) & Holds(at, 6, 0xE3) & Holds(at, 7, 0x83) &
                         Holds(at, 8, 0xA9);
  if (bs::Any(utf8)) {
    return MarkerEncoding::kUtf8;
  }
  // Both UTF-16 forms have AD 30 just before the anchor; little-endian has 30 after its
  // E9, big-endian 30 before its AD.
  const bs::Lanes both = anchors.utf16 & Holds(at, -2, 0xAD) & Holds(at, -1, 0x30);
  const bs::Lanes utf16 = both & (Holds(at, 3, 0x30) | Holds(at, -3, 0x30));
  return bs::Any(utf16) ? MarkerEncoding::kUtf16 : MarkerEncoding::kNone;
}

// The best form that starts at `at` of `text`.
MarkerEncoding FormAt(std::string_view text, std::size_t at) {
  const std::string_view rest = text.substr(at);
  auto starts = [rest](std::string_view form) { return rest.substr(0, form.size()) == form; };
  if (starts(kUtf8DisplayMarker)) {
    return MarkerEncoding::kUtf8;
  }
  return starts(kUtf16LeDisplayMarker) || starts(kUtf16BeDisplayMarker) ? MarkerEncoding::kUtf16
                                                                        : MarkerEncoding::kNone;
}

}  // namespace

void MarkerEncodingSearch::Feed(std::string_view piece) {
  if (found_ == MarkerEncoding::kUtf8 || piece.empty()) {
    return;
  }
  // The kept bytes and the piece's first ones hold every form that runs across the edge.
  char seam[2 * kKeep];
  const std::size_t head = std::min(piece.size(), kKeep);
  std::memcpy(seam, kept_, kept_size_);
  std::memcpy(seam + kept_size_, piece.data(), head);
  const std::string_view joined(seam, kept_size_ + head);
  Search(joined);
  Search(piece);
  // A short piece leaves some of the bytes kept before it among the last ones.
  const std::string_view bytes = piece.size() >= kKeep ? piece : joined;
  kept_size_ = std::min(bytes.size(), kKeep);
  std::memcpy(kept_, bytes.data() + bytes.size() - kept_size_, kept_size_);
}

void MarkerEncodingSearch::Search(std::string_view text) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  // The blocks from kBefore on test the UTF-8 starts from there, and the UTF-16 ones
  // from their anchors' offsets before it; the starts before and after them one by one.
  std::size_t at = kBefore;
  for (std::size_t s = 0; s < std::min(at, size); ++s) {
    found_ = std::max(found_, FormAt(text, s));
  }
  for (; at + bs::kBlockSize + kAfter <= size && found_ != MarkerEncoding::kUtf8;
       at += bs::kBlockSize) {
    const Anchors anchors = AnchorsAt(data + at);
    if (bs::Any(anchors.utf8 | anchors.utf16)) {
      found_ = std::max(found_, FormAround(data + at, anchors));
    }
  }
  for (std::size_t s = at - kBefore; s < size && found_ != MarkerEncoding::kUtf8; ++s) {
    found_ = std::max(found_, FormAt(text, s));
  }
}

}  // namespace check
