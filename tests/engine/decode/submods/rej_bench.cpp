// Benchmark: the rejection scores on the shipped resources (the staged English CI model "hmm_ci",
// the staged garbage list "error_list_rej": "y" and 17 alternatives, one state each): 10 s of
// frames (1000 frames of 39 values) scored by one run, on a fresh record each time. Prints the
// median, minimum and maximum per second of speech over the runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/data/feature_buffer.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/decode/decinvoke/submod_data.h"
#include "tests/engine/decode/search/testutil/real_inputs.h"
#include "engine/decode/submods/rej.h"
#include "engine/framework/getters.h"
#include "engine/res/lexical/list_res.h"
#include "engine/res/res_cfg.h"
#include "tools/fake_res_pack/fake_res_pack.h"

// Puts a fake package with the loaded model and list in the global package-manager slot, where the
// sub-module looks them up by the names set in cfg. Each pass builds its own buffer and record,
// and only the call to run is timed, so loading, init and first_run stay out of the figures. The
// exit code is 1 when loading or starting fails, or when the last pass did not give one list per
// frame.
int main(int argc, char** argv) {
  // Text that is not a number reads as 0 and becomes 1 run, so per_second has an entry when the
  // median is taken.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  constexpr int k_frames = 1000;
  auto model = search_test::staged_model();
  sres::err_list_res list;
  sres::sr_res_cfg c;
  const std::string path = (search_test::staged_dir() / "error_list_rej.txt").string();
  c.set_file(path.c_str());
  c.set_mode(sres::res_mode_text);
  if (!model || list.load(&c) != 0) {
    std::fprintf(stderr, "rej_bench: the staged model or %s does not load\n", path.c_str());
    return 1;
  }
  fake_res::pack pack{"en"};
  fake_res::pack_mngr mngr{&pack};
  *pexa::get_res_pack_mngr() = static_cast<sres::SRes_Pack_Mngr*>(&mngr);
  pack.resources["hmm_ci"] = model.get();
  pack.resources["error_list_rej"] = &list;
  cfghelper_decinvoke cfg;
  cfg.res.package = "en";
  cfg.sub_module_res.hmm_res_rej = "hmm_ci";
  cfg.sub_module_res.error_list_rej = "error_list_rej";

  // The fixed seed gives repeated executions of one build the same frames, which keeps their
  // timings comparable.
  std::mt19937 rng(20261219);
  std::normal_distribution<float> value(0.0f, 3.0f);
  std::vector<float> frames(static_cast<std::size_t>(k_frames) * 39);
  for (float& v : frames) v = value(rng);

  std::vector<double> per_second;
  std::size_t lists = 0, width = 0;
  for (int r = 0; r < runs; ++r) {
    feature_buffer<float> buffer;
    buffer.set_dims(13, 3, 6000);
    // The size is in bytes: 39000 floats of 4 bytes make 156000.
    buffer.write(frames.data(), static_cast<std::uint32_t>(frames.size() * sizeof(float)));
    decinvoke::submod_data d;
    d.params = &cfg;
    d.mfcc_buf_ = &buffer;
    decinvoke::rej m;
    m.set_submod_data(&d);
    if (m.init() != 0 || m.first_run(0) != 0) {
      std::fprintf(stderr, "rej_bench: the sub-module does not start\n");
      return 1;
    }
    const auto t0 = std::chrono::steady_clock::now();
    m.run(0);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // At 100 frames a second, 1000 frames are 10 s, so a run of 25 ms counts as 2.5.
    per_second.push_back(ms / (k_frames / 100.0));
    lists = d.rej_lists.size();
    width = lists ? d.rej_lists.front().size() : 0;
    m.fini();
  }
  *pexa::get_res_pack_mngr() = nullptr;
  std::sort(per_second.begin(), per_second.end());
  std::printf("rej_bench: %zu frames scored, %zu scores a frame\n", lists, width);
  // For an even count this takes the upper middle value: index 15 of 30 runs.
  std::printf("rej per second of speech: median %.3f ms  min %.3f  max %.3f  (%d runs)\n",
              per_second[per_second.size() / 2], per_second.front(), per_second.back(), runs);
  return lists == static_cast<std::size_t>(k_frames) ? 0 : 1;
}
