// Benchmark (docs/performance.md): expected-text network builds for a 400-word paper (40 sentences
// of 10 words, 4 phones a word) into the manager's 8 MiB working block: type 4 (lattice), type 10
// (complex) and type 11 (alternatives loop). Prints the median and the slowest of the runs.
// Usage: mono_net_bench [runs]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/decode/eotnet/mono_net.h"

namespace {
using namespace eotnet;

// The label head of sentences x words x phones, as the expected-text manager lays it out.
std::vector<std::uint64_t> make_labels(int sentences, int words, int phones) {
  const int W = sentences * words, P = W * phones;
  const int so = sizeof(label_head), wo = so + sentences * 20, po = wo + W * 24;
  std::vector<std::uint64_t> mem((po + P * 28) / 8 + 1, 0);
  auto* bytes = reinterpret_cast<std::uint8_t*>(mem.data());
  auto* h = reinterpret_cast<label_head*>(bytes);
  h->sent_off = so, h->sent_size = sentences * 20, h->word_off = wo, h->word_size = W * 24;
  h->alt_off = po, h->alt_size = 0, h->phone_off = po, h->phone_size = P * 28;
  int w = 0, p = 0;
  for (int s = 0; s < sentences; ++s) {
    auto* sr = reinterpret_cast<sent_rec*>(bytes + so + s * 20);
    sr->first_word = static_cast<std::int16_t>(w);
    sr->word_count = static_cast<std::int16_t>(words);
    sr->index = static_cast<std::int16_t>(s);
    for (int k = 0; k < words; ++k, ++w) {
      auto* wr = reinterpret_cast<word_rec*>(bytes + wo + w * 24);
      wr->first_phone = static_cast<std::int16_t>(p);
      wr->phone_count = static_cast<std::int16_t>(phones);
      wr->sentence = static_cast<std::int16_t>(s);
      wr->position = static_cast<std::int16_t>(k);
      for (int j = 0; j < phones; ++j, ++p) {
        auto* ph = reinterpret_cast<phone_rec*>(bytes + po + p * 28);
        ph->index = static_cast<std::int16_t>(p);
        ph->phone_id = 10 + p % 40;
      }
    }
  }
  return mem;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  std::vector<std::uint64_t> block((8u << 20) / 8, 0);
  const build_buffer buf = split_block(block.data(), block.size() * 8);
  // Lattice: sentence jumps of one sentence each way, word jumps on; complex: word jumps of two.
  std::vector<std::int16_t> lattice(16, 0), complex(16, 0);
  lattice[0] = 1, lattice[1] = 1, lattice[2] = 1, lattice[7] = 25, lattice[8] = 11, lattice[9] = 13, lattice[10] = 77;
  complex[0] = 20, complex[1] = 30, complex[2] = 2, complex[3] = 2, complex[4] = 40, complex[5] = 50;
  struct kind {
    const char* name;
    int (*build)(const build_buffer&, label_head*, const std::int16_t*, progress_fn, void*);
    const std::int16_t* params;
  };
  const kind kinds[] = {{"type 4 (lattice)", mono_net_build_lattice, lattice.data()},
                        {"type 10 (complex)", mono_net_build_complex, complex.data()},
                        {"type 11 (alternatives loop)", mono_net_build_alt_loop, nullptr}};
  std::printf("400 words (40 sentences x 10 words x 4 phones), %d runs\n", runs);
  for (const kind& k : kinds) {
    std::vector<double> ms;
    int rc = 0, nodes = 0, arcs = 0;
    for (int r = 0; r < runs; ++r) {
      std::vector<std::uint64_t> labels = make_labels(40, 10, 4);
      const auto t0 = std::chrono::steady_clock::now();
      rc = k.build(buf, reinterpret_cast<label_head*>(labels.data()), k.params, nullptr, nullptr);
      const auto t1 = std::chrono::steady_clock::now();
      if (rc != 0) break;
      ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      const auto* head = static_cast<const mono_net_head*>(buf.out);
      nodes = head->layout->node_index, arcs = head->arcs->count;
    }
    if (rc != 0) {
      std::printf("%-28s failed: %d\n", k.name, rc);
      continue;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-28s nodes %6d arcs %7d median %8.3f ms max %8.3f ms\n", k.name, nodes, arcs, ms[ms.size() / 2],
                ms.back());
  }
  return 0;
}
