// Benchmark: the paper's final pass through the engine interface (libPexapi, the library the host
// loads), on the final-pass units of a private engine home. Three papers: a passage of four
// sentence items (the final pass runs the score sum and writes the result), one answer whose
// fusion reads the first system twice (the final pass runs the fusion and writes the result; the
// second system's item only writes), and one answer scored by two systems (the final pass scores
// the answer again by the second system, then fuses). The items are answered untimed; each round
// times pxeFinalProcess alone on a fresh instance. Prints the median and range of the rounds in
// milliseconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/engine/api/testutil/pexapi_home.h"
#include "tests/engine/scoring/scorecalc/testutil/final_pass_units.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"

namespace {

using namespace final_pass_units;

struct answer {
  int index;
  std::string text, wav;
};

// Rounds of one paper: each a fresh instance answered item by item, its final pass timed.
std::vector<double> final_pass_ms(const engine_home& home, const std::vector<answer>& answers, int rounds) {
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  if (pxe.pxeInitialize(nullptr) != 0) return {};
  std::vector<double> ms;
  int events = pexapi_test::status_events::count();
  for (int r = 0; r < rounds; ++r) {
    HPXEINST h = 0;
    if (pxe.pxeCreateInstance(&h, nullptr, nullptr) != 0 || pxe.pxeSetParam(h, "category", "read_chapter", 12) != 0)
      break;
    bool answered = true;
    for (const answer& a : answers) answered = answered && answer_item(pxe, h, a.index, a.text, a.wav, ++events);
    if (!answered) {
      std::fprintf(stderr, "an item was not answered\n%s\n", home.all_logs().substr(0, 4000).c_str());
      break;
    }
    const auto start = std::chrono::steady_clock::now();
    const int rc = pxe.pxeFinalProcess(h, nullptr);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    pxe.pxeDestroyInstance(&h);
    if (rc != 0) {
      std::fprintf(stderr, "the final pass failed: %d\n", rc);
      ms.clear();
      break;
    }
  }
  pxe.pxeUninitialize();
  return ms;
}

void print(const char* what, std::vector<double> ms) {
  if (ms.empty()) {
    std::printf("%-40s failed\n", what);
    return;
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-40s median %.2f ms (%.2f-%.2f, %zu rounds)\n", what, ms[ms.size() / 2], ms.front(), ms.back(),
              ms.size());
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string hello =
      testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/tools/speechfix/fixtures/en-us_hello_r150_padded.wav");
  const auto imitation = espeak_fixture::list_dir("imitation_road");
  const auto fluency = espeak_fixture::list_dir("fluency_road");
  const std::string girl = "The little girl walked to the park with her mother.";
  const std::vector<answer> passage = {
      {1, girl, espeak_fixture::padded_file(imitation / "imit_standard.wav")},
      {2, "Hello, how are you today?", hello},
      {3, "The children played happily in the park after school.",
       espeak_fixture::padded_file(fluency / "park_175.wav")},
      {4, girl, espeak_fixture::padded_file(imitation / "imit_slow_flat.wav")},
  };
  const std::vector<answer> one = {{1, "Hello, how are you today?", hello}};
  {
    engine_home home;
    stage_passage_unit(home);
    print("score sum, passage of four sentences", final_pass_ms(home, passage, rounds));
  }
  {
    engine_home home;
    stage_two_system_unit(home, "score_final_pw", 1.0f, "sa|sa", "outputctl");
    print("score fusion, one sentence item", final_pass_ms(home, one, rounds));
  }
  {
    engine_home home;
    stage_two_system_unit(home, "score_lower_pw", 1.0f);
    print("second system's scoring + fusion", final_pass_ms(home, one, rounds));
  }
  return 0;
}
