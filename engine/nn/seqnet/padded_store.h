#pragma once
// The arrays of a padded copy of a network record: each 16-byte aligned and zeroed, owned by the
// copy's store; matrices copied into wider rows and more of them (zeros in what is added).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace seqnet {

struct padded_store {
  std::vector<std::unique_ptr<unsigned char[]>>* store;
  template <class T>
  T* alloc(std::size_t n) {
    store->emplace_back(new unsigned char[n * sizeof(T) + 16]());
    const auto addr = reinterpret_cast<std::uintptr_t>(store->back().get());
    return reinterpret_cast<T*>((addr + 15) / 16 * 16);
  }
  // `count` matrices of rows x cols, one after another, each laid out as prows x pcols.
  template <class T>
  const T* matrix(const void* src, int rows, int cols, int prows, int pcols, int count = 1) {
    if (!src) return nullptr;
    T* out = alloc<T>(static_cast<std::size_t>(count) * prows * pcols);
    const auto* in = static_cast<const T*>(src);
    for (int m = 0; m < count; ++m)
      for (int r = 0; r < rows; ++r)
        std::memcpy(out + (static_cast<std::size_t>(m) * prows + r) * pcols, in + (static_cast<std::size_t>(m) * rows + r) * cols,
                    sizeof(T) * static_cast<std::size_t>(cols));
    return out;
  }
  template <class T>
  const T* vector(const void* src, int n, int pn, int count = 1) {
    return matrix<T>(src, count, n, count, pn);
  }
};

}  // namespace seqnet
