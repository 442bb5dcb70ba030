#pragma once
// Score-integration strategies: each turns a list of scores into one score and tells which of the
// inputs it used (indices). One process-wide factory holds one product of each registered name,
// made on its first use; the products keep no state, so threads may share them.
//
// score_itg_stra_base answers the most negative finite float and leaves the indices; max takes the
// first of the largest scores (strict <, an unordered comparison never wins; empty list: the most
// negative float and index -1); avg sums in list order in 32 bits and divides by the count (an
// empty list: 0, no indices); near_max and near_avg answer 0 and leave the indices as given.
#include <vector>

#include "engine/framework/factory_base.h"

class score_itg_stra_i {
 public:
  virtual ~score_itg_stra_i() = default;                                                 // 0
  virtual const char* name() = 0;                                                        // 1
  virtual float integrate(const std::vector<float>& scores, std::vector<int>& indices) = 0;  // 2
};

class score_itg_stra_base : public score_itg_stra_i {
 public:
  score_itg_stra_base() : score_itg_stra_base("score_itg_stra_base") {}
  const char* name() override { return strategy_name_; }
  float integrate(const std::vector<float>& scores, std::vector<int>& indices) override;

 protected:
  explicit score_itg_stra_base(const char* name);
  char strategy_name_[64] = {};
};

class score_itg_max : public score_itg_stra_base {
 public:
  score_itg_max() : score_itg_stra_base("score_itg_max") {}
  float integrate(const std::vector<float>& scores, std::vector<int>& indices) override;
};

class score_itg_avg : public score_itg_stra_base {
 public:
  score_itg_avg() : score_itg_stra_base("score_itg_avg") {}
  float integrate(const std::vector<float>& scores, std::vector<int>& indices) override;
};

class score_itg_near_max : public score_itg_stra_base {
 public:
  score_itg_near_max() : score_itg_stra_base("score_itg_near_max") {}
  float integrate(const std::vector<float>&, std::vector<int>&) override { return 0.0f; }
};

class score_itg_near_avg : public score_itg_stra_base {
 public:
  score_itg_near_avg() : score_itg_stra_base("score_itg_near_avg") {}
  float integrate(const std::vector<float>&, std::vector<int>&) override { return 0.0f; }
};

// Products by exact name: "score_itg_stra_base", "score_itg_max", "score_itg_avg",
// "score_itg_near_max", "score_itg_near_avg"; any other name makes none.
class score_integration_factory : public factory_base<score_itg_stra_i> {
 public:
  score_integration_factory();
  score_itg_stra_i* create(const char* name) override;

  // The process-wide factory with the four strategies max, avg, near_max and near_avg, made once
  // (also when several threads ask first at the same time) and destroyed at process exit.
  static score_integration_factory& instance();
};
