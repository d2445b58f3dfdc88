// A growing array of plain values that is not copied as it grows.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace check {

/// Values that may be copied byte by byte, in one block of memory grown and shrunk with
/// realloc: the C library of Linux grows a large block by
/// remapping its pages rather than copying its bytes, and shrinks it in place, where a
/// vector or a string copies its values into every larger block, and once more to shrink.
/// Throws std::bad_alloc when memory runs out.
template <typename T>
class ReallocArray {
  static_assert(std::is_trivially_copyable_v<T>, "values copied byte by byte");

 public:
  ReallocArray() = default;
  ReallocArray(ReallocArray&& other) noexcept { Swap(other); }
  ReallocArray& operator=(ReallocArray&& other) noexcept {
    ReallocArray gone(std::move(other));
    Swap(gone);
    return *this;
  }
  ReallocArray(const ReallocArray&) = delete;
  ReallocArray& operator=(const ReallocArray&) = delete;
  ~ReallocArray() { std::free(data_); }

  void push_back(const T& value) {
    if (size_ == capacity_) {
      Grow(size_ + 1);
    }
    data_[size_++] = value;
  }

  /// Appends the `count` values at `values`, which must not lie in this array.
  void Append(const T* values, std::size_t count) {
    if (count > capacity_ - size_) {
      Grow(size_ + count);
    }
    if (count != 0) {
      std::memcpy(data_ + size_, values, count * sizeof(T));
    }
    size_ += count;
  }

  /// Gives back the room beyond the values held, and all of it when none are.
  void shrink_to_fit() {
    if (size_ == 0) {
      ReallocArray gone;
      Swap(gone);
    } else if (size_ != capacity_) {
      Resize(size_);
    }
  }

  T* data() { return data_; }
  const T* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  const T& back() const { return data_[size_ - 1]; }

 private:
  // Room for at least `least` values, twice as many as held when that is more.
  void Grow(std::size_t least) {
    if (least < size_) {  // the count overflowed
      throw std::bad_alloc();
    }
    const std::size_t twice = capacity_ > static_cast<std::size_t>(-1) / 2 ? least : 2 * capacity_;
    Resize(twice > least ? twice : least < 16 ? 16 : least);
  }
  void Resize(std::size_t capacity) {
    if (capacity > static_cast<std::size_t>(-1) / sizeof(T)) {
      throw std::bad_alloc();
    }
    void* moved = std::realloc(data_, capacity * sizeof(T));
    if (moved == nullptr) {
      throw std::bad_alloc();
    }
    data_ = static_cast<T*>(moved);
    capacity_ = capacity;
  }
  void Swap(ReallocArray& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace check
