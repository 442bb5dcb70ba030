// The phone ear's cost beside the speech network's pass (docs/models.md): on recorded prompts of
// the real-speech set's fitting part, the seconds of the network's whole pass (keeping the head's
// layer) and of the ear on it (the head's posteriors, the paper's phones aligned, every phone's
// goodness), each the best of three runs, summed over the prompts.
//   phone_bench [head file] [model folder]
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>

#include "engine/nn/phone/phone_ear.h"
#include "engine/nn/w2v/w2v_model.h"
#include "tests/engine/nn/w2v/testutil/bench_answers.h"
#include "tools/scorefit/real_set.h"

int main(int argc, char** argv) {
  const std::string head_path = argc > 1 ? argv[1] : VEK_PHONE_HEAD;
  const std::string folder = w2v::testutil::bench_model_folder(argc > 2 ? argv[2] : "");
  if (folder.empty()) return 1;
  std::string error;
  auto net = w2v::model::load(folder, &error);
  auto ear = phone::ear::load(head_path, &error);
  if (!net || !ear) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const scorefit::pron_dict dict = scorefit::read_pron_dict(scorefit::read_file_bytes(scorefit::k_real_dict));
  const auto answers = w2v::testutil::bench_answers("fitting", 4, 12, "phone_bench");
  using clock = std::chrono::steady_clock;
  double pass_s = 0, ear_s = 0, audio_s = 0;
  int phones = 0;
  for (int threads : {1}) {
    w2v::pass_options how;
    how.threads = threads;
    how.keep_layer = ear->keep_layer();
    for (const auto& a : answers) {
      std::vector<std::vector<std::string>> words;
      std::string w;
      for (char c : a.text + " ") {
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '\'') {
          w += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!w.empty()) {
          auto it = dict.find(w);
          if (it != dict.end()) words.push_back(it->second);
          w.clear();
        }
      }
      double best_pass = 1e9, best_ear = 1e9;
      phone::ear_judgement j;
      for (int run = 0; run < 3; ++run) {
        w2v::letter_posteriors pass;
        const auto t0 = clock::now();
        if (net->forward_with(a.samples.data(), a.samples.size(), how, &pass, &error) != w2v::forward_ok) {
          std::fprintf(stderr, "%s\n", error.c_str());
          return 1;
        }
        const auto t1 = clock::now();
        if (!ear->judge(pass, words, &j, &error)) {
          std::fprintf(stderr, "%s\n", error.c_str());
          return 1;
        }
        const auto t2 = clock::now();
        best_pass = std::min(best_pass, std::chrono::duration<double>(t1 - t0).count());
        best_ear = std::min(best_ear, std::chrono::duration<double>(t2 - t1).count());
      }
      for (const auto& jw : j.words) phones += static_cast<int>(jw.phones.size());
      pass_s += best_pass;
      ear_s += best_ear;
      audio_s += a.samples.size() / 16000.0;
    }
    std::printf("%zu prompts, %.1f s of audio, %d phones, %d thread(s): network pass %.3f s, phone ear %.4f s "
                "(%.2f %% of the pass)\n",
                answers.size(), audio_s, phones, threads, pass_s, ear_s, 100.0 * ear_s / pass_s);
  }
  return 0;
}
