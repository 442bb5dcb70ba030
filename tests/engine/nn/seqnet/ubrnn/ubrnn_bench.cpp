// Benchmark of the block-RNN decoder through a library build's exports (figures in
// docs/performance.md): a generated network of working size (three forward LSTM layers of 1024
// cells projected to 256, 480 inputs a super-frame of four 120-wide frames, a backward layer of
// 1024/256, output layers 512 (16-bit form: 608) -> 1024 -> 4 x 3000), one handle, frames pushed
// one by one and waited for as the online scorer does (run-ahead 15 super-frames, waits of 5),
// the last flushed.
// Prints the seconds of audio per second of computing (frames of 10 ms), best of three runs.
//
//   seqnet_ubrnn_bench [libseqnet.so|libseqnet_avx2.so] [use type] [frames]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/nn/seqnet/seqnet_api.h"
#include "tests/engine/nn/seqnet/testutil/exports.h"
#include "tools/netblob/ubrnn_record.h"

int main(int argc, char** argv) {
  const std::string file = argc > 1 ? argv[1] : "libseqnet.so";
  const char* use = argc > 2 ? argv[2] : "MLP_USE_FLOAT";
  const int frames = argc > 3 ? std::max(64, std::atoi(argv[3])) : 3000;
  seqnet_test::exports x(file);
  if (!x.lib) {
    std::fprintf(stderr, "cannot load %s\n", file.c_str());
    return 1;
  }
  x.init(nullptr);
  netblob::ubrnn_shape shape;
  shape.fea_dim = 120;
  shape.n = 3000;
  shape.cells = {1024, 1024};
  shape.projections = {256, 256};
  shape.branch_cells = 1024;
  shape.branch_out = 256;
  shape.backward_cells = 1024;
  shape.joined = 256;
  shape.dense_out = {1024};
  // The 16-bit form joins parts of 300 values: its output layer 0 takes 608 columns.
  if (std::string(use) == "MLP_USE_16BIT") shape.dense0_in = 608;
  netblob::ubrnn_record net(shape);
  std::vector<std::vector<float>> in(static_cast<std::size_t>(frames), std::vector<float>(120));
  unsigned s = 1;
  for (auto& fr : in)
    for (float& v : fr) {
      s = s * 1103515245u + 12345u;
      v = static_cast<float>((s >> 9) % 2000) / 500.0f - 2.0f;
    }
  std::vector<std::vector<float>> out(in.size(), std::vector<float>(3000));
  double best = 0;
  for (int run = 0; run < 3; ++run) {
    SeqnetHandle h = nullptr;
    x.create(&h);
    x.set(h, "seqnet_param_is_softmax", "0");
    x.set(h, "seqnet_param_mlp_use_type", use);
    SeqnetResEntry e{net.holder(), MLP_RES_UBRNN};
    if (x.start(h, &e, 1) != 0) {
      std::fprintf(stderr, "the network is refused\n");
      return 1;
    }
    std::vector<void*> records(in.size());
    const auto t0 = std::chrono::steady_clock::now();
    int waited = 0;
    for (int i = 0; i < frames; ++i) {
      x.push(h, in[static_cast<std::size_t>(i)].data(), out[static_cast<std::size_t>(i)].data(), &records[static_cast<std::size_t>(i)]);
      if (i + 1 < frames && (i + 1 - waited) % 60 == 0) {
        for (int k = waited; k < waited + 20; ++k) x.wait(h, records[static_cast<std::size_t>(k)], -1);
        waited += 20;
      }
    }
    x.flush(h);
    bool ok = true;
    for (int k = waited; k < frames; ++k) ok = x.wait(h, records[static_cast<std::size_t>(k)], -1) != 0 && ok;
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    x.stop(h);
    x.destroy(h);
    if (!ok) {
      std::fprintf(stderr, "frames ended failed\n");
      return 1;
    }
    best = std::max(best, frames * 0.01 / secs);
  }
  std::printf("%s %s: %d frames, %.2f x real time (best of 3)\n", file.c_str(), use, frames, best);
  x.uninit();
  return 0;
}
