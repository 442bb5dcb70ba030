// lmsample: sentences drawn from a trigram language model of sphinxbase (pocketsphinx-en-us's
// general model), for the training texts of tools/acmodel/synthcorpus.py.
//
//   lmsample --lm FILE --dict FILE --count N --seed S [--vocab N] [--min 6] [--max 20]
//
// The words are those of the pronunciation dictionary (alternates "(2)" folded, letters and
// apostrophes only) that the model knows, the --vocab most probable by their unigram; at every
// position the next word is drawn from the model's trigram probabilities (its back-offs included)
// over those words and the sentence end, each score asked of the model itself. A sentence ends at
// the sentence end; one with fewer than --min or more than --max words is dropped. Prints one
// sentence a line. The same arguments give the same lines (a seeded generator of our own).
#include <sphinxbase/cmd_ln.h>
#include <sphinxbase/err.h>
#include <sphinxbase/logmath.h>
#include <sphinxbase/ngram_model.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <list>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// splitmix64: the same numbers on every platform.
struct random_source {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
};

bool plain_word(const std::string& w) {
  if (w.empty()) return false;
  for (unsigned char c : w)
    if (!std::islower(c) && c != '\'') return false;
  return std::islower(static_cast<unsigned char>(w[0])) != 0;
}

// The candidates' scores after a history (the last two words), the most recently used ones kept:
// a sentence's first words follow a few histories over and over, and asking the model for every
// candidate is nearly all of the run's time. The scores are the model's own, so the drawn
// sentences are the same with or without the cache.
class score_cache {
 public:
  explicit score_cache(std::size_t capacity) : capacity_(capacity) {}
  template <typename Fill>
  const std::vector<int32>& Get(int32 h1, int32 h2, Fill fill) {
    const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(h1)) << 32) |
                              static_cast<std::uint32_t>(h2);
    auto found = index_.find(key);
    if (found != index_.end()) {
      order_.splice(order_.begin(), order_, found->second);
      return found->second->second;
    }
    if (index_.size() >= capacity_) {
      // The least recently used entry gives its buffer to the new one.
      order_.splice(order_.begin(), order_, std::prev(order_.end()));
      index_.erase(order_.front().first);
      order_.front().first = key;
    } else {
      order_.emplace_front(key, std::vector<int32>());
    }
    index_[key] = order_.begin();
    fill(order_.front().second);
    return order_.front().second;
  }

 private:
  std::size_t capacity_;
  std::list<std::pair<std::uint64_t, std::vector<int32>>> order_;
  std::unordered_map<std::uint64_t, std::list<std::pair<std::uint64_t, std::vector<int32>>>::iterator> index_;
};

int usage() {
  std::fprintf(stderr, "usage: lmsample --lm FILE --dict FILE --count N --seed S [--vocab N] [--min N] [--max N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string lm_path, dict_path;
  long count = 0, vocab = 6000, min_words = 6, max_words = 20;
  std::uint64_t seed = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i], v = argv[i + 1];
    if (k == "--lm") lm_path = v;
    else if (k == "--dict") dict_path = v;
    else if (k == "--count") count = std::atol(v.c_str());
    else if (k == "--seed") seed = std::strtoull(v.c_str(), nullptr, 10);
    else if (k == "--vocab") vocab = std::atol(v.c_str());
    else if (k == "--min") min_words = std::atol(v.c_str());
    else if (k == "--max") max_words = std::atol(v.c_str());
    else return usage();
  }
  if (lm_path.empty() || dict_path.empty() || count <= 0 || vocab <= 0 || min_words < 1 || max_words < min_words)
    return usage();

  err_set_logfp(nullptr);
  logmath_t* lmath = logmath_init(1.0001, 0, 0);
  ngram_model_t* lm = ngram_model_read(nullptr, lm_path.c_str(), NGRAM_AUTO, lmath);
  if (!lm) {
    std::fprintf(stderr, "lmsample: cannot read %s\n", lm_path.c_str());
    return 1;
  }
  std::ifstream dict(dict_path);
  if (!dict) {
    std::fprintf(stderr, "lmsample: cannot read %s\n", dict_path.c_str());
    return 1;
  }
  std::set<std::string> words;
  for (std::string line; std::getline(dict, line);) {
    std::string w = line.substr(0, line.find_first_of(" \t"));
    const auto paren = w.find('(');
    if (paren != std::string::npos) w.erase(paren);
    if (plain_word(w)) words.insert(w);
  }
  const int32 unknown = ngram_unknown_wid(lm);
  const int32 start = ngram_wid(lm, "<s>"), end = ngram_wid(lm, "</s>");
  std::vector<std::pair<int32, int32>> ranked;  // (unigram score, word id)
  for (const auto& w : words) {
    const int32 id = ngram_wid(lm, w.c_str());
    if (id == unknown || id == start || id == end) continue;
    int32 used = 0;
    ranked.emplace_back(ngram_ng_score(lm, id, nullptr, 0, &used), id);
  }
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  if (static_cast<long>(ranked.size()) > vocab) ranked.resize(static_cast<std::size_t>(vocab));
  std::vector<int32> cand;
  for (const auto& r : ranked) cand.push_back(r.second);
  std::sort(cand.begin(), cand.end());
  cand.push_back(end);
  if (cand.size() < 2) {
    std::fprintf(stderr, "lmsample: no word of the dictionary is in the model\n");
    return 1;
  }

  const double ln_base = std::log(1.0001);
  random_source rng{seed * 0x2545F4914F6CDD1Dull + 1};
  std::vector<double> p(cand.size());
  score_cache history_scores(8192);
  long written = 0;
  for (long tries = 0; written < count && tries < count * 50; ++tries) {
    std::vector<int32> sentence;
    int32 h1 = start, h2 = NGRAM_INVALID_WID;
    while (static_cast<long>(sentence.size()) <= max_words) {
      const std::vector<int32>& scores = history_scores.Get(h1, h2, [&](std::vector<int32>& out) {
        out.resize(cand.size());
        for (std::size_t j = 0; j < cand.size(); ++j) {
          int32 used = 0;
          out[j] = ngram_tg_score(lm, cand[j], h1, h2, &used);
        }
      });
      const int32 best = *std::max_element(scores.begin(), scores.end());
      double total = 0;
      for (std::size_t j = 0; j < cand.size(); ++j) total += p[j] = std::exp((scores[j] - best) * ln_base);
      double u = rng.uniform() * total;
      std::size_t pick = 0;
      while (pick + 1 < cand.size() && (u -= p[pick]) > 0) ++pick;
      if (cand[pick] == end) break;
      sentence.push_back(cand[pick]);
      h2 = h1;
      h1 = cand[pick];
    }
    const long n = static_cast<long>(sentence.size());
    if (n < min_words || n > max_words) continue;
    std::string line;
    for (int32 id : sentence) line += (line.empty() ? "" : " ") + std::string(ngram_word(lm, id));
    std::printf("%s\n", line.c_str());
    ++written;
  }
  ngram_model_free(lm);
  logmath_free(lmath);
  return written == count ? 0 : 1;
}
