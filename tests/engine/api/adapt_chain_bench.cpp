// Benchmark of the speaker adaptation through the engine interface in process: a private home
// whose read_sentence category runs "on_1st_fa|on_1st_rec|rej|adp|off_2ndfa_after_adp" (the
// adaptation road test's override) reads the build's espeak-ng reading of 24 words eight times
// (about 60 s), appended whole, RUNS times (default 3). Per item: the wall time from
// pxeInputFinish to the item's end, and from the module log's timing lines the adaptation's
// first_run and final_run ("decinvoke::adp::...") and the second alignment's final_run
// ("decinvoke::offline_fa::final_run"). Figures in docs/performance.md.
//   adapt_chain_bench [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/engine/api/testutil/adapt_unit.h"
#include "tests/engine/api/testutil/category_override.h"
#include "tests/engine/api/testutil/pexapi_home.h"
#include "tests/engine/api/testutil/timing_lines.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"

using namespace pexapi_test;

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const adapt_reading reading = adapt_reading_60s();
  if (reading.samples.empty()) {
    std::fprintf(stderr, "adapt_chain_bench: the fa_submods espeak-ng list was not made\n");
    return 1;
  }
  const std::string& text = reading.text;
  const std::vector<std::int16_t>& samples = reading.samples;
  const double seconds = reading.seconds;
  const std::string wav = espeak_fixture::wav16k(samples);

  engine_home home;
  home.set_log_level("low");
  set_unit_key(home.root / "cfg" / "pexa.cfu", "architecture\\logger", "level", "71");  // warnings and timing lines
  override_category(home.root, "read_sentence", pexapi_test::k_adapted_read_sentence);
  pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  if (pxe.pxeInitialize(nullptr) != 0) {
    std::fprintf(stderr, "adapt_chain_bench: the engine did not start\n");
    return 1;
  }
  const std::string paper = paper_fixture::make_paper(paper_fixture::read_aloud_text(text));
  std::vector<double> item_ms, adapt_ms, second_ms;
  for (int run = 0; run < runs; ++run) {
    const auto first0 = timed(home.root, "decinvoke::adp::first_run"), final0 = timed(home.root, "decinvoke::adp::final_run");
    const auto second0 = timed(home.root, "decinvoke::offline_fa::final_run");
    HPXEINST h = 0;
    const int done = finished::count();
    if (pxe.pxeCreateInstance(&h, nullptr, nullptr) != 0 || pxe.pxeSetParam(h, "category", "read_sentence", 13) != 0 ||
        pxe.pxeInputBegin(h, paper.data(), static_cast<int>(paper.size()), &finished::on_status, nullptr) != 0 ||
        pxe.pxeInputAppend(h, wav.data(), static_cast<int>(wav.size())) != 0) {
      std::fprintf(stderr, "adapt_chain_bench: the item did not start\n");
      return 1;
    }
    const auto t0 = std::chrono::steady_clock::now();
    if (pxe.pxeInputFinish(h, nullptr) != 0 || !finished::wait_for(done + 1)) {
      std::fprintf(stderr, "adapt_chain_bench: the item did not end\n");
      return 1;
    }
    item_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    pxe.pxeDestroyInstance(&h);
    const auto first1 = timed(home.root, "decinvoke::adp::first_run"), final1 = timed(home.root, "decinvoke::adp::final_run");
    const auto second1 = timed(home.root, "decinvoke::offline_fa::final_run");
    if (final1.second == final0.second) {
      std::fprintf(stderr, "adapt_chain_bench: no timing line of the adaptation (log level)\n");
      return 1;
    }
    adapt_ms.push_back(first1.first - first0.first + final1.first - final0.first);
    second_ms.push_back(second1.first - second0.first);
  }
  pxe.pxeUninitialize();
  std::printf("| adaptation through the interface, %.1f s reading (%d runs) | adp first_run + final_run median %.1f ms "
              "(min %.1f, max %.1f); second alignment %.1f ms; item from pxeInputFinish to its end %.0f ms |\n",
              seconds, runs, median(adapt_ms), *std::min_element(adapt_ms.begin(), adapt_ms.end()),
              *std::max_element(adapt_ms.begin(), adapt_ms.end()), median(second_ms), median(item_ms));
  return 0;
}
