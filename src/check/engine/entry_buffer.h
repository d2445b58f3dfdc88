// A growing sequence of entries that is not copied as it grows.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

#include "check/engine/entry_index.h"

namespace check {

/// Entries in one block of memory, grown and shrunk with realloc, which can grow a large
/// block by remapping its pages rather than copying its bytes (the C library of Linux
/// does) and shrink it in place; a vector copies its entries into every larger block,
/// and once more to shrink. Throws std::bad_alloc when memory runs out.
class EntryBuffer {
 public:
  using EntryIds = EntryIndex::EntryIds;

  EntryBuffer() = default;
  EntryBuffer(EntryBuffer&& other) noexcept { Swap(other); }
  EntryBuffer& operator=(EntryBuffer&& other) noexcept {
    EntryBuffer gone(std::move(other));
    Swap(gone);
    return *this;
  }
  EntryBuffer(const EntryBuffer&) = delete;
  EntryBuffer& operator=(const EntryBuffer&) = delete;
  ~EntryBuffer() { std::free(data_); }

  void push_back(const EntryIds& entry) {
    if (size_ == capacity_) {
      Resize(capacity_ == 0 ? 256 : 2 * capacity_);
    }
    data_[size_++] = entry;
  }

  /// Gives back the room beyond the entries held.
  void shrink_to_fit() {
    if (size_ != 0 && size_ != capacity_) {
      Resize(size_);
    }
  }

  const EntryIds* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const EntryIds& operator[](std::size_t i) const { return data_[i]; }
  const EntryIds& back() const { return data_[size_ - 1]; }

 private:
  void Resize(std::size_t capacity) {
    if (capacity > static_cast<std::size_t>(-1) / sizeof(EntryIds)) {
      throw std::bad_alloc();
    }
    void* moved = std::realloc(data_, capacity * sizeof(EntryIds));
    if (moved == nullptr) {
      throw std::bad_alloc();
    }
    data_ = static_cast<EntryIds*>(moved);
    capacity_ = capacity;
  }
  void Swap(EntryBuffer& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  EntryIds* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace check
