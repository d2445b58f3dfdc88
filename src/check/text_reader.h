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
  /// Reads up to `size` bytes into `buffer`; 0 means that no more bytes come: the end
  /// of the file, or a fault.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
  /// True once a read has failed (the system reported an error, not the end), so that
  /// the bytes read so far are not the whole file.
  virtual bool Faulted() const { return false; }
};

/// Takes every text byte that a TextReader delivers, in order, once.
class TextObserver {
 public:
  virtual ~TextObserver() = default;
  virtual void Take(std::string_view text) = 0;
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

  /// Every byte delivered is also handed to `seen`, when given, as it is read.
  explicit TextReader(ByteSource& source, TextObserver* seen = nullptr);

  /// The text bytes available now, reading more from the source when none are left.
  /// Empty only at the end of the text, and from then on. The bytes stay where they are
  /// until Available reads more, which it does only once all of them are skipped: a
  /// Skip does not move them.
  std::string_view Available() {
    if (begin_ == end_ && !ended_) {
      Refill();
    }
    return std::string_view(buffer_.get() + begin_, end_ - begin_);
  }

  /// Consumes the first `count` bytes of what Available returned.
  void Skip(std::size_t count) { begin_ += count; }

  /// After the text has ended at a Ctrl-Z and all of it has been skipped: the rest of
  /// the file from that Ctrl-Z on, a chunk at a time, with every CR dropped and every
  /// other byte as it stands (Ctrl-Z and zero bytes too). For a caller that needs to
  /// know what a file holds beyond its text. Empty once the file is read to its end,
  /// and always when the text ended where the file does. Each call reuses the chunk:
  /// the bytes stay valid until the next call.
  std::string_view PastEnd();

  /// True when reading the source failed: what was delivered is not the whole file.
  /// A Ctrl-Z ends the text before any fault after it, unless PastEnd reads on and
  /// meets one.
  bool faulted() const { return faulted_; }

 private:
  // Reads chunks until one holds text or the source ends; out of line, so that the
  // call per token above stays small.
  void Refill();
  std::size_t Clean(char* data, std::size_t size);

  ByteSource& source_;
  TextObserver* seen_;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  bool faulted_ = false;
  // A Ctrl-Z ended the text: the file's bytes from it on are what PastEnd hands out,
  // the first of them still in the chunk, at [past_begin_, past_end_).
  bool cut_ = false;
  std::size_t past_begin_ = 0;
  std::size_t past_end_ = 0;
};

}  // namespace check
