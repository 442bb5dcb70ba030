#pragma once
// Array: a growable array of plain values whose first element has the index `base`. Accessing an
// index past the end raises the size to one more than that offset and, beyond the capacity, grows
// the storage to offset + capacity / 2 + 1 elements. Elements are plain values; new storage is
// zero-filled.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "engine/lm/map.h"

namespace ngramkit {

template <class T>
class Array {
  static_assert(std::is_trivially_copyable_v<T>, "Array holds plain values");

 public:
  explicit Array(std::int32_t base = 0, std::uint32_t size = 0) : size_(size), base_(base) {
    if (size > 0) {
      data_ = allocate(size);
      capacity_ = size;
    }
  }
  Array(const Array& other) : size_(other.size_), base_(other.base_), capacity_(other.capacity_) {
    if (capacity_ > 0) {
      data_ = allocate(capacity_);
      std::memcpy(static_cast<void*>(data_), static_cast<const void*>(other.data_), sizeof(T) * capacity_);
    }
  }
  Array& operator=(const Array& other) {
    if (this != &other) {
      Array copy(other);
      std::swap(size_, copy.size_);
      std::swap(base_, copy.base_);
      std::swap(data_, copy.data_);
      std::swap(capacity_, copy.capacity_);
    }
    return *this;
  }
  ~Array() { delete[] data_; }

  // The element at index (index >= base), growing the array as needed. An index below base or
  // beyond 2^32 - 2 elements is refused with std::length_error.
  T& operator[](std::int64_t index) {
    const std::uint64_t offset = static_cast<std::uint64_t>(index - base_);
    if (index < base_ || offset >= 0xFFFFFFFFu) throw std::length_error("Array: index out of range");
    if (offset >= capacity_) grow(static_cast<std::uint32_t>(offset));
    if (offset >= size_) size_ = static_cast<std::uint32_t>(offset + 1);
    return data_[offset];
  }
  // Reads an element in use (base <= index < base + size) without growing.
  const T& operator[](std::int64_t index) const { return data_[index - base_]; }
  // Whether index is in use (base <= index < base + size).
  bool holds(std::int64_t index) const { return index >= base_ && index - base_ < std::int64_t{size_}; }

  // A pointer addressing element i at position i (null without storage).
  T* data() { return data_ ? data_ - base_ : nullptr; }
  std::uint32_t size() const { return size_; }
  std::int32_t base() const { return base_; }
  std::uint32_t capacity() const { return capacity_; }

  // Adds size x element size to total and the spare capacity to wasted.
  void reportMemory(MemoryTally& stats) const {
    stats.total += sizeof(*this) + std::size_t{size_} * sizeof(T);
    stats.wasted += std::size_t{capacity_ - size_} * sizeof(T);
  }

 private:
  static T* allocate(std::uint32_t n) { return new T[n](); }
  void grow(std::uint32_t offset) {
    std::uint64_t wanted = std::uint64_t{offset} + capacity_ / 2 + 1;
    if (wanted > 0xFFFFFFFFu) wanted = 0xFFFFFFFFu;
    T* fresh = allocate(static_cast<std::uint32_t>(wanted));
    if (capacity_ > 0) std::memcpy(static_cast<void*>(fresh), static_cast<const void*>(data_), sizeof(T) * capacity_);
    delete[] data_;
    data_ = fresh;
    capacity_ = static_cast<std::uint32_t>(wanted);
  }

  std::uint32_t size_ = 0;
  std::int32_t base_ = 0;
  T* data_ = nullptr;
  std::uint32_t capacity_ = 0;
};

}  // namespace ngramkit
