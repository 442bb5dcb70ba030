// Benchmark of the HTK text forms, the update by transforms and the regression tree:
//   htk_bench CI_TEXT CD_TEXT CD_MODEL [RUNS] [--cd-plain]
// CI_TEXT and CD_TEXT are HMM-set text resources with shared macros (acmodel.py --htk-text),
// CD_MODEL the form-3 resource of the same context-dependent model (acmodel.py --cd). Prints the
// median of RUNS (default 5) of: the text load (and once: the plain text save and its load again);
// the first requantising update of the CD model with one transform for every HMM; the tree build
// for K = 32 over the CD text set (every state with occupancy 1).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/res/acoustic/hmm_image.h"
#include "engine/res/acoustic/hmm_res.h"
#include "engine/res/acoustic/regression_tree.h"
#include "engine/res/models/matrix_res.h"

namespace {

double median_ms(int runs, const std::function<void()>& prepare, const std::function<void()>& work) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    prepare();
    const auto t0 = std::chrono::steady_clock::now();
    work();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

bool load(sres::hmm_res& r, const std::string& path, int mode) {
  sres::sr_res_cfg cfg;
  cfg.set_file(path.c_str());
  cfg.set_mode(mode);
  return r.load(&cfg) == 0;
}

// Load of the macro text (median of `runs`); with `plain`, save as plain text and load of that
// (each once). The plain text writes every HMM out: for the context-dependent set (127,161 listed
// triphones) that is 6.8 GB, so the CD row leaves it out unless asked (--cd-plain).
void text_figures(const char* label, const std::string& path, const std::string& scratch, int runs, bool plain) {
  sres::hmm_res r;
  const double load_ms = median_ms(runs, [] {}, [&] {
    if (!load(r, path, sres::res_mode_text)) std::fprintf(stderr, "htk_bench: %s does not load\n", path.c_str());
  });
  if (!plain) {
    std::printf("| %s | %u HMMs, %u states | %.1f MB | %.0f | - | - | - |\n", label, r.GetHMMSet()->hmm_count,
                r.GetStateNum(), static_cast<double>(std::filesystem::file_size(path)) / 1e6, load_ms);
    std::fflush(stdout);
    return;
  }
  const std::string out = scratch + "/plain.txt";
  const double save_ms = median_ms(1, [] {}, [&] { r.SaveToTextFile(out.c_str(), true); });
  const double plain_mb = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
  sres::hmm_res back;
  const double plain_ms = median_ms(1, [] {}, [&] { load(back, out, sres::res_mode_text); });
  std::filesystem::remove(out);
  std::printf("| %s | %u HMMs, %u states | %.1f MB | %.0f | %.0f | %.0f MB | %.0f |\n", label, r.GetHMMSet()->hmm_count,
              r.GetStateNum(), static_cast<double>(std::filesystem::file_size(path)) / 1e6, load_ms, save_ms, plain_mb,
              plain_ms);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: htk_bench CI_TEXT CD_TEXT CD_MODEL [RUNS] [--cd-plain]\n");
    return 2;
  }
  const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
  const bool cd_plain = argc > 5 && std::string(argv[5]) == "--cd-plain";
  char tmpl[] = "/tmp/vek-htk-bench-XXXXXX";
  const char* scratch = ::mkdtemp(tmpl);
  if (!scratch) return 1;
  std::printf("| set | size | macro text | load (ms) | plain save (ms) | plain text | plain load (ms) |\n"
              "|---|---|---|---|---|---|---|\n");
  text_figures("CI", argv[1], scratch, runs, true);
  text_figures("CD", argv[2], scratch, runs, cd_plain);

  // The first update of the CD model: a shift of every mean, requantised.
  std::vector<float> cells(39 * 39, 0.0f), bias(39, 0.05f);
  for (int d = 0; d < 39; ++d) cells[static_cast<std::size_t>(d * 39 + d)] = 1.0f;
  sres::matrix_block block{39, cells.data()};
  sres::matrix_transform t{};
  t.block_count = 1;
  t.block_size = 39;
  t.blocks = &block;
  t.bias = bias.data();
  sres::hmm_res model;
  sres::matrix_res m;
  std::size_t mapped = 0, hmms = 0;
  const double update_ms = median_ms(
      runs,
      [&] {
        model.unload();
        if (!load(model, argv[3], sres::res_mode_binary)) std::fprintf(stderr, "htk_bench: %s does not load\n", argv[3]);
        if (mapped) return;
        m.initialise(39);
        std::vector<const char*> names;
        const sres::hmm_set_head* set = model.GetHMMSet();
        hmms = set->hmm_count;
        for (std::uint32_t h = 0; h < set->hmm_count && names.size() < sres::k_matrix_map_capacity; ++h)
          names.push_back(set->hmms[h]->name);
        m.AddMatrix(&t, names.data(), static_cast<int>(names.size()));
        mapped = names.size();
      },
      [&] { model.Updata_HMMSet(static_cast<sres::matrix_res_i*>(&m), true, nullptr); });
  std::printf("\nUpdata_HMMSet, first update with requantisation of the CD form-3 model (%zu HMMs, %zu with the "
              "transform): %.1f ms\n",
              hmms, mapped, update_ms);
  std::fflush(stdout);

  // The regression tree for K = 32 over the CD text set.
  sres::hmm_res cd;
  if (!load(cd, argv[2], sres::res_mode_text)) return 1;
  for (sres::hmm_state* st : sres::hmm_image::distinct_states(cd.GetHMMSet())) st->occupancy = 1.0f;
  sres::reg_tree_params p{32, "sil"};
  const double tree_ms = median_ms(
      runs,
      [&] {
        cd.FreeRegressionTree();
        cd.FreeMixtureStats();
      },
      [&] { cd.BuildRegressionTree(&p); });
  std::printf("BuildRegressionTree, K = 32 over the CD set: %.1f ms\n", tree_ms);
  std::filesystem::remove_all(scratch);
  return 0;
}
