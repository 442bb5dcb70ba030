// Building a paper information tree in reading order: one paper node, sentences of 12 words with
// a sil word after every sixth, and 2 syllables per word, as the text processor builds a chapter.
// Prints the median time of a whole build per paper size and per node, so that growth with the
// paper's size shows.
//
// Run: cmake --build build --target paper_info_bench && build/tests/paper_info_bench [runs [largest]]
// (largest: the largest paper in words, 16000 by default).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/data/datatrees/paper_info_mgr.h"

namespace {

using kind = paper_info_mgr_i::kind;

// Builds a paper of `words` words; the number of nodes made.
int build(int words) {
  paper_info_mgr tree;
  DOMElement* root = nullptr;
  if (tree.create_root("paper", &root, nullptr) != 0) std::abort();
  DOMElement* node = tree.create_child(root, -1, "node", kind::kind_paper, 1, 1);
  DOMElement* part = tree.create_child(node, -1, "part", kind::kind_paper, 1, 1);
  int made = 2;
  DOMElement* sentence = nullptr;
  for (int w = 0; w < words; ++w) {
    if (w % 12 == 0) {
      sentence = tree.create_child(part, -1, "sentence", kind::kind_paper, 1, 1);
      ++made;
    }
    const int k = w % 6 == 5 ? kind::kind_sil : kind::kind_paper;
    DOMElement* word = tree.create_child(sentence, -1, "word", k, 1, 1);
    ++made;
    if (k == kind::kind_sil) continue;
    for (int s = 0; s < 2; ++s) {
      if (!tree.create_child(word, -1, "syll", kind::kind_paper, 1, 1)) std::abort();
      ++made;
    }
  }
  return made;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int largest = argc > 2 ? std::atoi(argv[2]) : 16000;
  std::printf("| words | nodes | median build (ms) | per node (us) |\n|---|---|---|---|\n");
  for (int words : {250, 1000, 4000, 16000}) {
    if (words > largest) break;
    std::vector<double> ms;
    int nodes = 0;
    for (int r = 0; r < runs; ++r) {
      const auto t0 = std::chrono::steady_clock::now();
      nodes = build(words);
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    std::printf("| %d | %d | %.1f | %.2f |\n", words, nodes, median, 1000.0 * median / nodes);
    std::fflush(stdout);
  }
  return 0;
}
