#pragma once
// The 8-bit products of the speech network on plain rows: oneDNN's integer GEMM (dnnl_api.h:
// Debian's libdnnl2, loaded by the engine at the first model load that measures or names it, or
// the first 8-bit pass), the form used where the reordered one (packed_matmul.h) cannot be made.
// oneDNN chooses its kernels from the processor's instruction sets when it runs (AVX-512 VNNI,
// AVX2 VNNI, AVX-512, AVX2), so no choice is the engine's. Its threads are OpenMP's: every call
// runs on the calling thread alone (the pass's threads split the products, as for the float ones).
#include <cstdint>
#include <string>

namespace w2v {

// Loads the library once for the process; true when it serves, else false and *error (every later
// call gives the same).
bool int8_library_ready(std::string* error);

// C (m x n, ldc, int32) = A (m x k, lda, unsigned 8-bit) B^T (B: n x k, ldb, signed 8-bit),
// row-major, on the calling thread (oneDNN's dnnl_gemm_u8s8s32). Only after int8_library_ready
// succeeded.
void int8_gemm_nt(int m, int n, int k, const std::uint8_t* a, int lda, const std::int8_t* b, int ldb, std::int32_t* c,
                  int ldc);

// For the log and the benches: "oneDNN 2.6.3"; empty when it cannot be loaded.
std::string int8_library_note();

}  // namespace w2v
