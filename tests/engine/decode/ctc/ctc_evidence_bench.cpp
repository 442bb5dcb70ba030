// Benchmark (docs/performance.md): the CTC evidence of long answers on designed posteriors (32
// letters a frame, every frame at 0.9 on its letter): a 60 s answer of a 150-word paper and a
// ten-minute one of a 1,500-word chapter, each with one word swapped, one dropped and one put in.
// Prints the median and the slowest of the runs and the forced alignment's memory, with the
// default bounds (the long answer's back-pointers in segments) and with every frame's kept.
// Usage: ctc_evidence_bench [runs]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/decode/ctc/ctc_evidence.h"
#include "tests/engine/decode/ctc/testutil/ctc_world.h"

namespace {

struct answer {
  int seconds = 0;
  std::vector<std::string> paper;
  w2v::letter_posteriors posteriors;
  std::size_t letters = 0;
  double states = 0.0;  // the forced alignment's: a start blank, a word's letters, the blanks
                        // between them and its gap of three
};

answer make_answer(const w2v::letter_set& s, int seconds, int words) {
  answer a;
  a.seconds = seconds;
  a.paper = ctc_test::long_paper(words);
  std::vector<std::string> said = a.paper;
  said[static_cast<std::size_t>(words / 4)] = "SHIPS";
  said.erase(said.begin() + words / 2);
  said.insert(said.begin() + 3 * words / 4, "INDEED");
  a.posteriors = ctc_test::posteriors_of(s, ctc_test::padded(ctc_test::reading(said), seconds * 50));
  for (const auto& w : a.paper) a.letters += w.size();
  a.states = static_cast<double>(1 + 2 * a.letters + 2 * a.paper.size());
  return a;
}

// Runs the evidence `runs` times; false on an error.
bool measure(const w2v::letter_set& s, const answer& a, const ctc::evidence_options& options, int runs) {
  const int frames = a.posteriors.frames;
  const bool direct = a.states * frames <= static_cast<double>(options.bounds.direct_bytes);
  const double segment = std::floor(std::sqrt(8.0 * frames));
  const double bytes = direct ? a.states * frames
                              : a.states * (segment + 1) + 8.0 * a.states * (std::floor((frames - 1) / segment) + 1);
  std::vector<double> ms;
  ctc::evidence ev;
  std::string error;
  for (int r = 0; r < runs; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = ctc::word_evidence(a.posteriors, s, a.paper, options, &ev, &error);
    const auto t1 = std::chrono::steady_clock::now();
    if (rc != 0) {
      std::fprintf(stderr, "word_evidence: %d %s\n", rc, error.c_str());
      return false;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  int matched = 0;
  for (const auto& w : ev.words) matched += w.outcome == ctc::word_outcome::matched;
  std::printf("%4d s (%6d frames), %5zu words (%5zu letters), %-22s: median %8.2f ms, slowest %8.2f ms; "
              "aligned %d, matched %d, inserted %zu; alignment memory %.1f MB\n",
              a.seconds, frames, a.paper.size(), a.letters, direct ? "every frame's pointers" : "segmented pointers",
              ms[ms.size() / 2], ms.back(), ev.aligned ? 1 : 0, matched, ev.inserted.size(), bytes / 1e6);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const w2v::letter_set s = ctc_test::english_letters();
  std::printf("%d runs each\n", runs);
  const answer sentence = make_answer(s, 60, 150);
  const answer chapter = make_answer(s, 600, 1500);
  ctc::evidence_options every_frame;
  every_frame.bounds.direct_bytes = every_frame.bounds.max_cells;
  const bool ok = measure(s, sentence, {}, runs) && measure(s, chapter, {}, runs) &&
                  measure(s, chapter, every_frame, std::max(1, runs / 2));
  return ok ? 0 : 1;
}
