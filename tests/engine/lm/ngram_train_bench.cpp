// Benchmark of the per-paper training entry as the paper parser uses it: a paper's forward model
// (order 2) and backward model (order 3 on the reversed sentences) trained and copied out in
// process. Prints the median and the range of `runs` rounds for a 200-sentence paper and a
// 2,000-sentence text, and the peak resident size. Run it pinned to one core:
//   taskset -c 7 build/tests/ngram_train_bench [runs]
// The sentences are drawn deterministically from the words of base-files' GPL-3 text, 12 words
// each, the frequent words more often (a Zipf-like rank distribution).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/lm/ngram_train.h"

namespace {

std::vector<std::string> wordsByFrequency() {
  std::ifstream in("/usr/share/common-licenses/GPL-3");
  std::map<std::string, int> counts;
  for (std::string w; in >> w;) ++counts[w];
  std::vector<std::pair<int, std::string>> ranked;
  for (const auto& [w, c] : counts) ranked.push_back({-c, w});
  std::sort(ranked.begin(), ranked.end());
  std::vector<std::string> out;
  for (const auto& r : ranked) out.push_back(r.second);
  return out;
}

// Sentences of 12 words; each word's rank is drawn as floor(n^u) - 1 with u uniform in [0, 1).
std::string text(unsigned sentences, const std::vector<std::string>& words, std::string* reversed) {
  std::uint64_t state = 12345;
  auto uniform = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  std::string out;
  reversed->clear();
  for (unsigned s = 0; s < sentences; ++s) {
    std::vector<std::string> line;
    for (int i = 0; i < 12; ++i) {
      const double r = std::pow(static_cast<double>(words.size()), uniform()) - 1.0;
      line.push_back(words[std::min(words.size() - 1, static_cast<std::size_t>(r))]);
    }
    for (std::size_t i = 0; i < line.size(); ++i) out += (i ? " " : "") + line[i];
    for (std::size_t i = line.size(); i-- > 0;) *reversed += line[i] + (i ? " " : "");
    out += "\n";
    *reversed += "\n";
  }
  return out;
}

bool trainAndCopy(const std::string& text, int order, std::size_t* bytes) {
  ngram_holder holder;
  std::int64_t length = 0;
  if (ngramkit::ngramTrain(&holder, text.c_str(), order, &length) != 0) return false;
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  std::int64_t capacity = length + 1;
  if (ngramkit::ngramCopyOut(&holder, &capacity, buffer.data()) != 0) return false;
  *bytes += static_cast<std::size_t>(length);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
  const std::vector<std::string> words = wordsByFrequency();
  if (words.empty()) {
    std::fprintf(stderr, "no GPL-3 text\n");
    return 1;
  }
  std::fclose(stderr);  // the Good-Turing warnings of every round
  for (unsigned sentences : {200u, 2000u}) {
    std::string reversed;
    const std::string forward = text(sentences, words, &reversed);
    std::vector<double> ms;
    std::size_t bytes = 0;
    for (int r = 0; r < runs; ++r) {
      bytes = 0;
      const auto start = std::chrono::steady_clock::now();
      if (!trainAndCopy(forward, 2, &bytes) || !trainAndCopy(reversed, 3, &bytes)) return 1;
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%u sentences (%zu words): both models %.2f ms median (%.2f-%.2f over %d runs), %zu bytes of text\n",
                sentences, static_cast<std::size_t>(sentences) * 12, ms[ms.size() / 2], ms.front(), ms.back(), runs,
                bytes);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident size %ld KiB\n", usage.ru_maxrss);
  return 0;
}
