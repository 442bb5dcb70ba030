// refalign: forced alignment of one utterance with a converted acoustic model.
//   refalign --model FILE --dict FILE (--features FILE | --cepstra FILE) --text "words ..."
// Prints "load <ms>" (read, map and derive), then "word <name> <start s> <end s>" and
// "phone <name> <start s> <end s> <gop>" lines (10 ms frames), and "score <log likelihood>".
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "tools/acmodel/refalign/aligner.h"
#include "tools/acmodel/refalign/features.h"

int main(int argc, char** argv) {
  std::string model_path, dict_path, features, cepstra, text;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i], v = argv[i + 1];
    if (k == "--model") model_path = v;
    else if (k == "--dict") dict_path = v;
    else if (k == "--features") features = v;
    else if (k == "--cepstra") cepstra = v;
    else if (k == "--text") text = v;
    else {
      std::fprintf(stderr, "refalign: unknown option %s\n", k.c_str());
      return 2;
    }
  }
  if (model_path.empty() || dict_path.empty() || text.empty() || features.empty() == cepstra.empty()) {
    std::fprintf(stderr,
                 "usage: refalign --model FILE --dict FILE (--features FILE | --cepstra FILE) --text WORDS\n");
    return 2;
  }
  std::string error;
  refalign::Frames frames;
  if (!(features.empty() ? refalign::read_source_cepstra(cepstra, &frames, &error)
                         : refalign::read_raw_frames(features, &frames, &error))) {
    std::fprintf(stderr, "refalign: %s\n", error.c_str());
    return 1;
  }
  refalign::Dictionary dict;
  if (!refalign::read_dictionary(dict_path, &dict, &error)) {
    std::fprintf(stderr, "refalign: %s\n", error.c_str());
    return 1;
  }
  const auto t0 = std::chrono::steady_clock::now();
  sres::hmm_res model;
  sres::sr_res_cfg cfg;
  cfg.set_file(model_path.c_str());
  cfg.set_mode(sres::res_mode_binary);
  if (model.load(&cfg) != 0) {
    std::fprintf(stderr, "refalign: cannot load %s\n", model_path.c_str());
    return 1;
  }
  const double load_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::printf("load %.1f\n", load_ms);
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    words.push_back(w);
  }
  refalign::Alignment a;
  if (!refalign::align(model, dict, words, frames, &a, &error)) {
    std::fprintf(stderr, "refalign: %s\n", error.c_str());
    return 1;
  }
  for (const auto& w : a.words) std::printf("word %s %.2f %.2f\n", w.label.c_str(), w.first * 0.01, (w.last + 1) * 0.01);
  for (const auto& p : a.phones)
    std::printf("phone %s %.2f %.2f %.3f\n", p.label.c_str(), p.first * 0.01, (p.last + 1) * 0.01, p.gop);
  std::printf("score %.2f\n", a.score);
  return 0;
}
