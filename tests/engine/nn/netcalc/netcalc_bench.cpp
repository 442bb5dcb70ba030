// Benchmark of the forward pass (figures in docs/performance.md): MLPDecodeModuleTransform per
// frame for a network of F = 39, W = 11, four sigmoid layers of 512 and 2,000 outputs in 16-bit,
// 8-bit-hidden and float form (SSSE3 and plain products), beside OpenBLAS's cblas_sgemm on the same
// layer shapes in batches of four frames (the products alone, float). One thread; pin it with
// taskset.
//
//   netcalc_bench [frames]      (default 4000 frames, 40 s of speech)
#include <cblas.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/nn/netcalc/netcalc.h"
#include "tools/dnnblob/dnnblob.h"

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

const std::vector<int> k_sizes = {512, 512, 512, 512, 2000};

// Microseconds per frame of the module over frames, the best of three runs.
double transform_us(const dnnblob::net_desc& d, bool plain, const std::vector<float>& frames, int count) {
  netcalc::set_plain_products(plain);
  const std::string blob = dnnblob::blob(d);
  MLPResource* res = nullptr;
  if (netcalc::resource_add(blob.data(), static_cast<int>(blob.size()), &res) != 0) {
    std::fprintf(stderr, "resource refused\n");
    std::exit(1);
  }
  std::uint64_t h = 0;
  netcalc::module_create(&h, res, 5);
  std::vector<float> out(static_cast<std::size_t>(count) * 2000);
  double best = 1e30;
  for (int run = 0; run < 3; ++run) {
    std::vector<int> counters(count, 0);
    const auto start = clock_type::now();
    for (int i = 0; i < count; ++i)
      netcalc::module_transform(h, frames.data() + static_cast<std::size_t>(i) * d.feat_dim,
                                out.data() + static_cast<std::size_t>(i) * 2000, i == count - 1, &counters[i]);
    best = std::min(best, seconds_since(start));
  }
  netcalc::module_destroy(h);
  netcalc::resource_delete(&res);
  return best * 1e6 / count;
}

// Microseconds per frame of the same products through cblas_sgemm, four frames per call.
double sgemm_us(int count) {
  const int input = 432;
  std::vector<int> cols = {input, 512, 512, 512, 512};
  std::vector<std::vector<float>> weights;
  for (std::size_t j = 0; j < k_sizes.size(); ++j) {
    std::vector<float> w(static_cast<std::size_t>(k_sizes[j]) * cols[j]);
    for (std::size_t i = 0; i < w.size(); ++i) w[i] = static_cast<float>((i * 2654435761u) % 1000) / 1000.0f - 0.5f;
    weights.push_back(std::move(w));
  }
  std::vector<float> a(4 * 2000), b(4 * 2000);
  for (int i = 0; i < 4 * input; ++i) a[i] = 0.01f * (i % 97);
  double best = 1e30;
  for (int run = 0; run < 3; ++run) {
    const auto start = clock_type::now();
    for (int batch = 0; batch < count / 4; ++batch) {
      float* x = a.data();
      float* y = b.data();
      for (std::size_t j = 0; j < k_sizes.size(); ++j) {
        // Y (4 x rows) = X (4 x cols) W^T, W rows x cols.
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, 4, k_sizes[j], cols[j], 1.0f, x, cols[j],
                    weights[j].data(), cols[j], 0.0f, y, k_sizes[j]);
        std::swap(x, y);
      }
    }
    best = std::min(best, seconds_since(start));
  }
  return best * 1e6 / (count / 4 * 4);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(8, std::atoi(argv[1])) : 4000;
  openblas_set_num_threads(1);
  std::printf("frames %d, F 39, W 11, hidden 4 x 512, 2000 outputs; microseconds per frame (best of 3)\n", count);
  const double blas = sgemm_us(count);
  std::printf("%-28s %9.1f us  %7.1f x real time\n", "OpenBLAS sgemm (products)", blas, 10000.0 / blas);
  const struct {
    const char* what;
    int type;
    bool plain;
  } forms[] = {{"16-bit, SSSE3", 0, false}, {"16-bit, plain", 0, true}, {"8-bit hidden, SSSE3", 1, false},
               {"8-bit hidden, plain", 1, true}, {"float", 6, false}};
  for (const auto& f : forms) {
    dnnblob::net_options o;
    o.type = f.type;
    o.sizes = k_sizes;
    const dnnblob::net_desc d = dnnblob::make_net(o);
    const std::vector<float> frames = dnnblob::frames(d, count + d.window, 1);
    const double us = transform_us(d, f.plain, frames, count);
    std::printf("%-28s %9.1f us  %7.1f x real time  %5.2f x OpenBLAS\n", f.what, us, 10000.0 / us, us / blas);
  }
  return 0;
}
