#pragma once
// Copying whole arrays into and out of a blob at a running byte position.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace trellisres {

template <class T>
void put_array(unsigned char* out, std::size_t& at, const std::vector<T>& v) {
  if (!v.empty()) std::memcpy(out + at, v.data(), v.size() * sizeof(T));
  at += v.size() * sizeof(T);
}

// `count` records from a byte offset the caller has checked.
template <class T>
std::vector<T> take_array(const unsigned char* blob, int64_t offset, int64_t count) {
  std::vector<T> v(static_cast<std::size_t>(count));
  if (count > 0) std::memcpy(v.data(), blob + offset, static_cast<std::size_t>(count) * sizeof(T));
  return v;
}

}  // namespace trellisres
