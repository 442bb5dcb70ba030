// Benchmark: the adaptation engine on 30 s of frames (3000) with the staged acoustic model: the
// private copy (SetModel), Initialize, DoAdaptation over the whole record and the global
// Get_transform_matrix, in process. The frames follow a sequence of the model's HMMs, each state
// emitting frames around its first Gaussian's mean moved by a fixed bias (a speaker the model
// has not seen). Figures in docs/performance.md.
//
//   adapt_bench [MODEL_FILE] [RUNS]
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/decode/adapt/adaptation.h"
#include "engine/res/acoustic/hmm_res.h"
#include "engine/res/models/matrix_res.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace {

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path =
      argc > 1 && *argv[1] ? argv[1] : std::string(VEK_ENGINE_HOME) + "/data/en/am_en_us_ci.hmm";
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  fake_res::pack pack{"en"};
  pack.make = [] { return std::make_unique<sres::hmm_res>(); };
  sres::hmm_res model;
  sres::sr_res_cfg cfg;
  cfg.set_file(path.c_str());
  cfg.set_mode(sres::res_mode_binary);
  if (model.load(&cfg) != 0) {
    std::fprintf(stderr, "adapt_bench: cannot load %s\n", path.c_str());
    return 1;
  }
  model.set_name("hmm_main");
  model.set_type(1);
  model.set_package(&pack);
  const sres::hmm_set_head* set = model.GetHMMSet();
  if (!set || set->hmm_count == 0) {
    std::fprintf(stderr, "adapt_bench: %s has no HMMs\n", path.c_str());
    return 1;
  }
  const int V = static_cast<int>(set->vec_size);
  // 3000 frames: HMMs in turn (every seventh of the set), 4 frames a state.
  std::vector<std::string> labels;
  std::vector<std::vector<float>> store;
  std::mt19937 rng(5);
  std::normal_distribution<float> noise(0.0f, 0.3f);
  for (std::uint32_t h = 0; store.size() < 3000; h = (h + 7) % set->hmm_count) {
    const sres::hmm_def* hmm = set->hmms[h];
    if (!hmm || hmm->state_count < 3) continue;
    labels.emplace_back(hmm->name);
    for (std::uint32_t s = 0; s + 2 < hmm->state_count; ++s)
      for (int k = 0; k < 4; ++k) {
        const sres::hmm_mix* m = hmm->states[s]->mixes[0];
        std::vector<float> f(static_cast<std::size_t>(V) + 1, 0.0f);
        for (int d = 0; d < V; ++d) f[static_cast<std::size_t>(d)] = m->mean[d] + 0.2f + noise(rng);
        store.push_back(std::move(f));
      }
  }
  std::vector<adapt::frame_ref> frames;
  for (auto& f : store) frames.push_back(adapt::frame_ref{f.data(), 3, V / 3});
  std::printf("model %s: %u HMMs, %d frames, %zu labels\n", path.c_str(), set->hmm_count,
              static_cast<int>(frames.size()), labels.size());
  for (int r = 0; r < runs; ++r) {
    adapt::adaptation a;
    auto t0 = std::chrono::steady_clock::now();
    if (a.SetModel(&model, 0, 0) != 0 || a.Initialize(false, 1, 1, true) != 0) {
      std::fprintf(stderr, "adapt_bench: the private copy could not be made\n");
      return 1;
    }
    a.SetOccThreshold(700.0f);
    a.SetUpdateModel(false);
    const double setup = ms_since(t0);
    t0 = std::chrono::steady_clock::now();
    if (a.DoAdaptation(frames, labels) != 0) {
      std::fprintf(stderr, "adapt_bench: DoAdaptation failed\n");
      return 1;
    }
    const double align = ms_since(t0);
    const double ll = a.last_log_likelihood() / a.last_frames(), occ = a.total_occupation();
    sres::matrix_res m;
    sres::matrix_res_i* mp = &m;
    t0 = std::chrono::steady_clock::now();
    const int rc = a.Get_transform_matrix(&mp);
    const double estimate = ms_since(t0);
    std::printf("run %d: setup %.1f ms, DoAdaptation %.1f ms, Get_transform_matrix %.1f ms (rc %d, %d transform), "
                "occupation %.1f, log-likelihood/frame %.2f\n",
                r + 1, setup, align, estimate, rc, m.matrix_count(), occ, ll);
  }
  return 0;
}
