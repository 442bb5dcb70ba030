#pragma once
// The duration-model calculators: phone durations against a per-phone log-normal model (the
// "time_gauss" table of the input record: "<phone>_mean" and "<phone>_var" of ln(frames)).
// time_gauss / rsp_time_gauss give the average log density of the selected phones' durations,
// word_dur the same with a one-sided model that penalises only phones longer than their mean,
// long_ph_ratio five times the share of phones not too long. word_dur and long_ph_ratio are
// gated by the paper size (a std_paper_word_cnt peer of at least 5) and skip sentence-edge phones.
//
// A phone the table lacks (or whose variance is not positive) has no density: it is skipped, not
// counted, and its name is logged once per calculator. A phone of 0 frames (ln 0) adds nothing
// to the sum of time_gauss (its outcome still counts in the divisor); word_dur and long_ph_ratio,
// one-sided, take it as lying at the mean.
#include <set>
#include <string>

#include "engine/features/featextract/calculator.h"

namespace sres {
class cost_weight_res_i;
}

namespace eftr {

class fixtxt_time_gauss : public fixtxt_calculator_base {
 public:
  explicit fixtxt_time_gauss(const char* name) : fixtxt_calculator_base(name) {}
  // "right_ph_select" ... "replace_ph_select" (1 each).
  void register_keys(cfg_keys k) override;
  float compute() override;
  // 0 when x is exactly 0 or within 0.001 of the mean; else the log of the normal density.
  virtual float log_density(float mean, float var, float x) const;
  // mean and variance of name from table: -1 (outputs untouched) without table or name; else
  // both set to 0, then "<name>_mean" and "<name>_var" read in turn, -1 at the first absent key.
  static int duration_params(sres::cost_weight_res_i* table, const char* name, float* mean, float* var);

  int select[5] = {1, 1, 1, 1, 1};

 protected:
  // mean and variance of a phone, false (logged once per name) when the table has no usable entry.
  bool model_of(const std::string& phone, float* mean, float* var);

 private:
  std::set<std::string> missing_;
};

class fixtxt_word_dur : public fixtxt_time_gauss {
 public:
  using fixtxt_time_gauss::fixtxt_time_gauss;
  void register_keys(cfg_keys) override {}  // reads none of the selects
  float compute() override;
  // One-sided: a duration below the mean scores as the mean.
  float log_density(float mean, float var, float x) const override;
};

class fixtxt_long_ph_ratio : public fixtxt_time_gauss {
 public:
  using fixtxt_time_gauss::fixtxt_time_gauss;
  void register_keys(cfg_keys) override {}  // reads none of the selects
  float compute() override;
};

// The paper-size gate: a std_paper_word_cnt peer whose value is at least 5.
bool paper_gate(const fixtxt_calculator_base& c);

}  // namespace eftr
