#pragma once
// What the files of the matrix-set resource share: result codes, aligned float arrays, the size
// hint and the text row writer. Internal to matrix_res*.cpp.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>

#include "engine/framework/ret_code.h"

namespace sres::matrix_impl {

inline int read_failed() { return scom::ret_code(scom::ec::read_file); }
inline int conflict() { return scom::ret_code(scom::ec::res_data_conflict); }
inline int failed() { return scom::ret_code(scom::ec::fail); }
inline int bad_arg() { return scom::ret_code(scom::ec::invalid_arg); }
// n floats, zeroed, 16-byte aligned (never null for n = 0); null when memory is short.
inline float* alloc_floats(std::size_t n) {
  auto* p = static_cast<float*>(::operator new(std::max<std::size_t>(n, 1) * sizeof(float), std::align_val_t(16),
                                               std::nothrow));
  if (p) std::fill(p, p + std::max<std::size_t>(n, 1), 0.0f);
  return p;
}
inline void free_floats(float* p) { ::operator delete(p, std::align_val_t(16)); }
inline std::int32_t size_hint(std::int32_t block_count, std::int32_t vector_size) {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(block_count) + vector_size) * 4 + 24);
}
inline void write_row(std::FILE* f, const float* v, std::int64_t n) {
  for (std::int64_t i = 0; i < n; ++i) std::fprintf(f, i + 1 < n ? "%e " : "%e\n", static_cast<double>(v[i]));
}

}  // namespace sres::matrix_impl
