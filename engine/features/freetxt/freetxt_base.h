#pragma once
// The base of every free-text calculator: it reads the free-text input record through the word
// filter its configuration names ("filter", a name or "-"-joined group of the filter factory) and
// recognises a word as heard when its confidence is above "rec_threshold" (default 0.85). It
// offers the comparison steps the concrete calculators combine: hit rates of the standard answers
// over the one-best words or the confusion network (plain or weighted by answer frequency), the
// unmatched share, the nearest candidate by character edit distance, the word-vector regression
// and the tf-idf hit rates.
//
// Answer keys: the normalised forms of an answer's words the filter keeps. A recognised word (or
// candidate) counts under its own normalised form when that is a key, else under the key of the
// answer word the filter matches with it; of several such answer words the one whose normalised
// form is nearest by edit distance wins (the first in sorted order at equal distance).
//
// A step that cannot give a value (no filter, a tf-idf or norm list shorter than the answers, a
// weight list too short for the model) answers 0 and clears the calculator's valid flag, with one
// log line; a norm of 0 gives the rate 0.
#include <map>
#include <string>
#include <vector>

#include "engine/features/featextract/calculator.h"
#include "engine/features/freetxt/filters.h"
#include "engine/features/freetxt/freetxt_input.h"

namespace eftr {

using tfidf_maps = std::vector<std::map<std::string, float>>;

class freetxt_calculator_base : public calculator_base {
 public:
  using calculator_base::calculator_base;

  // Keeps the filter factory: 0, or -1 for none.
  int load_res(void* filter_factory) override;
  // Keeps the record: 0, or -1 for none.
  int set_input(void* input) override;
  // "rec_threshold" and "filter", then the keys a kind adds.
  void register_keys(cfg_keys k) override;
  // Reads the keys and finds the filter (a missing one is logged; still 0).
  int check() override;

  freetxt_input* input() const { return input_; }
  float rec_threshold() const { return rec_threshold_; }
  filter_i* filter() const { return filter_; }

  // Best hit rate over the answers: per key the largest value placed there (1 for a word heard
  // above threshold, else 0), summed and divided by the number of keys.
  virtual float answer_hit_rate(const std::vector<word_list>& answers, const std::vector<onebest_rec>& words,
                                float threshold, int unused_kind = 0, float unused_weight = 0.0f);
  // Best rate weighted by answer frequency: per key ln(1 + sum of its t largest values) against
  // ln(1 + t), t the key's count in the answer.
  virtual float answer_hit_rate_wfre(const std::vector<word_list>& answers, const std::vector<onebest_rec>& words,
                                     float threshold);
  // The first candidate of least character edit distance to target (candidates not empty).
  virtual std::string closest_candidate(const word_list& candidates, const std::string& target);
  // Best share, among the eligible words heard above low, of those outside the answer or in it
  // with a confidence not above ceiling.
  virtual float answer_unhit_rate(const std::vector<word_list>& answers, const std::vector<onebest_rec>& words,
                                  float low, int unused_kind, float ceiling);
  // As answer_hit_rate with the weights of the network's candidates as values.
  virtual float cn_answer_hit_rate(const std::vector<word_list>& answers, const std::vector<cn_cell_list>& cells,
                                   float unused_weight = 0.0f);
  virtual float cn_answer_hit_rate_wfre(const std::vector<word_list>& answers, const std::vector<cn_cell_list>& cells);
  // w0 + sum f_k w_(k+1) over the model's hidden activations (alg::rbm, preceded by the raw
  // inputs when the weight list has hidden + inputs + 1 entries), clamped to [min, max]; 0 for no
  // input. Weight rows must be as long as the input.
  virtual float rbm_regression(const std::vector<float>& inputs, const rbm_ww_model& model,
                               const std::vector<float>& weights);
  // Best tf-idf rate of the network's candidates (largest weight per word) against each answer,
  // times scale, clamped; a word missing from an answer's map is added to it with 0.
  virtual float cn_tf_idf_hit(const std::vector<word_list>& answers, const std::vector<cn_cell_list>& cells,
                              tfidf_maps* tfidf, const std::vector<float>& norms, float scale);
  // Best tf-idf rate of the words heard above threshold against each answer, clamped.
  virtual float tf_idf_hit(const std::vector<word_list>& answers, const std::vector<onebest_rec>& words,
                           tfidf_maps* tfidf, const std::vector<float>& norms, float threshold, int unused_kind = 0,
                           float unused_weight = 0.0f);

 protected:
  // Whether a recognised word takes part: not a sentence marker and not dropped by the filter.
  bool eligible(const std::string& word);
  // Clears valid and logs why the step gives no value: 0.
  float no_value(const char* step, const char* why);
  // Whether the calculator has its filter (else no_value for step and false).
  bool need_filter(const char* step);
  // The eligible one-best words heard above threshold, in order (the filter must be there).
  std::vector<onebest_rec> heard_words(float threshold);
  // The words of an answer the filter keeps, in order.
  word_list kept_words(const word_list& answer);
  // One answer of every list's words in order (duplicates kept).
  static std::vector<word_list> joined(const std::vector<word_list>& lists);

  freetxt_input* input_ = nullptr;
  eftr_filter_factory* filter_factory_ = nullptr;
  filter_i* filter_ = nullptr;
  float rec_threshold_ = 0.85f;
  std::string filter_name_;  // as read by the last check

 private:
  struct answer_keys;
  answer_keys make_keys(const word_list& answer, bool count);
  void place(answer_keys* keys, const std::string& word, float value);
  static float hit_rate(const answer_keys& keys);
  static float wfre_rate(answer_keys* keys);
};

}  // namespace eftr
