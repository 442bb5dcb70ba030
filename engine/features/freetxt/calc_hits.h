#pragma once
// The hit-rate calculators of the free-text features: how much of the standard answers, keywords,
// anti-keywords and key points the recognised answer holds, over the one-best words (heard above
// "rec_threshold") or the confusion network's weights, plain, weighted by answer frequency or by
// tf-idf, and the share of recognised words outside the answers (whole and in windows).
// Each compute reads the free-text input record through the base's steps (freetxt_base.h).
#include "engine/features/freetxt/freetxt_base.h"

namespace eftr {

// answer_hit_rate_wfre over the standard answers and the one-best words.
class freetxt_onebest_word_hit : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  float compute() override;
};
class freetxt_onebest_word_hit_wfre : public freetxt_onebest_word_hit {
 public:
  using freetxt_onebest_word_hit::freetxt_onebest_word_hit;
};

// The keyword classes read "is_check_halfkeyword" (default false) before the base's keys.
class freetxt_keyword_base : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  void register_keys(cfg_keys k) override;
  bool check_halfkeyword() const { return is_check_halfkeyword_; }

 protected:
  bool is_check_halfkeyword_ = false;
};

// answer_hit_rate over the keyword lists; with is_check_halfkeyword and half-keyword lists, the
// larger of that and the half-keyword rate.
class freetxt_onebest_keyword_hit : public freetxt_keyword_base {
 public:
  using freetxt_keyword_base::freetxt_keyword_base;
  float compute() override;
};
class freetxt_onebest_antikeyword_hit : public freetxt_keyword_base {
 public:
  using freetxt_keyword_base::freetxt_keyword_base;
  float compute() override;
};
// The keyword rate over the confusion network's weights.
class freetxt_cn_weight_keyword_hit : public freetxt_keyword_base {
 public:
  using freetxt_keyword_base::freetxt_keyword_base;
  float compute() override;
};

// answer_hit_rate over the standard answers joined into one.
class freetxt_onebest_all_word_hit : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  float compute() override;
};
// answer_unhit_rate of every one-best word against the joined answers (every word counts,
// ceiling 0).
class freetxt_onebest_all_word_unhit : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  float compute() override;
};
// The unhit rate over windows of the one-best words (5 words, the last up to 8): the span from
// the first to the last window below 0.1 weighted by window size; the whole rate with fewer than
// three windows or no good window after the first.
class freetxt_onebest_mid_word_unhit : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  float compute() override;
  // The windows of words as the calculator cuts them.
  static std::vector<std::vector<onebest_rec>> windows(const std::vector<onebest_rec>& words);
};

class freetxt_cn_weight_word_hit : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  float compute() override;
};
class freetxt_cn_weight_word_hit_wfre : public freetxt_cn_weight_word_hit {
 public:
  using freetxt_cn_weight_word_hit::freetxt_cn_weight_word_hit;
};

// Means over the key points (0 without key points).
class freetxt_onebest_kp_word_hit : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  float compute() override;
};
class freetxt_onebest_kp_keyword_hit : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  float compute() override;
};
class freetxt_onebest_kp_all_word_hit : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  float compute() override;
};
// Per key point the words in at least half of its keyword lists that no earlier key point took.
class freetxt_onebest_kp_inc_word_hit : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  float compute() override;
};

// tf_idf_hit over the answers at the fixed threshold 0.85.
class freetxt_onebest_tf_idf_word_hit : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  float compute() override;

 private:
  float fixed_threshold_ = 0.85f;
};
// tf_idf_hit over the joined answers with the tf-idf map and norm of all answers, every
// confidence counting.
class freetxt_onebest_tf_idf_all_word_hit : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  float compute() override;

 private:
  float fixed_threshold_ = -3.4028235e38f;
};
class freetxt_cn_weight_tf_idf_word_hit : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  float compute() override;
};

}  // namespace eftr
