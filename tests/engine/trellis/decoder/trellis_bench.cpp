// trellis_bench: one 692-frame utterance (6.92 s of speech at 10 ms per frame) decoded by
// libTrellis.so (SSSE3) and libTrellis_sse2.so, each loaded from the staged engine bin folder in
// a process of its own: a context-independent model of 54 phones (3 states, 16 Gaussians of 39
// dimensions each), a 5,000-word dictionary and forward and backward trigram models estimated
// from 20,000 sentences over it, all built through libTrellisres.so. Prints per build the median
// wall time of three decodes, the real-time factor, the process's peak resident memory and what
// the decoder added to it, and how many words came out right, as Markdown table rows.
//   trellis_bench [RUNS]   (default 3)
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/trellis/trellis_api.h"
#include "platform/win/module.h"
#include "tools/trvd_testkit/trvd_testkit.h"

namespace {

constexpr int kPhones = 53;  // and "sil"
constexpr int kStates = 3;
constexpr int kWords = 5000;
constexpr int kSentences = 20000;
constexpr int kFrames = 692;

// A field of /proc/self/status in KiB.
long status_kib(const char* key) {
  std::ifstream f("/proc/self/status");
  const std::string prefix = std::string(key) + ":";
  for (std::string line; std::getline(f, line);) {
    if (line.compare(0, prefix.size(), prefix) == 0) return std::stol(line.substr(prefix.size()));
  }
  return -1;
}

struct World {
  std::vector<std::string> phones;
  std::vector<std::string> words;
  std::vector<std::vector<int>> prns;  // phone indices per word
  std::vector<std::vector<std::string>> sentences;
};

World make_world() {
  World w;
  char buf[32];
  for (int p = 0; p < kPhones; ++p) {
    std::snprintf(buf, sizeof buf, "P%02d", p);
    w.phones.push_back(buf);
  }
  w.phones.push_back("sil");
  std::mt19937 rng(3);
  std::vector<std::string> seen;
  while (static_cast<int>(w.words.size()) < kWords) {
    std::vector<int> prn(2 + rng() % 6);
    std::string key;
    for (int& p : prn) {
      p = static_cast<int>(rng() % kPhones);
      key += w.phones[p] + " ";
    }
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(key);
    std::snprintf(buf, sizeof buf, "w%04d", static_cast<int>(w.words.size()));
    w.words.push_back(buf);
    w.prns.push_back(prn);
  }
  // Sentences of 3 to 12 words; low word numbers are frequent.
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int s = 0; s < kSentences; ++s) {
    std::vector<std::string> sentence(3 + rng() % 10);
    for (std::string& word : sentence) word = w.words[static_cast<int>(kWords * u(rng) * u(rng))];
    w.sentences.push_back(sentence);
  }
  return w;
}

std::string dict_text(const World& w) {
  std::string s;
  for (std::size_t k = 0; k < w.words.size(); ++k) {
    s += w.words[k];
    for (int p : w.prns[k]) s += " " + w.phones[p];
    s += "\n";
  }
  return s;
}

// The first training sentence of 12 words, sampled so that it lasts exactly kFrames frames:
// 3 frames per word state, the rest silence at both ends.
std::vector<acblob::Frame> utterance(const World& w, const acblob::Model& m, std::vector<std::string>* words) {
  for (const auto& s : w.sentences) {
    if (s.size() == 12) {
      *words = s;
      break;
    }
  }
  std::vector<int32_t> ids, per_state;
  int word_frames = 0;
  for (const std::string& name : *words) {
    const int k = std::stoi(name.substr(1));
    for (int p : w.prns[k]) {
      ids.push_back(p);
      per_state.push_back(3);
      word_frames += 3 * kStates;
    }
  }
  const int sil = (kFrames - word_frames) / 2;
  ids.insert(ids.begin(), kPhones);
  per_state.insert(per_state.begin(), 1);
  ids.push_back(kPhones);
  per_state.push_back(1);
  trvd_testkit::Utterance u;
  std::string error;
  if (!trvd_testkit::sample_phones(m, ids, kStates, per_state, 1, &u, &error)) return {};
  // Silence frames repeated to length: each end's three states share its frames.
  std::vector<acblob::Frame> frames;
  for (int i = 0; i < sil; ++i) frames.push_back(u.frames[i * kStates / sil]);
  frames.insert(frames.end(), u.frames.begin() + kStates, u.frames.end() - kStates);
  while (static_cast<int>(frames.size()) < kFrames) {
    const int i = kFrames - static_cast<int>(frames.size());
    frames.push_back(u.frames[u.frames.size() - 1 - (i % kStates)]);
  }
  return frames;
}

template <class F>
F bind(HMODULE lib, const char* name) {
  auto f = reinterpret_cast<F>(GetProcAddress(lib, name));
  if (!f) {
    std::fprintf(stderr, "trellis_bench: %s is not exported\n", name);
    std::_Exit(1);
  }
  return f;
}

// One build in this process: three (or RUNS) decodes of the utterance.
int run_build(const char* file, trvd_testkit::Resources& res, const std::vector<acblob::Frame>& frames,
              const std::vector<std::string>& words, int runs) {
  HMODULE lib = LoadLibrary((std::string(VEK_ENGINE_HOME "/bin/") + file).c_str());
  if (!lib) {
    std::fprintf(stderr, "trellis_bench: cannot load %s\n", file);
    return 1;
  }
  auto init = bind<TrellisRecordFn>(lib, "TrellisInitialize");
  auto alloc = bind<TrellisRecordFn>(lib, "TrellisAlloc");
  auto start = bind<TrellisRecordFn>(lib, "TrellisStart");
  auto stop = bind<TrellisRecordFn>(lib, "TrellisStop");
  auto process = bind<TrellisProcessFrameFn>(lib, "TrellisProcessFrame");
  auto result = bind<TrellisGetResultFn>(lib, "TrellisGetResult");
  auto param = bind<TrellisSetParamFn>(lib, "TrellisSetParam");
  void* mem = std::aligned_alloc(alignof(trvd_inst), sizeof(trvd_inst));
  std::memset(mem, 0, sizeof(trvd_inst));
  auto* r = static_cast<trvd_inst*>(mem);
  // The peak from here on: what the process holds now plus what the decoder adds.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = status_kib("VmRSS");
  init(r);
  res.assign(r);
  alloc(r);
  std::vector<double> ms;
  int correct = 0, lattice_nodes = 0, lattice_arcs = 0, code = -1;
  for (int k = 0; k < runs; ++k) {
    const auto t0 = std::chrono::steady_clock::now();
    start(r);
    param(r, DEC_AC_SCALE, 100);
    param(r, DEC_LM_SCALE, 46);
    for (std::size_t i = 0; i < frames.size(); ++i) code = process(r, frames[i].data(), i + 1 == frames.size());
    std::vector<trvd_word_result> out(200);
    int32_t count = 0;
    result(r, out.data(), &count);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    correct = 0;
    for (int32_t i = 1; i + 1 < count && i <= static_cast<int32_t>(words.size()); ++i) {
      if (std::string(out[i].text, strnlen(out[i].text, 28)) == words[i - 1]) ++correct;
    }
    lattice_nodes = r->m_nLatNodeNum;
    lattice_arcs = r->m_nLatArcNum;
    stop(r);
  }
  std::sort(ms.begin(), ms.end());
  const double median = ms[ms.size() / 2];
  const long peak = status_kib("VmHWM");
  std::printf("| %s | %d | %.0f | %.3f | %.1f | %.1f | %d of %zu | %d / %d |\n", file, code, median,
              median / (frames.size() * 10.0), peak / 1024.0, (peak - before) / 1024.0, correct, words.size(),
              lattice_nodes, lattice_arcs);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const World w = make_world();
  const std::string desc = trvd_testkit::ci_model_desc(w.phones, kStates, 16, 39, 11, 0.03);
  acblob::Model model;
  std::string error;
  if (!acblob::parse_desc(desc, &model, &error)) {
    std::fprintf(stderr, "trellis_bench: model: %s\n", error.c_str());
    return 1;
  }
  std::vector<std::vector<std::string>> fwd, bwd;
  for (const auto& s : w.sentences) {
    fwd.push_back(trvd_testkit::wrap(s, false));
    bwd.push_back(trvd_testkit::wrap(s, true));
  }
  trvd_testkit::Resources res(VEK_ENGINE_HOME "/bin", acblob::write_blob(model), dict_text(w),
                              trvd_testkit::arpa_from_sentences(fwd), trvd_testkit::arpa_from_sentences(bwd));
  if (!res.ok()) {
    std::fprintf(stderr, "trellis_bench: %s\n", res.error().c_str());
    return 1;
  }
  std::vector<std::string> words;
  const std::vector<acblob::Frame> frames = utterance(w, model, &words);
  if (static_cast<int>(frames.size()) != kFrames) {
    std::fprintf(stderr, "trellis_bench: utterance not sampled\n");
    return 1;
  }
  std::printf("| build | last code | wall time (ms) | real-time factor | peak RSS (MiB) | decoder (MiB) | words right | lattice nodes / arcs |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  std::fflush(stdout);
  // What building the task left on the heap goes back to the system before the builds run.
  fwd.clear();
  bwd.clear();
  malloc_trim(0);
  int failed = 0;
  for (const char* file : {"Trellis.dll", "Trellis_sse2.dll"}) {
    const pid_t pid = fork();
    if (pid == 0) std::_Exit(run_build(file, res, frames, words, runs));
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
  }
  return failed;
}
