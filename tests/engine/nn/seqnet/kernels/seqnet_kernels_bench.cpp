// Benchmark of the neural library's kernels on LSTM-sized shapes (n inputs 320/512/1024, M rows
// 1024/2048, four frames), both builds, median of 200 runs each, beside OpenBLAS's cblas_sgemm for
// the float product and Eigen's int32 matrix product (int16 and int8 operands widened) for the
// integer products; every peer's result is checked against ours in the same run (float within
// 2^-21 of the sum of |w x|, integers equal on operands that saturate nothing). Figures go into
// docs/performance.md. Run: seqnet_kernels_bench [runs].
#include <cblas.h>

#include <Eigen/Dense>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <random>
#include <vector>

#include "engine/nn/seqnet/kernels/kernels.h"

namespace {

// The memory is aligned to 64 bytes and zeroed. It must go back through release, which passes the
// same alignment to the matching delete.
template <class T>
T* aligned(std::size_t n) {
  auto* p = static_cast<T*>(::operator new[](n * sizeof(T), std::align_val_t(64)));
  std::memset(p, 0, n * sizeof(T));
  return p;
}
template <class T>
void release(T* p) {
  ::operator delete[](p, std::align_val_t(64));
}

// Calls f once untimed, so first-touch costs stay out of the figures, then times it runs times. An
// even count yields the upper of the two middle values: for 200 runs, index 100 of the sorted
// order. It needs at least one run.
double median_us(int runs, const std::function<void()>& f) {
  std::vector<double> t(static_cast<std::size_t>(runs));
  f();
  for (double& v : t) {
    const auto a = std::chrono::steady_clock::now();
    f();
    v = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - a).count();
  }
  std::nth_element(t.begin(), t.begin() + runs / 2, t.end());
  return t[static_cast<std::size_t>(runs / 2)];
}

bool avx2_usable() { return __builtin_cpu_supports("avx2") != 0; }

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
  // The second entry stays null on a processor without AVX2; the loop over builds skips it and its
  // times stay 0.
  const seqnet::kernel_set* builds[2] = {&seqnet::kernels_sse::table(), avx2_usable() ? &seqnet::kernels_avx2::table() : nullptr};
  const char* names[2] = {"seqnet", "seqnet_avx2"};
  // A fixed seed repeats the same operands from run to run.
  std::mt19937 rng(5);
  bool all_agree = true;
  std::printf("%-6s %-6s %-28s %12s %12s\n", "n", "M", "kernel", "seqnet us", "seqnet_avx2 us");
  for (int n : {320, 512, 1024})
    for (int M : {1024, 2048}) {
      const std::size_t wn = static_cast<std::size_t>(M) * n;
      float* Wf = aligned<float>(wn);
      float* Xf = aligned<float>(4u * n);
      float* Of = aligned<float>(4u * M);
      float* Pf = aligned<float>(4u * M);
      std::int8_t* W8 = aligned<std::int8_t>(wn);
      std::uint8_t* X8 = aligned<std::uint8_t>(4u * n);
      std::int16_t* W16 = aligned<std::int16_t>(wn);
      std::int16_t* X16 = aligned<std::int16_t>(4u * n);
      std::int32_t* O32 = aligned<std::int32_t>(4u * M);
      std::int16_t* O16 = aligned<std::int16_t>(4u * M);
      std::int32_t* bias = aligned<std::int32_t>(static_cast<std::size_t>(M));
      std::uniform_real_distribution<float> d(-1.0f, 1.0f);
      // These ranges keep the compared integer products exact. A byte pair reaches at most 2 * 15
      // * 16 = 480 in size, and the 16-bit sums at most 300 * 300 * 1024 = 92160000, well inside
      // 32 bits.
      std::uniform_int_distribution<int> w8(-16, 15), x8(0, 15), s16(-300, 300);
      for (std::size_t i = 0; i < wn; ++i) {
        Wf[i] = d(rng);
        W8[i] = static_cast<std::int8_t>(w8(rng));
        W16[i] = static_cast<std::int16_t>(s16(rng));
      }
      for (int i = 0; i < 4 * n; ++i) {
        Xf[i] = d(rng);
        X8[i] = static_cast<std::uint8_t>(x8(rng));
        X16[i] = static_cast<std::int16_t>(s16(rng));
      }
      // Peers.
      const double blas = median_us(runs, [&] {
        // Multiplies the 4 x n inputs by the transposed weights, so Pf comes out as 4 x M with the
        // kernels' own f * M + r layout and can be compared index by index.
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, 4, M, n, 1.0f, Xf, n, Wf, n, 0.0f, Pf, M);
      });
      using MatI = Eigen::Matrix<std::int32_t, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
      // Frames are columns here, so the Eigen result is read as (r, f), transposed against the
      // kernels' buffers. Widening happens before the timing and is not part of the peer's figure.
      MatI EW16(M, n), EW8(M, n), EX16(n, 4), EX8(n, 4), EO(M, 4);
      for (int r = 0; r < M; ++r)
        for (int k = 0; k < n; ++k) {
          EW16(r, k) = W16[r * n + k];
          EW8(r, k) = W8[r * n + k];
        }
      for (int f = 0; f < 4; ++f)
        for (int k = 0; k < n; ++k) {
          EX16(k, f) = X16[f * n + k];
          EX8(k, f) = X8[f * n + k];
        }
      const double eigen16 = median_us(runs, [&] { EO.noalias() = EW16 * EX16; });
      // A copy is needed because the 8-bit product below writes into the same EO.
      MatI ref16 = EO;
      const double eigen8 = median_us(runs, [&] { EO.noalias() = EW8 * EX8; });
      MatI ref8 = EO;
      struct row {
        const char* name;
        double us[2];
        double peer;
      };
      // The order must match the rows[0] to rows[5] indices used below. Several kernels share one
      // peer time, as Eigen runs just one product per operand width.
      std::vector<row> rows = {{"matvec4_f32", {0, 0}, blas},          {"matvec4_u8s8_s32", {0, 0}, eigen8},
                               {"matvec4x2_u8s8_sat16", {0, 0}, eigen8}, {"matvec4_s16_s32", {0, 0}, eigen16},
                               {"matvec4x2_s16_s32", {0, 0}, eigen16},   {"matvec4x2_s16_bias_rescale16", {0, 0}, eigen16}};
      for (int b = 0; b < 2; ++b) {
        const seqnet::kernel_set* k = builds[b];
        if (!k) continue;
        rows[0].us[b] = median_us(runs, [&] { k->matvec4_f32(n, M, Wf, Xf, Of); });
        for (int r = 0; r < M; ++r)
          for (int f = 0; f < 4; ++f) {
            double mag = 0;
            // The tolerance scales with the sum of magnitudes, not with the result, because terms
            // can cancel to nearly zero while their rounding errors remain. A sum of 80 allows
            // about 0.00004.
            for (int i = 0; i < n; ++i) mag += std::fabs(static_cast<double>(Wf[r * n + i]) * Xf[f * n + i]);
            if (std::fabs(Of[f * M + r] - Pf[f * M + r]) > std::ldexp(mag, -21)) all_agree = false;
          }
        rows[1].us[b] = median_us(runs, [&] { k->matvec4_u8s8_s32(n, M, W8, X8, O32); });
        // This check has to run before the 16-bit kernels reuse O32.
        for (int r = 0; r < M; ++r)
          for (int f = 0; f < 4; ++f)
            if (O32[f * M + r] != ref8(r, f)) all_agree = false;
        // Timed without a comparison; its 16-bit output can saturate when the lanes are joined,
        // which the Eigen product does not model.
        rows[2].us[b] = median_us(runs, [&] { k->matvec4x2_u8s8_sat16(n, M, W8, X8, O16); });
        rows[3].us[b] = median_us(runs, [&] { k->matvec4_s16_s32(n, M, W16, X16, O32); });
        for (int r = 0; r < M; ++r)
          for (int f = 0; f < 4; ++f)
            if (O32[f * M + r] != ref16(r, f)) all_agree = false;
        // Held to the same reference as matvec4_s16_s32, so both 16-bit kernels must give
        // identical sums.
        rows[4].us[b] = median_us(runs, [&] { k->matvec4x2_s16_s32(n, M, W16, X16, O32); });
        for (int r = 0; r < M; ++r)
          for (int f = 0; f < 4; ++f)
            if (O32[f * M + r] != ref16(r, f)) all_agree = false;
        // Also timed without a comparison. The bias buffer is still all zero from its allocation,
        // and by the rule in reference.cpp the exponents 10, 10, 0 amount to a division by 1024.
        rows[5].us[b] = median_us(runs, [&] { k->matvec4x2_s16_bias_rescale16(n, M, W16, X16, bias, 10, 10, 0, O16); });
      }
      // A ratio above 1 means the kernel is faster than its peer. The AVX2 ratio prints as 0 when
      // that build did not run, which avoids dividing by zero.
      for (const row& r : rows)
        std::printf("%-6d %-6d %-28s %12.1f %12.1f   peer %8.1f   peer/seqnet %5.2f  peer/avx2 %5.2f\n", n, M, r.name,
                    r.us[0], r.us[1], r.peer, r.peer / r.us[0], r.us[1] > 0 ? r.peer / r.us[1] : 0.0);
      release(Wf), release(Xf), release(Of), release(Pf), release(W8), release(X8), release(W16), release(X16);
      release(O32), release(O16), release(bias);
    }
  std::printf("peers agree with the kernels: %s\n", all_agree ? "yes" : "NO");
  std::printf("(%s and %s; peer: OpenBLAS cblas_sgemm for matvec4_f32, Eigen int32 products otherwise)\n", names[0], names[1]);
  // A disagreement also sets the exit status, so a calling script can notice it without reading
  // the table.
  return all_agree ? 0 : 1;
}
