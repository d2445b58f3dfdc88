// Text-mode reading of list and script files, over any source of raw bytes.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace check {

/// Raw bytes of one opened file.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Reads up to `size` bytes into `buffer`; 0 means the end (a read fault counts
  /// as the end too).
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};

/// Delivers the text of a ByteSource by the tool's reading rules: every CR (0x0D) is
/// dropped wherever it stands, the first Ctrl-Z (0x1A) ends the text, every other byte
/// passes unchanged (0x00 and 0x80..0xFF too).
///
/// One exception saves moving every byte of a CR LF file: a CR that stands right
/// before an LF may be left in place (it is, when both come in the same chunk). Such a
/// CR is part of a line end for both readers of the text: SplitLine takes it away, and
/// the list's token reader counts it as whitespace next to the LF's. No other CR is
/// ever delivered.
///
/// Reads the source in fixed-size chunks, so memory does not grow with the file.
class TextReader {
 public:
  static constexpr std::size_t kChunkSize = 64 * 1024;

  explicit TextReader(ByteSource& source);

  /// The text bytes available now, reading more from the source when none are left.
  /// Empty only at the end of the text, and from then on. Valid until the next Skip or
  /// Available.
  std::string_view Available();

  /// Consumes the first `count` bytes of what Available returned.
  void Skip(std::size_t count) { begin_ += count; }

 private:
  void Refill();
  std::size_t Clean(char* data, std::size_t size);

  ByteSource& source_;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
};

}  // namespace check
