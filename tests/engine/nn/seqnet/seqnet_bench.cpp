// Benchmark of the task system (figures in docs/performance.md): push and wait per task through a
// decoder that only reports and signals (no arithmetic), DNN batches of four: 10,000 tasks pushed
// four at a time and waited for, the microseconds of each group of four divided by four; the
// median and the 90th percentile over the groups, best of three runs. One caller thread; the
// library's scheduler and decode worker are its own threads.
//
//   seqnet_bench [tasks]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/engine/nn/seqnet/testutil/scripted.h"

int main(int argc, char** argv) {
  const int tasks = argc > 1 ? std::max(4, std::atoi(argv[1])) / 4 * 4 : 10000;
  seqnet_test::scripted_library lib;
  seqnet_test::test_model model{1, 3, 1};
  SeqnetHandle h = seqnet_test::started(&model, MLP_RES_DNN);
  std::vector<float> in(3, 1.0f);
  std::int16_t out[4][3];
  double best_median = 1e30, best_p90 = 1e30;
  for (int run = 0; run < 3; ++run) {
    std::vector<double> per_task;
    per_task.reserve(static_cast<std::size_t>(tasks / 4));
    for (int g = 0; g < tasks / 4; ++g) {
      void* records[4];
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < 4; ++i) seqnet::push_task(h, in.data(), out[i], &records[i]);
      for (void* r : records) seqnet::wait_complete(h, r, -1);
      per_task.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / 4);
    }
    std::sort(per_task.begin(), per_task.end());
    best_median = std::min(best_median, per_task[per_task.size() / 2]);
    best_p90 = std::min(best_p90, per_task[per_task.size() * 9 / 10]);
  }
  seqnet::destroy(h);
  std::printf("tasks %d, batches of four: median %.2f us per task, 90th percentile %.2f us (best of 3)\n", tasks,
              best_median, best_p90);
  return 0;
}
