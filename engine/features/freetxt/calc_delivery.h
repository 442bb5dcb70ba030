#pragma once
// The delivery, language and classifier calculators of the free-text features: they describe the
// recognised answer itself. Speech words are the one-best words other than "<s>" and "</s>", in
// order, with no filter and no confidence test, unless a calculator says otherwise; times are
// 10 ms frames.
#include <vector>

#include "engine/features/freetxt/freetxt_base.h"

namespace eftr {

// The mean confidence of the eligible one-best words found in any answer (0 when none).
class freetxt_onebest_wpp : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  float compute() override;
};
// The mean confidence of the speech words, each limited to [0.8, 1].
class freetxt_onebest_word_ave_wpp : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  float compute() override;
};
// The share of speech words with a confidence above 0.93.
class freetxt_onebest_good_word_ratio : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  float compute() override;
};
// Words per minute: n x 60 x 1000 / (D x 10), D the frames the speech words last.
class freetxt_onebest_speed : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  float compute() override;
};
// The speech words beginning more than 10 frames after the previous one ended (the first after 0).
class freetxt_onebest_pause_cnt : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  float compute() override;
};
// The distinct texts among the eligible one-best words.
class freetxt_onebest_word_count : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  float compute() override;
};
// The one-best words other than the markers (and, with a filter, not dropped).
class freetxt_onebest_ori_word_count : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  float compute() override;
};
// The share of the speech words' trigrams (and the closing "</s>") the special language model
// holds; the first word alone is never tested.
class freetxt_onebest_tri_gram_sacle : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  float compute() override;
};
// Time per dictionary unit over the sentences the taggers find: the frames from each sentence's
// first word to its last word's start (the whole span without a sentence end) over the units of
// the words not ending a sentence.
class freetxt_onebest_nlp_sent_ros : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  float compute() override;
};
// The answer network's match rate of the one-best words (0 without a network text or when it
// does not load).
class freetxt_onebest_match_rate : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  float compute() override;
};
// The topic classifier's probability of its first class over a vector of +1 / -1 per feature
// name: +1 when the name is a one-best word or a pair "previous_current" of them.
class freetxt_onebest_off_topic : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  float compute() override;
  // Binds the classifier to the values and predicts: 0 with *probability, else the failing code.
  virtual int topic_probability(const std::vector<float>& values, int count, double* probability);
};

}  // namespace eftr
