/*
 * Compares word order, not just word presence, between the heard answer and the standard answers,
 * and keeps the best answer's score. The four longest-common-subsequence calculators share
 * lcs_table and differ in the gain they give a matching pair and in the divisor. The meteor score
 * pairs words by their longest common runs and penalises scattered matches, while the title
 * calculators align word lists with string_dp. The confusion network classes keep looked-up
 * weights in cache_, so reset() has to run before another input record is scored.
 */
#include "engine/features/freetxt/calc_sequence.h"

#include <algorithm>
#include <cmath>

#include "engine/text/paper/string_dp.h"

namespace eftr {

namespace {

// L[i+1][j+1] = max(L[i][j] + gain(i, j), L[i+1][j], L[i][j+1]) over an rows x cols table.
template <class Gain>
double lcs_table(std::size_t rows, std::size_t cols, Gain gain) {
  // Two rows are enough because a cell needs only the row above and its left neighbour. With a
  // gain of 1 per equal pair, "a b c" against "a x c" gives 2.
  std::vector<double> prev(cols + 1, 0.0), cur(cols + 1, 0.0);
  for (std::size_t i = 0; i < rows; ++i) {
    cur[0] = 0.0;
    for (std::size_t j = 0; j < cols; ++j) cur[j + 1] = std::max({prev[j] + gain(i, j), cur[j], prev[j + 1]});
    std::swap(prev, cur);
  }
  // After the last swap the finished row is in prev; with no rows it is still all zeros.
  return prev[cols];
}

// An index past the end gives 0, which the callers treat as an answer to skip.
float norm_of(const std::vector<float>& norms, std::size_t k) { return k < norms.size() ? norms[k] : 0.0f; }

}  // namespace

// ---- lcs --------------------------------------------------------------------------------------

int freetxt_onebest_lcs::lcs_length(const word_list& ref, const std::vector<onebest_rec>& hyp) {
  // Uses filter_ without a test; best_ratio calls need_filter before it gets here.
  return static_cast<int>(lcs_table(ref.size(), hyp.size(), [&](std::size_t i, std::size_t j) {
    return filter_->match(ref[i], hyp[j].content) ? 1.0 : 0.0;
  }));
}

float freetxt_onebest_lcs::best_ratio(bool by_hypothesis) {
  if (!input_ || !need_filter("lcs")) return 0.0f;
  const std::vector<onebest_rec> hyp = heard_words(rec_threshold_);
  float best = 0.0f;
  for (const word_list& answer : input_->answers) {
    const word_list ref = kept_words(answer);
    // With 4 kept answer words, 5 heard words and a common subsequence of 3, the ratio is 3 / 4,
    // or 3 / 5 by hypothesis. An empty side would divide by zero, so that answer is skipped.
    const std::size_t divisor = by_hypothesis ? hyp.size() : ref.size();
    if (divisor == 0) continue;
    best = std::max(best, static_cast<float>(lcs_length(ref, hyp)) / static_cast<float>(divisor));
  }
  return best;
}

float freetxt_onebest_lcs::compute() { return best_ratio(false); }
float freetxt_onebest_lcs_norm::compute() { return best_ratio(true); }

float freetxt_onebest_tf_idf_lcs::tf_idf_lcs_length(const word_list& ref, const std::vector<onebest_rec>& hyp,
                                                    const std::map<std::string, float>& tfidf) {
  return static_cast<float>(lcs_table(ref.size(), hyp.size(), [&](std::size_t i, std::size_t j) {
    if (!filter_->match(ref[i], hyp[j].content)) return 0.0;
    // The weight is looked up under the answer's word, not the heard one, because the two can
    // match without being equal and the map belongs to the answer. A word missing from the map
    // adds nothing.
    const auto it = tfidf.find(ref[i]);
    return it == tfidf.end() ? 0.0 : static_cast<double>(it->second);
  }));
}

float freetxt_onebest_tf_idf_lcs::compute() {
  if (!input_ || !need_filter("tf_idf_lcs")) return 0.0f;
  // Answers, maps and norms are read by the same index. More maps or norms than answers do no
  // harm, fewer would be read past the end.
  if (input_->answer_tfidf.size() < input_->answers.size() || input_->tfidf_norms.size() < input_->answers.size())
    return no_value("tf_idf_lcs", "fewer tf-idf maps or norms than answers");
  const std::vector<onebest_rec> hyp = heard_words(fixed_threshold_);
  float best = 0.0f;
  for (std::size_t k = 0; k < input_->answers.size(); ++k) {
    const float norm = norm_of(input_->tfidf_norms, k);
    if (norm == 0.0f) continue;
    best = std::max(best, tf_idf_lcs_length(kept_words(input_->answers[k]), hyp, input_->answer_tfidf[k]) / norm);
  }
  // std::clamp is undefined when its upper limit is below the lower one, so the upper limit is
  // raised to at least min_.
  return std::clamp(best, min_, std::max(min_, max_));
}

// ---- over the confusion network ---------------------------------------------------------------

void freetxt_cn_weight_lcs::reset() {
  // The keys name a word and a cell position but not the record, so weights left over from one
  // input would be returned for the next.
  cache_.clear();
  freetxt_calculator_base::reset();
}

float freetxt_cn_weight_lcs::cell_weight(const std::string& word, std::size_t j) {
  // The key "%s_%d" of the word and the cell, kept whole however long the word is.
  const std::string key = word + "_" + std::to_string(j);
  const auto it = cache_.find(key);
  if (it != cache_.end()) return it->second;
  float w = 0.0f;
  if (input_ && j < input_->cn_cells.size())
    for (const cn_candidate& c : input_->cn_cells[j])
      if (filter_->match(word, c.word)) {
        w = c.weight;
        break;
      }
  // A miss is stored as 0 too, so a word that is not in the cell is searched for only once, also
  // when several answers share it.
  cache_.emplace(key, w);
  return w;
}

// cells gives only the number of columns; the weights come from input_->cn_cells, so this must be
// called with that same list.
float freetxt_cn_weight_lcs::cn_lcs_length(const word_list& ref, const std::vector<cn_cell_list>& cells) {
  return static_cast<float>(
      lcs_table(ref.size(), cells.size(), [&](std::size_t i, std::size_t j) { return cell_weight(ref[i], j); }));
}

float freetxt_cn_weight_lcs::compute() {
  if (!input_ || !need_filter("cn_weight_lcs")) return 0.0f;
  float best = 0.0f;
  for (const word_list& answer : input_->answers) {
    const word_list ref = kept_words(answer);
    if (ref.empty()) continue;
    // Each matched word adds its cell weight and not 1: weights 0.9 and 0.8 against 4 kept words
    // give 1.7 / 4 = 0.425.
    best = std::max(best, cn_lcs_length(ref, input_->cn_cells) / static_cast<float>(ref.size()));
  }
  return best;
}

float freetxt_cn_weight_tf_idf_lcs::cn_tf_idf_lcs_length(const word_list& ref, const std::vector<cn_cell_list>& cells,
                                                         const std::map<std::string, float>& tfidf) {
  return static_cast<float>(lcs_table(ref.size(), cells.size(), [&](std::size_t i, std::size_t j) {
    const auto it = tfidf.find(ref[i]);
    const double t = it == tfidf.end() ? 0.0 : static_cast<double>(it->second);
    // A word has to be both important in the answer and strong in the network to add much; either
    // factor at 0 removes it.
    return t * cell_weight(ref[i], j);
  }));
}

float freetxt_cn_weight_tf_idf_lcs::compute() {
  if (!input_ || !need_filter("cn_weight_tf_idf_lcs")) return 0.0f;
  if (input_->answer_tfidf.size() < input_->answers.size() || input_->tfidf_norms.size() < input_->answers.size())
    return no_value("cn_weight_tf_idf_lcs", "fewer tf-idf maps or norms than answers");
  float best = 0.0f;
  for (std::size_t k = 0; k < input_->answers.size(); ++k) {
    const float norm = norm_of(input_->tfidf_norms, k);
    if (norm == 0.0f) continue;
    best = std::max(best,
                    cn_tf_idf_lcs_length(kept_words(input_->answers[k]), input_->cn_cells, input_->answer_tfidf[k]) /
                        norm);
  }
  return std::clamp(best, min_, std::max(min_, max_));
}

// ---- meteor -----------------------------------------------------------------------------------

bool freetxt_onebest_meteor::meteor_score(const word_list& ref, const std::vector<onebest_rec>& hyp, float* score) {
  const std::size_t m = ref.size(), n = hyp.size();
  // An empty side is a valid score of 0 and, unlike a comparison without matches, returns true. It
  // also keeps both divisors below from being 0.
  if (m == 0 || n == 0) {
    *score = 0.0f;
    return true;
  }
  std::vector<std::vector<char>> eq(m, std::vector<char>(n, 0));
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t j = 0; j < n; ++j) eq[i][j] = filter_->match(ref[i], hyp[j].content) ? 1 : 0;
  // The mark table: every cell of a run carries the longest run through it.
  std::vector<std::vector<int>> mark(m, std::vector<int>(n, 0));
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      int r = 0;
      // Runs go down the diagonal, that is, through words that follow each other in both lists.
      while (i + static_cast<std::size_t>(r) < m && j + static_cast<std::size_t>(r) < n &&
             eq[i + static_cast<std::size_t>(r)][j + static_cast<std::size_t>(r)])
        ++r;
      for (int k = 0; k < r; ++k) {
        int& cell = mark[i + static_cast<std::size_t>(k)][j + static_cast<std::size_t>(k)];
        // Later starts inside a run see only its tail, so the maximum keeps the full length. For
        // "a b c" against "c a b", a and b are marked 2 and c is marked 1.
        cell = std::max(cell, r);
      }
    }
  auto largest_below = [&](int limit) {
    int top = 0;
    for (const auto& row : mark)
      for (int v : row)
        if (v < limit) top = std::max(top, v);
    return top;
  };
  std::vector<long> paired(m, -1);
  std::vector<char> used(n, 0);
  // Longer runs are paired first, so a word that occurs several times goes to the place where its
  // neighbours match too. d falls strictly from round to round and the loop ends at 0.
  for (int d = largest_below(500); d > 0; d = largest_below(d))
    for (std::size_t i = 0; i < m; ++i)
      for (std::size_t j = 0; j < n; ++j)
        if (mark[i][j] == d && paired[i] < 0 && !used[j]) {
          paired[i] = static_cast<long>(j);
          used[j] = 1;
        }
  int matches = 0, chunks = 0;
  // -2 makes the first pair open a chunk even in column 0, where -1 would look like a
  // continuation.
  long previous = -2;
  for (std::size_t i = 0; i < m; ++i) {
    if (paired[i] < 0) continue;
    ++matches;
    if (paired[i] != previous + 1) ++chunks;
    previous = paired[i];
  }
  // p and r would both be 0 here and the mean below 0 / 0.
  if (matches == 0) return false;
  const double p = static_cast<double>(matches) / static_cast<double>(n);
  const double r = static_cast<double>(matches) / static_cast<double>(m);
  // A weighted harmonic mean: a larger meteor_alpha_ shifts the weight towards precision p in the
  // denominator, which makes recall r count more in the result.
  const double fmean = r * p / (r * (1.0 - meteor_alpha_) + p * meteor_alpha_);
  // With fewer than 3 words on both sides a fixed third is used, because one matched word is one
  // chunk and would get the full penalty of 1 / 1. Otherwise 3 matches in 2 chunks give 0.67.
  const double fragments = m < 3 && n < 3 ? 1.0 / 3.0 : static_cast<double>(chunks) / matches;
  const double penalty = meteor_gamma_ * std::pow(fragments, static_cast<double>(meteor_beta_));
  *score = static_cast<float>((1.0 - penalty) * fmean);
  return true;
}

float freetxt_onebest_meteor::compute() {
  if (!input_ || !need_filter("meteor")) return 0.0f;
  const std::vector<onebest_rec> hyp = heard_words(rec_threshold_);
  float best = 0.0f;
  for (const word_list& answer : input_->answers) {
    float s = 0.0f;
    if (meteor_score(kept_words(answer), hyp, &s)) best = std::max(best, s);
  }
  return best;
}

// ---- title words ------------------------------------------------------------------------------

float freetxt_onebest_title_word_hit::title_pair_rate(const word_list& title, const word_list& words) {
  dp::string_dp dp(-1.0f, -1.0f, -1.2f, 0.1f, 0.1f, 0.1f);
  dp::align_input in;
  in.first = title;
  in.second = words;
  in.mode = 0;
  // A failed alignment and one without entries both give 0, the latter because the entry count is
  // the divisor.
  if (dp.align(in) != 0 || dp.entries.empty()) return 0.0f;
  const auto pairs = std::count_if(dp.entries.begin(), dp.entries.end(),
                                   [](const dp::align_entry& e) { return e.kind == dp::op_match; });
  // The divisor is the length of the whole alignment, so words without a partner lower the rate: 3
  // matches among 5 entries give 0.6.
  return static_cast<float>(pairs) / static_cast<float>(dp.entries.size());
}

float freetxt_onebest_title_word_hit::compute() {
  if (!input_) return 0.0f;
  word_list words;
  for (const onebest_rec& w : input_->onebest_words)
    if (w.content != "<s>" && w.content != "</s>") words.push_back(w.content);
  return title_pair_rate(input_->title_words, words);
}

float freetxt_title_answer_hit::compute() {
  if (!input_) return 0.0f;
  float best = 0.0f;
  // Both sides come from the paper, so this value describes how far the answers repeat the title
  // and does not depend on what was heard.
  for (const word_list& answer : input_->answers) best = std::max(best, title_pair_rate(input_->title_words, answer));
  return best;
}

}  // namespace eftr
