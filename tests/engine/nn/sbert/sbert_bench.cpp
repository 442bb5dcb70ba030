// sbert_bench: the sentence encoder's cost (docs/performance.md): the load time and, per answer
// length, the milliseconds of one sentence's vector on one thread. With --record, the start's
// note and the load with the weights' verdict recorded there (sbert_files.h): the first of each
// checks the weights in full, the next reads the record.
//   sbert_bench [--repo ORG/NAME | --folder DIR] [--repeat N] [--record DIR]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/nn/sbert/sbert_model.h"
#include "engine/nn/sbert/sbert_model_note.h"
#include "engine/nn/w2v/model_source.h"

int main(int argc, char** argv) {
  std::string repo = "sentence-transformers/all-MiniLM-L12-v2", folder, record;
  int repeat = 20;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--repo")) repo = argv[i + 1];
    else if (!std::strcmp(argv[i], "--folder")) folder = argv[i + 1];
    else if (!std::strcmp(argv[i], "--repeat")) repeat = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--record")) record = argv[i + 1];
  }
  std::string error;
  if (folder.empty()) folder = w2v::locate_hub_snapshot(repo, "main", &error);
  if (folder.empty()) {
    std::fprintf(stderr, "sbert_bench: %s\n", error.c_str());
    return 1;
  }
  using clock = std::chrono::steady_clock;
  auto seconds = [](clock::time_point from) { return std::chrono::duration<double>(clock::now() - from).count(); };
  if (!record.empty()) {
    for (const char* which : {"first (full check)", "next (record)"}) {
      const auto n0 = clock::now();
      const std::string note = sbert::refusal_note("folder " + folder, record);
      std::printf("note, %s: %.3f s%s%s\n", which, seconds(n0), note.empty() ? "" : ": ", note.c_str());
    }
    const auto l0 = clock::now();
    if (!sbert::model::load(folder, record, &error)) std::fprintf(stderr, "sbert_bench: %s\n", error.c_str());
    std::printf("load with the record: %.3f s\n", seconds(l0));
  }
  const auto t0 = clock::now();
  auto m = sbert::model::load(folder, &error);
  const double load_s = std::chrono::duration<double>(clock::now() - t0).count();
  if (!m) {
    std::fprintf(stderr, "sbert_bench: %s\n", error.c_str());
    return 1;
  }
  std::printf("model %s: load %.3f s, %d wide, %d layers\n", folder.c_str(), load_s, m->config().hidden,
              m->config().layers);
  const char* base = "last weekend i visited my grandparents and helped them in their garden ";
  for (int words : {5, 12, 25, 50, 100}) {
    std::string text;
    for (int w = 0; w < words; ++w) {
      const char* p = base;
      for (int k = 0; k < w % 12; ++k) p = std::strchr(p, ' ') + 1;
      text += std::string(p, std::strchr(p, ' ') - p) + " ";
    }
    std::vector<float> v;
    m->embed(text, &v, &error);  // warm
    const auto s = clock::now();
    for (int r = 0; r < repeat; ++r) m->embed(text, &v, &error);
    const double ms = std::chrono::duration<double, std::milli>(clock::now() - s).count() / repeat;
    std::printf("%3d words (%3zu ids): %.2f ms a vector\n", words,
                m->tokenizer().encode(text, static_cast<std::size_t>(m->config().max_tokens)).size(), ms);
  }
  return 0;
}
