#pragma once
// The posterior calculators: weighted averages of the per-outcome sums of the phone statistics
// (weighted_avg_gppp / rsp_gwpp, weighted_avg_fgppp, weighted_avg_tgppp, weighted_frm_avg_like),
// the right-phone average gppp, and single_phone_gppp, one average posterior per phone of a fixed
// 48-phone set, optionally reduced by the paper's principal-component mapping (reduce_ftr_pca).
//
// Per-outcome parameters, for right, delete, insert, repeat, replace: "<o>_ph_weight" (1.0),
// "<o>_ph_gppp_const" (1.0), "<o>_ph_select" (1). The selects weigh only the divisor.
#include <map>
#include <string>

#include "engine/features/featextract/calculator.h"

namespace eftr {

class fixtxt_weighted_avg_gppp : public fixtxt_calculator_base {
 public:
  explicit fixtxt_weighted_avg_gppp(const char* name) : fixtxt_calculator_base(name) {}
  void register_keys(cfg_keys k) override;
  // Without right, inserted, repeated or replaced phones: min with valid cleared.
  float compute() override;

  float weight[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  float gppp_const[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  int select[5] = {1, 1, 1, 1, 1};

 protected:
  // The weighted average of sums over counts: (sum_k w_k S_k + c_k C_k) / sum_k s_k C_k, 0 for a
  // zero divisor.
  float weighted(const char* const sums[5], const char* const counts[5]) const;
};

// Frame-weighted: the outcome times in place of the counts.
class fixtxt_weighted_avg_fgppp : public fixtxt_weighted_avg_gppp {
 public:
  using fixtxt_weighted_avg_gppp::fixtxt_weighted_avg_gppp;
  float compute() override;
};

// Tone posteriors over the vowel-final counts (all deleted phones for the delete term).
class fixtxt_weighted_avg_tgppp : public fixtxt_weighted_avg_gppp {
 public:
  using fixtxt_weighted_avg_gppp::fixtxt_weighted_avg_gppp;
  float compute() override;
};

class fixtxt_weighted_frm_avg_like : public fixtxt_weighted_avg_gppp {
 public:
  using fixtxt_weighted_avg_gppp::fixtxt_weighted_avg_gppp;
  float compute() override;
};

// RIGHT_PH_GPPP_SUM / RIGHT_PH_CNT; 0.7 of it on readings of at most two words when
// "is_gppp_specific_process" (0) is set.
class fixtxt_gppp : public fixtxt_calculator_base {
 public:
  explicit fixtxt_gppp(const char* name) : fixtxt_calculator_base(name) {}
  void register_keys(cfg_keys k) override;
  float compute() override;

  int is_gppp_specific_process = 0;
};

class fixtxt_single_phone_gppp : public fixtxt_weighted_avg_gppp {
 public:
  static constexpr int k_phones = 48;
  static const char* const k_phone_set[k_phones];

  using fixtxt_weighted_avg_gppp::fixtxt_weighted_avg_gppp;
  // Fills the feature map; the own value is 0.
  float compute() override;
  // One record per feature-map entry, in map order, valid.
  int output(score_list* list) override;

  const std::map<std::string, float>& features() const { return features_; }

 private:
  std::map<std::string, float> features_;
};

namespace mapping_coef_prep {
// Maps input through the principal-component model text: output[new_j] = sum_i (input[old_i] -
// mean_i) * row_i[j] (a missing input counts as 0). 0, or 1296 "无效资源项配置" with its log line
// for a model whose means, rows or columns do not fit its names or that has a line with two "=".
int reduce_ftr_pca(const std::string& model, const std::map<std::string, float>& input,
                   std::map<std::string, float>* output);
}  // namespace mapping_coef_prep

}  // namespace eftr
