// The display marker キャラ as a script saved in another encoding than Shift-JIS holds it.
#pragma once

#include <cstddef>
#include <string_view>

namespace check {

/// キャラ in UTF-8.
inline constexpr std::string_view kUtf8DisplayMarker = "\xE3\x82\xAD\xE3\x83\xA3\xE3\x83\xA9";
/// キャラ in UTF-16, little-endian and big-endian.
inline constexpr std::string_view kUtf16LeDisplayMarker = "\xAD\x30\xE3\x30\xE9\x30";
inline constexpr std::string_view kUtf16BeDisplayMarker = "\x30\xAD\x30\xE3\x30\xE9";

/// Which foreign form of the display marker a text holds; UTF-8 wins over UTF-16.
enum class MarkerEncoding { kNone, kUtf16, kUtf8 };

/// Looks for the foreign forms of the display marker in a text handed over in
/// consecutive pieces, as bytes: a marker that runs across the edge of two pieces (or
/// of many small ones) is found. Holds only the last few bytes it was given, so memory
/// does not grow with the text. Once the UTF-8 form is found, the rest is not looked at.
class MarkerEncodingSearch {
 public:
  /// Searches `piece`, which follows the pieces fed before.
  void Feed(std::string_view piece);

  /// The best form found so far.
  MarkerEncoding found() const { return found_; }

 private:
  /// A marker across an edge has at most this many bytes before it.
  static constexpr std::size_t kKeep = kUtf8DisplayMarker.size() - 1;

  void Search(std::string_view text);

  MarkerEncoding found_ = MarkerEncoding::kNone;
  char kept_[kKeep] = {};
  std::size_t kept_size_ = 0;
};

}  // namespace check
