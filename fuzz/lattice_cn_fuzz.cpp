// Decoder lattices into the confusion-network builder: nodes in time order, arcs between any
// nodes (some outside the arrays), any posteriors and word texts; built twice on one builder.
#include <cstring>
#include <vector>

#include "engine/decode/trellis_dec/cn_builder.h"
#include "tests/engine/decode/trellis_dec/testutil/hand_lattice.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const int nodes = 1 + in.byte() % 48;
  const int arcs = in.byte() % 96;
  const int start = in.byte() % (nodes + 1);
  std::vector<std::int32_t> frames;
  std::int32_t t = 0;
  for (int i = 0; i < nodes; ++i) frames.push_back(t += in.byte() % 6);
  std::vector<hand_lattice::arc_spec> specs;
  for (int k = 0; k < arcs; ++k) {
    hand_lattice::arc_spec a;
    a.from = in.byte() % (nodes + 2);
    a.to = in.byte() % (nodes + 2);
    a.word = in.byte() % 12;
    a.posterior = static_cast<float>(in.byte()) / 200.0f;
    a.text = in.take(in.byte() % 30);
    specs.push_back(a);
  }
  hand_lattice::lattice l(frames, specs);
  trvd_cn_builder builder;
  for (int round = 0; round < 2; ++round) {
    builder.clear();
    const auto* bins = builder.build(l.node_count(), start, l.nodes.data(), l.arc_count(), l.arcs.data());
    if (!bins) continue;
    for (const trvd_cn_bin& b : *bins) {
      if (b.empty() || b.size() > 5 || b.front()->word_number == 0 || std::strlen(b.front()->word) > 25) std::abort();
    }
  }
  return 0;
}
