// Benchmark of the feed-forward decoder through the library builds' exports (figures in
// docs/performance.md): a generated network of F = 39, W = 11 (432 inputs), four sigmoid layers of
// 512 and 3,000 outputs in float, 8-bit and 16-bit form, one handle, every window pushed, then
// flushed and waited for (the library's one decode worker scores them). Beside it, in the same
// run: netcalc's forward pass on the same shapes (16-bit, 8-bit hidden, float) and OpenBLAS's
// cblas_sgemm on the same layer shapes, four frames per call (the products alone). Microseconds
// per frame and times real time (frames of 10 ms), best of three runs; one thread of work each
// (pin the program with taskset).
//
//   seqnet_dnn_bench [frames]      (default 4000 frames, 40 s of speech)
#include <cblas.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/nn/netcalc/netcalc.h"
#include "engine/nn/seqnet/seqnet_api.h"
#include "tests/engine/nn/seqnet/testutil/exports.h"
#include "tools/dnnblob/dnnblob.h"
#include "tools/seqnetfix/dnnfix.h"

namespace {

using clock_type = std::chrono::steady_clock;
double seconds_since(clock_type::time_point start) { return std::chrono::duration<double>(clock_type::now() - start).count(); }

// Shape shared by the three measurements: seqnet_us gives it to its fixture, netcalc_us appends
// k_outputs to it, and sgemm_us builds its matrix sizes from it. A change here moves all the
// figures together, but the 432 inputs in sgemm_us are written out by hand and have to follow any
// change of the 39 x 11 window.
const std::vector<int> k_hidden = {512, 512, 512, 512};
constexpr int k_outputs = 3000;

// Times one library build with one use type. The result is -1, which line() prints as "not run",
// when the library does not load or start refuses the model; best leaves -1 only once start has
// returned 0.
double seqnet_us(const char* file, const char* use, int count) {
  seqnet_test::exports x(file);
  if (!x.lib) return -1;
  x.init(nullptr);
  seqnetfix::dnn_fixture fix(seqnetfix::dnn_shape{MLP_RES_DNN, 39, 11, k_hidden, k_outputs, 2, 8, false, 7});
  seqnet::DnnModelRes* m = fix.mutable_model();
  SeqnetHandle h = nullptr;
  x.create(&h);
  x.set(h, "seqnet_param_mlp_use_type", use);
  x.set(h, "seqnet_param_is_softmax", "0");
  SeqnetResEntry e{m, MLP_RES_DNN};
  double best = -1;
  if (x.start(h, &e, 1) == 0) {
    std::vector<float> in(static_cast<std::size_t>(count) * m->in_dim);
    // Repeatable inputs in [-2, 2) in steps of 0.002: index 0 gives -2.0, and index 1 gives
    // 2654435761 % 2000 = 1761, so 1761 / 500 - 2 = 1.522.
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>((i * 2654435761u) % 2000) / 500.0f - 2.0f;
    std::vector<std::int16_t> out(static_cast<std::size_t>(count) * k_outputs);
    std::vector<void*> records(static_cast<std::size_t>(count));
    best = 1e30;
    for (int run = 0; run < 3; ++run) {
      const auto t0 = clock_type::now();
      for (int i = 0; i < count; ++i)
        x.push(h, in.data() + static_cast<std::size_t>(i) * m->in_dim, out.data() + static_cast<std::size_t>(i) * k_outputs,
             &records[static_cast<std::size_t>(i)]);
      // The flush comes after the last push and before the first wait, so a last group smaller
      // than a full call is sent as well.
      x.flush(h);
      bool ok = true;
      // The wait stands left of the &&, so a failed frame does not stop the loop from waiting for
      // the remaining records before the clock is read.
      for (void* r : records) ok = x.wait(h, r, -1) == 1 && ok;
      if (!ok) std::fprintf(stderr, "%s %s: a frame failed\n", file, use);
      best = std::min(best, seconds_since(t0));
    }
    x.stop(h);
  }
  x.destroy(h);
  x.uninit();
  // Seconds for the whole run become microseconds per frame: 0.4 s over 4,000 frames is 100 us.
  return best < 0 ? -1 : best * 1e6 / count;
}

// Times netcalc on a generated network of the same hidden and output sizes. A resource that cannot
// be added gives -1 and so a "not run" line.
double netcalc_us(int type, int count) {
  dnnblob::net_options o;
  o.type = type;
  o.sizes = k_hidden;
  o.sizes.push_back(k_outputs);
  const dnnblob::net_desc d = dnnblob::make_net(o);
  // Makes d.window frames more than are scored, so a whole window read from the start of frame
  // count - 1 still ends inside the buffer.
  const std::vector<float> frames = dnnblob::frames(d, count + d.window, 1);
  const std::string blob = dnnblob::blob(d);
  MLPResource* res = nullptr;
  if (netcalc::resource_add(blob.data(), static_cast<int>(blob.size()), &res) != 0) return -1;
  std::uint64_t h = 0;
  netcalc::module_create(&h, res, 5);
  std::vector<float> out(static_cast<std::size_t>(count) * k_outputs);
  double best = 1e30;
  for (int run = 0; run < 3; ++run) {
    // Fresh zeroed counters for each run, allocated before the clock starts so that their cost
    // stays out of the figure.
    std::vector<int> counters(static_cast<std::size_t>(count), 0);
    const auto t0 = clock_type::now();
    for (int i = 0; i < count; ++i)
      netcalc::module_transform(h, frames.data() + static_cast<std::size_t>(i) * d.feat_dim,
                                out.data() + static_cast<std::size_t>(i) * k_outputs, i == count - 1, &counters[i]);
    best = std::min(best, seconds_since(t0));
  }
  // The module goes before the resource it was created on.
  netcalc::module_destroy(h);
  netcalc::resource_delete(&res);
  return best * 1e6 / count;
}

double sgemm_us(int count) {
  // After these lines rows is {512, 512, 512, 512, 3000} and cols is {432, 512, 512, 512, 512}:
  // each layer takes as many inputs as the one before it has outputs.
  std::vector<int> rows = k_hidden, cols = {432};
  rows.push_back(k_outputs);
  for (int r : k_hidden) cols.push_back(r);
  std::vector<std::vector<float>> weights;
  for (std::size_t j = 0; j < rows.size(); ++j) {
    std::vector<float> w(static_cast<std::size_t>(rows[j]) * cols[j]);
    for (std::size_t i = 0; i < w.size(); ++i) w[i] = static_cast<float>((i * 2654435761u) % 1000) / 1000.0f - 0.5f;
    weights.push_back(std::move(w));
  }
  // Two buffers, each wide enough for four frames of the widest layer (4 x 3,000 floats), take
  // turns as input and output of the products.
  std::vector<float> a(4 * k_outputs), b(4 * k_outputs);
  for (int i = 0; i < 4 * 432; ++i) a[static_cast<std::size_t>(i)] = 0.01f * static_cast<float>(i % 97);
  double best = 1e30;
  for (int run = 0; run < 3; ++run) {
    const auto t0 = clock_type::now();
    for (int batch = 0; batch < count / 4; ++batch) {
      float* x = a.data();
      float* y = b.data();
      for (std::size_t j = 0; j < rows.size(); ++j) {
        // The weights lie row by row as rows x cols, hence the transpose: (4 x cols) times (cols x
        // rows) gives 4 x rows, one line per frame. With beta 0 the old content of y does not
        // enter the result.
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, 4, rows[j], cols[j], 1.0f, x, cols[j], weights[j].data(),
                    cols[j], 0.0f, y, rows[j]);
        std::swap(x, y);
      }
    }
    best = std::min(best, seconds_since(t0));
  }
  // Divides by the frames really multiplied: for a count of 4,002 the loop makes 1,000 batches,
  // which is 4,000 frames.
  return best * 1e6 / (count / 4 * 4);
}

// A frame lasts 10,000 us, so 100 us per frame prints as 100.0 x real time. The last column is
// time over the products' time: above 1 is slower than OpenBLAS.
void line(const char* what, double us, double blas) {
  if (us < 0) std::printf("%-34s %s\n", what, "not run");
  else std::printf("%-34s %9.1f us  %7.1f x real time  %5.2f x OpenBLAS\n", what, us, 10000.0 / us, us / blas);
}

}  // namespace

int main(int argc, char** argv) {
  // At least 8 frames, also for an argument atoi reads as 0; sgemm_us would divide by zero below
  // 4.
  const int count = argc > 1 ? std::max(8, std::atoi(argv[1])) : 4000;
  openblas_set_num_threads(1);
  std::printf("frames %d, F 39, W 11, hidden 4 x 512 sigmoid, %d outputs; microseconds per frame (best of 3)\n", count,
              k_outputs);
  // Measured first because each later line is printed relative to it.
  const double blas = sgemm_us(count);
  line("OpenBLAS sgemm (products)", blas, blas);
  const bool avx2 = __builtin_cpu_supports("avx2");
  for (const char* file : {"libseqnet.so", "libseqnet_avx2.so"}) {
    if (std::string(file).find("avx2") != std::string::npos && !avx2) continue;
    // The label drops the first eight characters, "MLP_USE_", and so ends in FLOAT, 8BIT or 16BIT.
    for (const char* use : {"MLP_USE_FLOAT", "MLP_USE_8BIT", "MLP_USE_16BIT"})
      line((std::string(file) + " " + (use + 8)).c_str(), seqnet_us(file, use, count), blas);
  }
  const struct {
    const char* what;
    int type;
  } forms[] = {{"netcalc 16-bit", 0}, {"netcalc 8-bit hidden", 1}, {"netcalc float", 6}};
  for (const auto& f : forms) line(f.what, netcalc_us(f.type, count), blas);
  return 0;
}
