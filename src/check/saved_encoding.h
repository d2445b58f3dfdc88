// Which encoding a list's text was saved in, as far as its bytes tell.
#pragma once

#include <cstddef>
#include <string_view>

#include "check/text_reader.h"

namespace check {

/// How a list file was saved. Only Shift-JIS (ASCII included) can be checked.
enum class SavedEncoding { kShiftJis, kUtf8, kUtf16 };

/// Tells from the text of a list, fed in order (after text-mode reading: no CR but
/// before an LF, nothing from the first Ctrl-Z on), how it was saved:
///   - UTF-8 when it begins with EF BB BF, or when it holds a sequence of three or four
///     bytes (a lead byte E0-F4) and is well-formed UTF-8 as a whole (no overlong form,
///     no surrogate D800-DFFF, nothing above U+10FFFF, no sequence cut short, also by
///     the end);
///   - else UTF-16 when it begins with FF FE or FE FF;
///   - else Shift-JIS.
/// Every kana and kanji is three bytes in UTF-8, so a Japanese list saved so holds one;
/// two-byte sequences alone are what Shift-JIS half-width katakana after ASCII often
/// look like (ﾐｸ is D0 B8), and they do not make a list UTF-8.
/// Real Shift-JIS text is almost never well-formed UTF-8 (kana and most kanji lead
/// bytes are UTF-8 continuation bytes), so the test stops at its first ill-formed byte;
/// an ASCII text costs one look per sixteen bytes. A CR that stands before an LF changes
/// nothing: both are ASCII.
class SavedEncodingTest final : public TextObserver {
 public:
  void Take(std::string_view text) override;

  /// What the text fed so far says, taken as the whole text.
  SavedEncoding result() const;

 private:
  void Validate(std::string_view text);
  bool StartsWith(std::string_view mark) const;

  char start_[3] = {};  // the text's first bytes
  std::size_t started_ = 0;
  bool long_ = false;         // a lead byte of three or four has come
  bool ill_formed_ = false;   // not UTF-8; nothing more to look at but the start
  int owed_ = 0;              // continuation bytes the sequence under way still needs
  unsigned char low_ = 0x80;  // the range the next continuation byte must be in
  unsigned char high_end_ = 0xBF;
};

/// SavedEncodingTest on the whole `text` at once.
SavedEncoding SavedEncodingOf(std::string_view text);

}  // namespace check
