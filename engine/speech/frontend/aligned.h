#pragma once
// 16-byte aligned tables of the signal front end: allocated once, owned, freed with aligned_free.
#include <cstddef>
#include <cstdlib>
#include <new>

namespace mfcc_ns {

// count elements of T, 16-byte aligned and zeroed; null when count is 0 or memory runs out.
template <class T>
T* aligned_alloc16(std::size_t count) {
  if (count == 0) return nullptr;
  const std::size_t bytes = (count * sizeof(T) + 15) / 16 * 16;
  void* p = std::aligned_alloc(16, bytes);
  if (!p) return nullptr;
  for (std::size_t i = 0; i < bytes; ++i) static_cast<unsigned char*>(p)[i] = 0;
  return static_cast<T*>(p);
}

// Frees *p (may be null) and nulls it.
template <class T>
void aligned_free(T*& p) {
  std::free(p);
  p = nullptr;
}

}  // namespace mfcc_ns
