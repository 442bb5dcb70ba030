/*
 * Passes 8-bit matrix products and readiness checks on to the one oneDNN function table that
 * dnnl_library returns.
 */
#include "engine/nn/w2v/int8_library.h"

#include "engine/nn/w2v/dnnl_api.h"

namespace w2v {

bool int8_library_ready(std::string* error) { return dnnl_library(error) != nullptr; }

void int8_gemm_nt(int m, int n, int k, const std::uint8_t* a, int lda, const std::int8_t* b, int ldb, std::int32_t* c,
                  int ldc) {
  const dnnl_api& l = *dnnl_library(nullptr);
  l.single_thread();
  const std::int32_t zero = 0;
  // Beta 0.0 overwrites c instead of adding to it; 'F' applies the one offset, zero, to every
  // element.
  l.gemm_u8s8s32('N', 'T', 'F', m, n, k, 1.0f, a, lda, 0, b, ldb, 0, 0.0f, c, ldc, &zero);
}

std::string int8_library_note() {
  const dnnl_api* l = dnnl_library(nullptr);
  return l ? l->note : std::string();
}

}  // namespace w2v
