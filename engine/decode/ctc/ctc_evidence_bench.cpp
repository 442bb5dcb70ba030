// Benchmark (docs/performance.md): the CTC evidence of long answers on designed posteriors (32
// letters a frame, every frame at 0.9 on its letter): a 60 s answer of a 150-word paper and a
// ten-minute one of a 1,500-word chapter, each with one word swapped, one dropped and one put in.
// Prints the median and the slowest of the runs, and the forced alignment's back-pointer bytes.
// Usage: ctc_evidence_bench [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/decode/ctc/ctc_evidence.h"
#include "engine/decode/ctc/testutil/ctc_world.h"

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const w2v::letter_set s = ctc_test::english_letters();
  struct size {
    int seconds, words;
  } sizes[] = {{60, 150}, {600, 1500}};
  std::printf("%d runs each\n", runs);
  for (const size& z : sizes) {
    const std::vector<std::string> paper = ctc_test::long_paper(z.words);
    std::vector<std::string> said = paper;
    said[static_cast<std::size_t>(z.words / 4)] = "SHIPS";
    said.erase(said.begin() + z.words / 2);
    said.insert(said.begin() + 3 * z.words / 4, "INDEED");
    const auto p = ctc_test::posteriors_of(s, ctc_test::padded(ctc_test::reading(said), z.seconds * 50));
    std::size_t letters = 0;
    for (const auto& w : paper) letters += w.size();
    std::vector<double> ms;
    ctc::evidence ev;
    std::string error;
    for (int r = 0; r < runs; ++r) {
      const auto t0 = std::chrono::steady_clock::now();
      const int rc = ctc::word_evidence(p, s, paper, {}, &ev, &error);
      const auto t1 = std::chrono::steady_clock::now();
      if (rc != 0) {
        std::fprintf(stderr, "word_evidence: %d %s\n", rc, error.c_str());
        return 1;
      }
      ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    int matched = 0;
    for (const auto& w : ev.words) matched += w.outcome == ctc::word_outcome::matched;
    // States: one start blank, per word its letters, the blanks between them and a gap of three.
    const std::size_t states = 1 + 2 * letters - paper.size() + 3 * paper.size();
    std::printf("%4d s (%6d frames), %5d words (%5zu letters): median %8.2f ms, slowest %8.2f ms; "
                "aligned %d, matched %d, inserted %zu; back-pointers %.1f MB\n",
                z.seconds, p.frames, z.words, letters, ms[ms.size() / 2], ms.back(), ev.aligned ? 1 : 0, matched,
                ev.inserted.size(), static_cast<double>(states) * p.frames / 1e6);
  }
  return 0;
}
