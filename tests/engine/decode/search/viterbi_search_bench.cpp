// Benchmark of the Viterbi search alone: the LibriVox utterance of the alignment comparison with
// pocketsphinx ("sense_and_sensibility_01_austen_64kb-0870", 7.1 s), the engine's features of it,
// the lattice network (type 4) of its text over the staged CI model (and the CD model when
// staged); timed: start and every frame of the search. Prints a Markdown table for
// docs/performance.md.
//   viterbi_search_bench [RUNS] [WAV]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/decode/search/network_mngr.h"
#include "engine/decode/search/search_score.h"
#include "tests/engine/decode/search/testutil/real_inputs.h"
#include "engine/decode/search/viterbi_decode.h"
#include "tools/acmodel/refalign/features.h"

namespace {
const char* k_clip = "/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0870.wav";
const char* k_text =
    "[content]And mister John Dashwood had then leisure to consider how much there might be prudently in "
    "his power to do for them.";
}  // namespace

int main(int argc, char** argv) {
  // Text that is no number reads as 0 and is lifted to 1, so at least one run is timed and the
  // median below has an element to read.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const std::string wav = argc > 2 ? argv[2] : k_clip;
  std::vector<std::int16_t> samples;
  std::string error;
  if (!refalign::read_wav16k(wav, &samples, &error)) {
    std::fprintf(stderr, "viterbi_search_bench: %s: %s\n", wav.c_str(), error.c_str());
    return 1;
  }
  refalign::Frames frames;
  if (!refalign::engine_features(samples, &frames, &error) || frames.empty()) {
    std::fprintf(stderr, "viterbi_search_bench: features: %s\n", error.c_str());
    return 1;
  }
  // The samples are at 16 kHz, so 113600 of them make 7.1 s.
  const double seconds = static_cast<double>(samples.size()) / 16000.0;
  std::printf("| model | nodes | frames | speech (s) | search median (ms) | ms per s of speech | best end score |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (const char* file : {"am_en_us_ci.hmm", "am_en_us_cd.hmm"}) {
    auto model = search_test::staged_model(file);
    // A model that isn't staged gets a row of its own and the loop goes on; a failure after this
    // point ends the program with 1.
    if (!model) {
      std::printf("| %s | not staged | | | | | |\n", file);
      continue;
    }
    search_test::parsed_paper paper(k_text);
    if (!paper.tree || !paper.give_readings()) {
      std::fprintf(stderr, "viterbi_search_bench: the paper has a word without readings\n");
      return 1;
    }
    // The manager is made anew for each model and lives to the end of this pass, as h points into
    // its network and is still read for the printed row.
    network_mngr mngr;
    mngr.set_resources(model.get(), nullptr);
    if (mngr.build_network(4, paper.tree, nullptr, nullptr) != 0 || !mngr.get_network()) {
      std::fprintf(stderr, "viterbi_search_bench: no network over %s\n", file);
      return 1;
    }
    const net_head* h = mngr.get_network();
    std::vector<double> ms;
    float end_score = k_search_log_zero;
    for (int r = 0; r < runs; ++r) {
      // Each run takes a fresh decoder with its default beam. Its init and fini lie outside the
      // two clock readings, so the time covers start and the frames.
      viterbi_decode v;
      v.init();
      const auto t0 = std::chrono::steady_clock::now();
      v.start(-1, h, nullptr);
      for (const auto& f : frames) v.process_frame(f.data(), 39);
      const auto t1 = std::chrono::steady_clock::now();
      ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      // The end node is reached through the decoder's network, so the score is read before fini.
      // Each run overwrites the last one's score.
      TSearchNode* s = search_node_of(v.network()->end);
      end_score = s ? s->best : k_search_log_zero;
      v.fini();
    }
    std::sort(ms.begin(), ms.end());
    // With an even number of runs this is the upper of the two middle values: for 10 runs, index
    // 5, the sixth smallest.
    const double med = ms[ms.size() / 2];
    // The cost per second is the median over the length of the speech: 71 ms for 7.1 s prints as
    // 10.0.
    std::printf("| %s | %d | %zu | %.2f | %.1f | %.1f | %.1f |\n", file, h->node_count, frames.size(), seconds, med,
                med / seconds, static_cast<double>(end_score));
  }
  return 0;
}
