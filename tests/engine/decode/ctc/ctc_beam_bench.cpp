// ctc_beam_bench: what the free answer's beam search costs (docs/performance.md): the letter tree
// of a dictionary of the staged one's size (126,000 made-up words of 2-12 letters with the
// reading's words among them) and the search of designed posteriors of a reading of 10 s and of
// 60 s (every letter two frames and a blank at 0.9, the rest shared) at beams 8, 16 and 32, with a
// unigram model over the words, words ending only on a delimiter and also without one (the
// join). Each figure the best of three runs.
//   ctc_beam_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "engine/decode/ctc/ctc_beam.h"
#include "tests/engine/decode/ctc/testutil/ctc_world.h"

namespace {

class flat_lm : public ctc::beam_lm {
 public:
  double log10_prob(int, int, int) const override { return -4.0; }
};

template <class F>
double best_of_three(F f) {
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

}  // namespace

int main() {
  const w2v::letter_set letters = ctc_test::english_letters();
  std::vector<std::string> words;
  unsigned x = 7u;
  for (int i = 0; i < 126000; ++i) {
    x = x * 1103515245u + 12345u;
    const int n = 2 + static_cast<int>((x >> 16) % 11);
    std::string w;
    for (int k = 0; k < n; ++k) {
      x = x * 1103515245u + 12345u;
      w += static_cast<char>('a' + (x >> 16) % 26);
    }
    words.push_back(w);
  }
  for (const std::string& w : ctc_test::long_paper(31)) {
    std::string lower = w;
    for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
    words.push_back(lower);
  }
  const double tree_ms = best_of_three([&] { ctc::beam_vocabulary v(words, letters); });
  const ctc::beam_vocabulary vocab(words, letters);
  std::printf("letter tree of %d words (%d spelt): %.1f ms\n", vocab.size(), vocab.spelt(), tree_ms);
  const flat_lm lm;
  for (int seconds : {10, 60}) {
    // About 2.5 words a second.
    const std::vector<std::string> said = ctc_test::long_paper(seconds * 5 / 2);
    std::string script = ctc_test::reading(said, 10);
    script.resize(std::min<std::size_t>(script.size(), static_cast<std::size_t>(seconds) * 50), '_');
    const w2v::letter_posteriors post = ctc_test::posteriors_of(letters, script);
    for (int beam : {8, 16, 32})
      for (bool joins : {false, true}) {
        ctc::beam_options o;
        o.beam = beam;
        if (!joins) o.join_cost = std::numeric_limits<double>::infinity();
        ctc::beam_result r;
        std::string error;
        const double ms = best_of_three([&] { ctc::beam_search(post, letters, vocab, &lm, o, &r, &error); });
        std::printf("%2d s of audio (%d frames), beam %2d, %s: %.1f ms (%.2f %% of the audio), %zu words\n", seconds, post.frames,
                    beam, joins ? "words end without a delimiter too" : "words end on a delimiter only", ms, ms / (10.0 * seconds),
                    r.nbest.empty() ? std::size_t{0} : r.nbest[0].words.size());
      }
  }
  return 0;
}
