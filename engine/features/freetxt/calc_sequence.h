#pragma once
// The sequence calculators of the free-text features: the order of the words against each
// standard answer, by longest common subsequence (plain, tf-idf weighted, over the confusion
// network's weights), by a METEOR-style score, and the share of the title words that a
// word-string alignment pairs. Each value is the best over the answers unless stated.
//
// Hypothesis strings: the eligible one-best words heard above a threshold, in order; reference
// strings: an answer's words the filter keeps, in order; words match through the filter.
#include <map>
#include <string>

#include "engine/features/freetxt/freetxt_base.h"

namespace eftr {

// Best LCS / answer length.
class freetxt_onebest_lcs : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  float compute() override;
  // The longest common subsequence of ref and hyp under the filter's match.
  virtual int lcs_length(const word_list& ref, const std::vector<onebest_rec>& hyp);

 protected:
  float best_ratio(bool by_hypothesis);
};
// Best LCS / hypothesis length.
class freetxt_onebest_lcs_norm : public freetxt_onebest_lcs {
 public:
  using freetxt_onebest_lcs::freetxt_onebest_lcs;
  float compute() override;
};

// Best tf-idf weighted LCS / the answer's norm, hypothesis at the fixed threshold 0.85.
class freetxt_onebest_tf_idf_lcs : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  float compute() override;
  virtual float tf_idf_lcs_length(const word_list& ref, const std::vector<onebest_rec>& hyp,
                                  const std::map<std::string, float>& tfidf);

 private:
  float fixed_threshold_ = 0.85f;
};

// Best LCS over the confusion network (a cell's weight for an answer word: its first candidate
// the filter matches with the word) / answer length. The weights are cached per answer word and
// cell for one evaluation (reset empties the cache).
class freetxt_cn_weight_lcs : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  void reset() override;
  float compute() override;
  virtual float cn_lcs_length(const word_list& ref, const std::vector<cn_cell_list>& cells);
  // The weight of word in cell j (cached).
  float cell_weight(const std::string& word, std::size_t j);
  std::size_t cached() const { return cache_.size(); }

 protected:
  std::map<std::string, float> cache_;
};
// The same weighted by the answer's tf-idf map, over its norm.
class freetxt_cn_weight_tf_idf_lcs : public freetxt_cn_weight_lcs {
 public:
  using freetxt_cn_weight_lcs::freetxt_cn_weight_lcs;
  float compute() override;
  virtual float cn_tf_idf_lcs_length(const word_list& ref, const std::vector<cn_cell_list>& cells,
                                     const std::map<std::string, float>& tfidf);
};

// Best METEOR score: matches paired greedily by run length, Fmean (alpha 0.95), fragmentation
// penalty gamma x (chunks / matches)^beta (gamma 0.9, beta 1; both strings shorter than three
// words: gamma x (1/3)^beta).
class freetxt_onebest_meteor : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  float compute() override;
  // The score of one answer; false when nothing matches (the answer is skipped).
  virtual bool meteor_score(const word_list& ref, const std::vector<onebest_rec>& hyp, float* score);

 private:
  float meteor_gamma_ = 0.9f;
  float meteor_alpha_ = 0.95f;
  float meteor_beta_ = 1.0f;
};

// The share of title words the alignment pairs (records of kind 0 among all records) against
// the recognised words (no filter, no confidence test).
class freetxt_onebest_title_word_hit : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  float compute() override;
  virtual float title_pair_rate(const word_list& title, const word_list& words);
};
// The best of the same against each standard answer's words.
class freetxt_title_answer_hit : public freetxt_onebest_title_word_hit {
 public:
  using freetxt_onebest_title_word_hit::freetxt_onebest_title_word_hit;
  float compute() override;
};

}  // namespace eftr
