// Benchmark: the imitation category's work for one answer of a 15-word sentence (its ready and
// calc: the standard's image loaded from the paper content, both pitch tracks normalised and
// smoothed, the cadence comparison over the offset search, the rhythm score, the two scores
// written), on an evaluation tree in memory over the data-tree plug-in's paper managers.
// Prints the median of five runs in microseconds per answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tests/engine/scoring/category/testutil/imitation_world.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int answers = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  imitation_test::imitation_world w;
  // The student reads a little slower and rises more steeply than the standard.
  w.readings(2.0f, 1, 3.0f, 1, true, false, 15);
  std::unique_ptr<scorecalc::score_category_i> c(scorecalc::create_category("score_imitate_read_sent"));
  c->set_submod_data(&w.data);
  std::vector<double> runs;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < answers; ++i) {
      if (c->ready() != 0 || c->calc() != 0) {
        std::fprintf(stderr, "answer %d failed\n", i);
        return 1;
      }
    }
    runs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                   answers);
  }
  std::sort(runs.begin(), runs.end());
  std::printf("imitation, 15 words: %.2f us per answer (median of 5 runs of %d; tone %.3f, rhythm %.3f)\n", runs[2],
              answers, w.get("tone_score"), w.get("speeking_speed"));
  return 0;
}
