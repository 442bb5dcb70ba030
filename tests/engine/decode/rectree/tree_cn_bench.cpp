// Benchmark: the Chinese tree maker on a 400-syllable paper (20 sentences of 10 two-syllable words,
// the syllables of the test pinyin list in turn), every syllable read where the paper has it, a
// silence before every word and a filler before every fifth: create_rec_paper (word alignment,
// quiet-syllable check, the paper written, filler analysis) on a fresh recognition paper, and
// create_rec_tree (one alignment per sentence) on a fresh recognition tree. Prints median, minimum
// and maximum over the runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/decode/rectree/testutil/cn_world.h"

namespace {

constexpr int k_sentences = 20, k_words = 10;
const char* const k_syllables[] = {"ni", "hao", "wo", "men", "shi", "zhong", "guo", "ren", "ma", "ba"};
const std::string k_chars[] = {cn_test::NI, cn_test::HAO, cn_test::WO, cn_test::MEN, cn_test::SHI,
                               cn_test::ZHONG, cn_test::GUO, cn_test::REN, cn_test::NI, cn_test::HAO};

std::vector<cn_test::sentence_def> paper() {
  std::vector<cn_test::sentence_def> out;
  int k = 0;
  for (int s = 0; s < k_sentences; ++s) {
    cn_test::sentence_def sentence;
    for (int w = 0; w < k_words; ++w) {
      cn_test::word_def word;
      for (int y = 0; y < 2; ++y, ++k) word.push_back({k_chars[k % 10], std::string(k_syllables[k % 10]) + "3"});
      sentence.push_back(word);
    }
    out.push_back(sentence);
  }
  return out;
}

void report(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("%-32s median %8.3f ms  min %8.3f  max %8.3f  (%zu runs)\n", what, ms[ms.size() / 2], ms.front(),
              ms.back(), ms.size());
}

double time_ms(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  cn_test::cn_world w(paper());
  int k = 0;
  for (int s = 0; s < k_sentences; ++s)
    for (int word = 0; word < k_words; ++word) {
      w.sil(5);
      if (word % 5 == 0) w.fil(8);
      for (int y = 0; y < 2; ++y, ++k) w.say(k_syllables[k % 10], k);
    }
  w.sil(20);
  w.loudness(300);
  if (w.ready() != 0) {
    std::fprintf(stderr, "tree_cn_bench: the maker is not ready\n");
    return 1;
  }
  std::printf("tree_cn_bench: %d syllables, %zu units\n", w.syllables, w.units.size());
  std::vector<double> paper_ms, tree_ms;
  int rc = 0;
  for (int r = 0; r < runs; ++r) {
    w.rec.clear_paper();
    paper_ms.push_back(time_ms([&] { rc |= w.maker.create_rec_paper(); }));
    w.tree.clear_paper();
    tree_ms.push_back(time_ms([&] { rc |= w.maker.create_rec_tree(); }));
  }
  if (rc != 0) {
    std::fprintf(stderr, "tree_cn_bench: a build failed (%d)\n", rc);
    return 1;
  }
  const int read = w.rec.count_descendants(w.rec.get_root(), "syll", 1);
  std::printf("tree_cn_bench: %d speech syllables written\n", read);
  report("create_rec_paper (400 syll)", paper_ms);
  report("create_rec_tree (400 syll)", tree_ms);
  return 0;
}
