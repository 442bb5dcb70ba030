// Benchmark of the HMM-set resource: a decoder acoustic model of 5,000 states (4 Gaussians each,
// 39 dimensions) written by acblob as a form-3 resource, then loaded through the resource (map,
// checks, float set) several times. Prints the first load's time (fresh memory) and the median of
// the later ones, the set's size and the process's memory around the first load.
//   acoustic_bench [RUNS]
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/engine/res/acoustic/testutil/acoustic_fixture.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

// VmRSS or VmHWM of this process, in KiB.
long status_kib(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size());
  return -1;
}

// Resets the process's high-water mark of RSS to its present RSS.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// 50 phones of 3 states, then triphones of 3 states up to 5,000 states; 4 Gaussians a state.
std::string big_desc(int* states) {
  std::string s = "dims 39\n";
  char name[8];
  int next = 0;
  for (int p = 0; p < 50; ++p, next += 3) {
    std::snprintf(name, sizeof name, "p%02d", p);
    s += std::string("phone ") + name + " " + std::to_string(next) + " 0.5 " + std::to_string(next + 1) + " 0.6 " +
         std::to_string(next + 2) + " 0.7\n";
  }
  for (int l = 0; l < 50 && next < 5000; ++l)
    for (int c = 0; c < 50 && next < 5000; ++c) {
      const int r = (l + c) % 50;
      char line[64];
      std::snprintf(line, sizeof line, "tri p%02d p%02d p%02d %d %d %d\n", l, c, r, next, next + 1, next + 2);
      s += line;
      next += 3;
    }
  for (int id = 0; id < next; ++id) {
    s += "state " + std::to_string(id);
    for (int g = 0; g < 4; ++g) s += " " + acoustic_test::gauss(39, id + g, 0.25);
    s += "\n";
  }
  *states = next;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  int states = 0;
  testutil::ScratchDir dir("/tmp/vek-acoustic-bench-XXXXXX");
  const std::string path = dir / "hmm_main.bin";
  std::size_t file_size = 0;
  {
    const acoustic_test::bytes file = acoustic_test::form3_file(big_desc(&states));
    file_size = file.size();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }

  ::malloc_trim(0);  // what writing the model freed goes back before anything is measured

  std::vector<double> ms;
  std::int32_t set_size = 0;
  std::uint32_t hmms = 0;
  long rss_before = 0, rss_loaded = 0, peak = 0;
  for (int i = 0; i < runs; ++i) {
    sres::hmm_res r;
    sres::sr_res_cfg cfg;
    cfg.set_file(path.c_str());
    cfg.set_mode(sres::res_mode_binary);
    if (i == 0) {
      reset_peak();
      rss_before = status_kib("VmRSS:");
    }
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = r.load(&cfg);
    const auto t1 = std::chrono::steady_clock::now();
    if (rc != 0 || !r.GetHMMSet()) {
      std::fprintf(stderr, "acoustic_bench: load failed, code %d\n", rc);
      return 1;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    set_size = r.GetHMMSetSize();
    hmms = r.GetHMMSet()->hmm_count;
    if (i == 0) {
      rss_loaded = status_kib("VmRSS:");
      peak = status_kib("VmHWM:");
    }
  }
  const double first = ms.front();
  ms.erase(ms.begin());
  if (ms.empty()) ms.push_back(first);
  std::sort(ms.begin(), ms.end());
  std::printf("model: %d states, %d Gaussians, file %zu bytes; set: %u HMMs, %d bytes\n", states, 4 * states,
              file_size, hmms, set_size);
  std::printf("first load: %.1f ms; later loads (median of %zu): %.1f ms (min %.1f, max %.1f)\n", first, ms.size(),
              ms[ms.size() / 2], ms.front(), ms.back());
  std::printf("RSS (first load): %ld KiB before, %ld KiB with the loaded resource, peak %ld KiB\n",
              rss_before, rss_loaded, peak);
  return 0;
}
