// Benchmark of the matrix products of the speech network's pass (docs/performance.md), one
// library a program: single-threaded GFLOP/s of C = A B^T at the shapes one pass of a 6 s answer
// (300 frames) and of a 20 s window (1,000 frames) runs: the encoder's projections (768 x 768),
// its feed-forward layers (768 -> 3,072 -> 768), a front-end convolution (512 channels, three
// taps at once) and a head's attention scores (64 values a frame). Built once a library:
//   w2v_gemm_bench_openblas   OpenBLAS's cblas_sgemm (the kernel its DYNAMIC_ARCH chose, or the
//                             one OPENBLAS_CORETYPE names: run it under each to compare)
//   w2v_gemm_bench_dnnl       oneDNN's dnnl_sgemm (its own processor dispatch), and its 8-bit
//                             dnnl_gemm_u8s8s32 at the same shapes
//   w2v_gemm_bench_blis       BLIS's bli_sgemm
//   w2v_gemm_bench_eigen      Eigen's products (compiled for AVX-512)
//   w2v_gemm_bench_<lib> [seconds a shape]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#if defined(GEMM_OPENBLAS)
#include <cblas.h>
extern "C" void openblas_set_num_threads(int threads);
extern "C" char* openblas_get_corename();
#elif defined(GEMM_DNNL)
#include <oneapi/dnnl/dnnl.h>
#include <omp.h>
#elif defined(GEMM_BLIS)
#include <blis.h>
#elif defined(GEMM_EIGEN)
#include <Eigen/Core>
#endif

namespace {

struct shape {
  const char* what;
  int m, n, k;
};

// C (m x n) = A (m x k) B^T (B: n x k), row-major.
void gemm(const shape& s, const float* a, const float* b, float* c) {
#if defined(GEMM_OPENBLAS)
  cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, s.m, s.n, s.k, 1.0f, a, s.k, b, s.k, 0.0f, c, s.n);
#elif defined(GEMM_DNNL)
  dnnl_sgemm('N', 'T', s.m, s.n, s.k, 1.0f, a, s.k, b, s.k, 0.0f, c, s.n);
#elif defined(GEMM_BLIS)
  float one = 1.0f, zero = 0.0f;
  bli_sgemm(BLIS_NO_TRANSPOSE, BLIS_TRANSPOSE, s.m, s.n, s.k, &one, const_cast<float*>(a), s.k, 1,
            const_cast<float*>(b), s.k, 1, &zero, c, s.n, 1);
#elif defined(GEMM_EIGEN)
  using mat = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
  Eigen::Map<const mat> A(a, s.m, s.k), B(b, s.n, s.k);
  Eigen::Map<mat> C(c, s.m, s.n);
  C.noalias() = A * B.transpose();
#endif
}

template <class F>
double rate(double flops, double seconds, F f) {
  f();  // warm: packing buffers, the first touch
  int reps = 0;
  const auto t0 = std::chrono::steady_clock::now();
  double elapsed = 0;
  double best = 1e300;
  while (elapsed < seconds) {
    const auto a = std::chrono::steady_clock::now();
    f();
    const double one = std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
    best = std::min(best, one);
    ++reps;
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  return flops / best / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::max(0.05, std::atof(argv[1])) : 0.5;
#if defined(GEMM_OPENBLAS)
  openblas_set_num_threads(1);
  std::printf("library: OpenBLAS %s, kernel %s (OPENBLAS_CORETYPE=%s)\n", openblas_get_config(), openblas_get_corename(),
              std::getenv("OPENBLAS_CORETYPE") ? std::getenv("OPENBLAS_CORETYPE") : "");
#elif defined(GEMM_DNNL)
  omp_set_num_threads(1);
  const dnnl_version_t* v = dnnl_version();
  std::printf("library: oneDNN %d.%d.%d (%s), its processor dispatch%s%s\n", v->major, v->minor, v->patch, v->hash,
              std::getenv("ONEDNN_MAX_CPU_ISA") ? ", ONEDNN_MAX_CPU_ISA=" : "",
              std::getenv("ONEDNN_MAX_CPU_ISA") ? std::getenv("ONEDNN_MAX_CPU_ISA") : "");
#elif defined(GEMM_BLIS)
  bli_thread_set_num_threads(1);
  std::printf("library: BLIS %s, kernel set %s\n", bli_info_get_version_str(),
              bli_arch_string(bli_arch_query_id()));
#elif defined(GEMM_EIGEN)
  Eigen::setNbThreads(1);
  std::printf("library: Eigen %d.%d.%d, %s\n", EIGEN_WORLD_VERSION, EIGEN_MAJOR_VERSION, EIGEN_MINOR_VERSION,
              Eigen::SimdInstructionSetsInUse());
#endif
  const shape shapes[] = {
      {"projection, 6 s", 300, 768, 768},      {"feed-forward in, 6 s", 300, 3072, 768},
      {"feed-forward out, 6 s", 300, 768, 3072}, {"front-end conv, 6 s", 1500, 512, 1536},
      {"attention scores, 6 s", 300, 300, 64},   {"projection, 20 s", 1000, 768, 768},
      {"feed-forward in, 20 s", 1000, 3072, 768}, {"attention scores, 20 s", 1000, 1000, 64},
  };
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1, 1);
  std::printf("| shape | m x n x k | float GFLOP/s |%s\n|---|---|---|%s\n",
#if defined(GEMM_DNNL)
              " 8-bit GOP/s (u8 x s8 -> s32) |", "---|"
#else
              "", ""
#endif
  );
  for (const shape& s : shapes) {
    std::vector<float> a(static_cast<std::size_t>(s.m) * s.k), b(static_cast<std::size_t>(s.n) * s.k),
        c(static_cast<std::size_t>(s.m) * s.n);
    for (float& x : a) x = u(rng);
    for (float& x : b) x = u(rng);
    const double flops = 2.0 * s.m * s.n * s.k;
    std::printf("| %s | %d x %d x %d | %.1f |", s.what, s.m, s.n, s.k, rate(flops, seconds, [&] { gemm(s, a.data(), b.data(), c.data()); }));
#if defined(GEMM_DNNL)
    std::vector<std::uint8_t> a8(a.size());
    std::vector<std::int8_t> b8(b.size());
    std::vector<std::int32_t> c32(c.size());
    for (std::size_t i = 0; i < a8.size(); ++i) a8[i] = static_cast<std::uint8_t>(rng() & 0xff);
    for (std::size_t i = 0; i < b8.size(); ++i) b8[i] = static_cast<std::int8_t>(rng() & 0xff);
    const std::int32_t co = 0;
    std::printf(" %.1f |", rate(flops, seconds, [&] {
      dnnl_gemm_u8s8s32('N', 'T', 'F', s.m, s.n, s.k, 1.0f, a8.data(), s.k, 0, b8.data(), s.k, 0, 0.0f, c32.data(), s.n,
                        &co);
    }));
#endif
    std::printf("\n");
  }
  return 0;
}
