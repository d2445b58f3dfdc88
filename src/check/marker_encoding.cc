#include "check/marker_encoding.h"

#include <algorithm>
#include <cstring>

#include "check/byte_search.h"

namespace check {

namespace {

namespace bs = byte_search;

constexpr std::size_t kNotFound = std::string_view::npos;

// Every form holds E3 followed by 82 AD (UTF-8, from its first byte) or by 30 E9 (UTF-16,
// from the third byte of the little-endian form and the fourth of the big-endian one).
// Those three bytes are rare in Shift-JIS text, where E3 alone is not (ゅ is 82 E3), so
// the search looks for them and only then at the whole forms around them.
constexpr unsigned char kAnchor = 0xE3;
constexpr std::size_t kUtf16LeAnchor = 2;
constexpr std::size_t kUtf16BeAnchor = 3;

bool IsAnchor(unsigned char here, unsigned char next, unsigned char after) {
  return here == kAnchor && ((next == 0x82 && after == 0xAD) || (next == 0x30 && after == 0xE9));
}

// The first anchor in `text` at or after `from`, with its two bytes after it in `text`.
std::size_t FindAnchor(std::string_view text, std::size_t from) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t at = from;
  for (; at + bs::kBlockSize + 2 <= size; at += bs::kBlockSize) {
    bs::Block here;
    bs::Block next;
    bs::Block after;
    bs::Load(data + at, here);
    bs::Load(data + at + 1, next);
    bs::Load(data + at + 2, after);
    const bs::Lanes hits = (here == kAnchor) & (((next == 0x82) & (after == 0xAD)) |
                                                ((next == 0x30) & (after == 0xE9)));
    if (bs::Any(hits)) {
      return at + bs::FirstLane(hits);
    }
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  for (; at + 2 < size; ++at) {
    if (IsAnchor(bytes[at], bytes[at + 1], bytes[at + 2])) {
      return at;
    }
  }
  return kNotFound;
}

bool StandsAt(std::string_view text, std::size_t anchor, std::size_t offset,
              std::string_view form) {
  return anchor >= offset && text.substr(anchor - offset, form.size()) == form;
}

// The form that `text` holds whole around the anchor at `anchor`.
MarkerEncoding FormAt(std::string_view text, std::size_t anchor) {
  if (StandsAt(text, anchor, 0, kUtf8DisplayMarker)) {
    return MarkerEncoding::kUtf8;
  }
  if (StandsAt(text, anchor, kUtf16LeAnchor, kUtf16LeDisplayMarker) ||
      StandsAt(text, anchor, kUtf16BeAnchor, kUtf16BeDisplayMarker)) {
    return MarkerEncoding::kUtf16;
  }
  return MarkerEncoding::kNone;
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
  for (std::size_t anchor = FindAnchor(text, 0);
       anchor != kNotFound && found_ != MarkerEncoding::kUtf8;
       anchor = FindAnchor(text, anchor + 1)) {
    found_ = std::max(found_, FormAt(text, anchor));
  }
}

}  // namespace check
