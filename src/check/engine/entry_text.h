// The entries of a list with their short tokens' bytes, in list order, for the plain chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

namespace check {

/// Entries of three tokens each, one after another in one block, each holding the bytes
/// of its tokens of up to kInline bytes: a walk of the entries in order reads memory in
/// order, as a table of strings holding short strings in themselves does, where token
/// ids would send each entry's reads to scattered places. A longer token is held by its
/// id, as a string holds a long one by a pointer: its bytes are read where the token
/// table keeps them, and are not copied again.
///
/// An entry takes a head of 3 bytes, the bytes of its short tokens and 4 bytes a long
/// one, and nothing for a field that holds the token it held in the entry before (as a
/// list that keeps a character's entries together often has it): at most 3 + 3 * kInline
/// bytes an entry, and never more than the list's own bytes and 4 a token. Grown and
/// shrunk with realloc, as EntryBuffer is; throws std::bad_alloc when memory runs out.
class EntryText {
 public:
  /// The longest token whose bytes an entry holds.
  static constexpr std::size_t kInline = 16;

  EntryText() = default;
  EntryText(EntryText&& other) noexcept { Swap(other); }
  EntryText& operator=(EntryText&& other) noexcept {
    EntryText gone(std::move(other));
    Swap(gone);
    return *this;
  }
  EntryText(const EntryText&) = delete;
  EntryText& operator=(const EntryText&) = delete;
  ~EntryText() { std::free(data_); }

  /// Adds the entry of the three tokens `fields[0..2]`, in field order, whose ids are
  /// `ids[0..2]`. Bit f of `same` says that field f holds the token it held in the entry
  /// added before, which the caller has made sure of: that field takes no bytes then. The
  /// first entry has none.
  void Append(const std::string_view* fields, const std::uint32_t* ids, unsigned same = 0) {
    Reserve(3 + 3 * kInline);
    unsigned char* at = data_ + size_;
    std::size_t pos = 3;
    for (int f = 0; f < 3; ++f) {
      const std::size_t length = fields[f].size();
      if (same >> f & 1) {
        at[f] = kSame;
      } else if (length <= kInline) {
        at[f] = static_cast<unsigned char>(length);
        CopyShort(at + pos, fields[f].data(), length);
        pos += length;
      } else {
        at[f] = kById;
        std::memcpy(at + pos, &ids[f], sizeof ids[f]);
        pos += sizeof ids[f];
      }
    }
    size_ += pos;
    ++entries_;
  }

  /// The tokens of the entry that starts at `at` (0 for the first; then what the read
  /// before returned) into `fields`, in field order, those held by id from `tokens`
  /// (`tokens[id]`, the table the ids are of); returns where the next entry starts,
  /// byte_size() after the last. A field that holds the token of the entry before is left
  /// as it is, so `fields` must hold what the read of the entry before put there. The
  /// views are valid while the text and the table live and take nothing new.
  template <typename Tokens>
  std::size_t Read(std::size_t at, std::string_view* fields, const Tokens& tokens) const {
    const unsigned char* head = data_ + at;
    std::size_t pos = at + 3;
    for (int f = 0; f < 3; ++f) {
      if (head[f] <= kInline) {
        fields[f] = std::string_view(reinterpret_cast<const char*>(data_) + pos, head[f]);
        pos += head[f];
      } else if (head[f] == kById) {
        std::uint32_t id;
        std::memcpy(&id, data_ + pos, sizeof id);
        fields[f] = tokens[id];
        pos += sizeof id;
      }
    }
    return pos;
  }

  /// Gives back the room beyond the entries held.
  void shrink_to_fit() {
    if (size_ != 0 && size_ != capacity_) {
      Resize(size_);
    }
  }

  /// The entries held.
  std::size_t size() const { return entries_; }
  bool empty() const { return entries_ == 0; }
  /// The bytes the entries take: where an entry added next would start.
  std::size_t byte_size() const { return size_; }
  /// The bytes held, for measuring.
  std::size_t memory_bytes() const { return capacity_; }

 private:
  // A field's byte in its entry's head: the length of a token held inline, or one of
  // these: 4 bytes after hold the token's id; the field holds the token of the entry
  // before.
  static constexpr unsigned char kById = 254;
  static constexpr unsigned char kSame = 255;

  // Copies the `length` (at most 16) bytes at `from` to `to` by words that overlap, as
  // many tokens are that short: a call of memcpy costs more than the copy.
  static void CopyShort(unsigned char* to, const char* from, std::size_t length) {
    if (length >= 8) {
      std::uint64_t head;
      std::uint64_t tail;
      std::memcpy(&head, from, 8);
      std::memcpy(&tail, from + length - 8, 8);
      std::memcpy(to, &head, 8);
      std::memcpy(to + length - 8, &tail, 8);
    } else if (length >= 4) {
      std::uint32_t head;
      std::uint32_t tail;
      std::memcpy(&head, from, 4);
      std::memcpy(&tail, from + length - 4, 4);
      std::memcpy(to, &head, 4);
      std::memcpy(to + length - 4, &tail, 4);
    } else {
      for (std::size_t i = 0; i < length; ++i) {
        to[i] = static_cast<unsigned char>(from[i]);
      }
    }
  }

  void Reserve(std::size_t need) {
    if (capacity_ - size_ < need) {
      const std::size_t most = static_cast<std::size_t>(-1);
      if (size_ > most - need - 256) {
        throw std::bad_alloc();
      }
      const std::size_t doubled = capacity_ <= most / 2 ? 2 * capacity_ : most;
      const std::size_t least = size_ + need + 256;
      Resize(doubled > least ? doubled : least);
    }
  }
  void Resize(std::size_t capacity) {
    void* moved = std::realloc(data_, capacity);
    if (moved == nullptr) {
      throw std::bad_alloc();
    }
    data_ = static_cast<unsigned char*>(moved);
    capacity_ = capacity;
  }
  void Swap(EntryText& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(entries_, other.entries_);
  }

  unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t entries_ = 0;
};

}  // namespace check
