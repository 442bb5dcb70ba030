// refalign: forced alignment of one utterance with a converted acoustic model.
//   refalign --model FILE (--dict FILE --text "words ..." | --prons FILE)
//            (--wav FILE | --features FILE | --cepstra FILE) [--states FILE] [--feat-out FILE]
//            [--mllr global|tree]
// --wav computes the engine's features of a 16 kHz recording; --features reads raw float32 frames
// of 39 values (acfeat's output); --cepstra reads the source front end's cepstra. --prons gives
// the transcription as the phones spoken instead of dictionary words: a line per word, "word
// phone ...". --states writes the best path, a line per frame: "<state id> <phone> <place of the
// state in its HMM>"; --feat-out the frames aligned (raw float32, 39 values a frame).
// Prints "load <ms>" (read, map and derive), "rss <KiB before> <KiB after>" (resident memory
// around the load), then "word <name> <start s> <end s>" and
// "phone <name> <start s> <end s> <gop> <gop_ci>" lines (10 ms frames), and "score <log likelihood>".
// --mllr adapts the model's means to the utterance before the lines are printed: the utterance is
// aligned, the adaptation engine estimates MLLR transforms (one for the whole set, or one per
// regression class) from the aligned speech's own HMMs and frames (occupation threshold 100), and
// the utterance is aligned again with the adapted copy; "mllr <mode> <transforms> <log likelihood
// per frame before> <after>" is printed first and the lines are the second alignment's.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/decode/adapt/adaptation.h"
#include "tools/acmodel/refalign/aligner.h"
#include "tools/acmodel/refalign/features.h"
#include "tools/acmodel/refalign/mllr.h"

namespace {

// Resident memory of this process (VmRSS), KiB; 0 when unknown.
long resident_kib() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kib = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmRSS: %ld", &kib) == 1) break;
  std::fclose(f);
  return kib;
}

}  // namespace

int main(int argc, char** argv) {
  std::string model_path, dict_path, features, cepstra, wav, text, prons_path, states_path, feat_out, mllr;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i], v = argv[i + 1];
    if (k == "--model") model_path = v;
    else if (k == "--dict") dict_path = v;
    else if (k == "--features") features = v;
    else if (k == "--cepstra") cepstra = v;
    else if (k == "--wav") wav = v;
    else if (k == "--text") text = v;
    else if (k == "--prons") prons_path = v;
    else if (k == "--states") states_path = v;
    else if (k == "--feat-out") feat_out = v;
    else if (k == "--mllr") mllr = v;
    else {
      std::fprintf(stderr, "refalign: unknown option %s\n", k.c_str());
      return 2;
    }
  }
  const int inputs = !features.empty() + !cepstra.empty() + !wav.empty();
  const bool by_dict = !dict_path.empty() && !text.empty();
  if (model_path.empty() || by_dict == !prons_path.empty() || inputs != 1 ||
      !(mllr.empty() || mllr == "global" || mllr == "tree")) {
    std::fprintf(stderr,
                 "usage: refalign --model FILE (--dict FILE --text WORDS | --prons FILE) "
                 "(--wav FILE | --features FILE | --cepstra FILE) [--states FILE] [--feat-out FILE] "
                 "[--mllr global|tree]\n");
    return 2;
  }
  std::string error;
  refalign::Frames frames;
  std::vector<std::int16_t> samples;
  const bool read = !wav.empty()        ? refalign::read_wav16k(wav, &samples, &error) &&
                                               refalign::engine_features(samples, &frames, &error)
                    : !features.empty() ? refalign::read_raw_frames(features, &frames, &error)
                                        : refalign::read_source_cepstra(cepstra, &frames, &error);
  if (!read) {
    std::fprintf(stderr, "refalign: %s\n", error.c_str());
    return 1;
  }
  if (!feat_out.empty() && !refalign::write_raw_frames(feat_out, frames, &error)) {
    std::fprintf(stderr, "refalign: %s\n", error.c_str());
    return 1;
  }
  std::vector<std::string> words;
  refalign::Dictionary dict;
  std::vector<std::vector<std::vector<std::string>>> spoken;  // one pronunciation per word of --prons
  if (by_dict) {
    std::istringstream in(text);
    for (std::string w; in >> w;) {
      for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      words.push_back(w);
    }
    if (!refalign::read_dictionary(dict_path, &dict, &error, std::set<std::string>(words.begin(), words.end()))) {
      std::fprintf(stderr, "refalign: %s\n", error.c_str());
      return 1;
    }
  } else {
    std::ifstream in(prons_path);
    if (!in) {
      std::fprintf(stderr, "refalign: cannot read %s\n", prons_path.c_str());
      return 1;
    }
    for (std::string line; std::getline(in, line);) {
      std::istringstream t(line);
      std::string w, p;
      if (!(t >> w)) continue;
      std::vector<std::string> phones;
      while (t >> p) phones.push_back(p);
      if (phones.empty()) {
        std::fprintf(stderr, "refalign: %s: \"%s\" has no phones\n", prons_path.c_str(), w.c_str());
        return 1;
      }
      words.push_back(w);
      spoken.push_back({std::move(phones)});
    }
  }
  const long rss_before = resident_kib();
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
  std::printf("load %.1f\nrss %ld %ld\n", load_ms, rss_before, resident_kib());
  refalign::Alignment a;
  refalign::Pronunciations prons;
  for (const auto& p : spoken) prons.push_back(&p);
  const bool aligned = by_dict ? refalign::align(model, dict, words, frames, &a, &error)
                               : refalign::align_pronunciations(model, prons, words, frames, &a, &error);
  if (!aligned) {
    std::fprintf(stderr, "refalign: %s\n", error.c_str());
    return 1;
  }
  adapt::adaptation adaptation;
  std::vector<float> rows;
  if (!mllr.empty()) {
    int transforms = 0;
    sres::hmm_res* adapted = refalign::adapt_to(model, a, frames, mllr == "global", &adaptation, &rows, &transforms, &error);
    const double before = a.score / static_cast<double>(frames.size());
    refalign::Alignment second;
    const bool realigned =
        adapted && (by_dict ? refalign::align(*adapted, dict, words, frames, &second, &error)
                            : refalign::align_pronunciations(*adapted, prons, words, frames, &second, &error));
    if (!realigned) {
      std::fprintf(stderr, "refalign: --mllr: %s\n", error.c_str());
      return 1;
    }
    a = std::move(second);
    std::printf("mllr %s %d %.3f %.3f\n", mllr.c_str(), transforms, before, a.score / static_cast<double>(frames.size()));
  }
  if (!states_path.empty()) {
    std::FILE* f = std::fopen(states_path.c_str(), "w");
    if (!f) {
      std::fprintf(stderr, "refalign: cannot write %s\n", states_path.c_str());
      return 1;
    }
    for (const auto& p : a.path) std::fprintf(f, "%d %s %d\n", p.state->id, p.phone.c_str(), p.position);
    if (std::fclose(f) != 0) {
      std::fprintf(stderr, "refalign: cannot write %s\n", states_path.c_str());
      return 1;
    }
  }
  for (const auto& w : a.words) std::printf("word %s %.2f %.2f\n", w.label.c_str(), w.first * 0.01, (w.last + 1) * 0.01);
  for (const auto& p : a.phones)
    std::printf("phone %s %.2f %.2f %.3f %.3f\n", p.label.c_str(), p.first * 0.01, (p.last + 1) * 0.01, p.gop,
                p.gop_ci);
  std::printf("score %.2f\n", a.score);
  return 0;
}
