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

/// What a TextReader does with carriage returns.
enum class CarriageReturns {
  /// Every CR (0x0D) is dropped wherever it stands.
  kDrop,
  /// A CR that stands right before an LF may be kept (within one chunk it is), every
  /// other CR is dropped. The text is the same as with kDrop once a CR before each LF
  /// is taken away, which readers of lines do anyway; it saves moving every byte of a
  /// CR LF file.
  kKeepBeforeLineFeed,
};

/// Delivers the text of a ByteSource by the tool's reading rules: every CR (0x0D) is
/// dropped wherever it stands (see CarriageReturns for the one exception a reader
/// may ask for), the first Ctrl-Z (0x1A) ends the text, every other byte passes
/// unchanged (0x00 and 0x80..0xFF too). Reads the source in fixed-size chunks, so
/// memory does not grow with the file.
class TextReader {
 public:
  static constexpr std::size_t kChunkSize = 64 * 1024;

  explicit TextReader(ByteSource& source, CarriageReturns mode = CarriageReturns::kDrop);

  /// The text bytes available now, reading more from the source when none are left.
  /// Empty only at the end of the text. Valid until the next Skip or Available.
  std::string_view Available();

  /// Consumes the first `count` bytes of what Available returned.
  void Skip(std::size_t count) { begin_ += count; }

 private:
  void Refill();
  std::size_t DropCarriageReturns(char* data, std::size_t size);
  // kKeepBeforeLineFeed: also ends the text at a Ctrl-Z, in the same pass.
  std::size_t DropLoneCarriageReturns(char* data, std::size_t size);

  ByteSource& source_;
  CarriageReturns mode_;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
};

}  // namespace check
