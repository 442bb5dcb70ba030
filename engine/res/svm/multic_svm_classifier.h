#pragma once
// The multi-class support-vector classifier with class probabilities: on the bound model and
// sample of svm_classifier, one kernel value per support vector (svm_classifier's kernels 0-4),
// the pairwise decision values (the coefficients of both classes' vectors times their kernels,
// minus the pair's threshold), the pairwise probabilities from the pairs' sigmoids (probA,
// probB), clamped to [1e-7, 1 - 1e-7], and the pairwise coupling of Wu, Lin and Weng as libsvm
// iterates it, which gives the class probabilities; the first class's is kept. Every support
// vector carries one coefficient, used for all its pairs.
//
// The coupling runs for every class count, two included (libsvm's own prediction takes the
// pairwise probability as it is for two classes, so it is not called for this).
//
// predict answers 0, or 0x80000000 "FAIL" for no model, a model of fewer than one class, of
// more classes than its six-entry class and pair arrays hold, with support-vector counts that do
// not add up to its list, or with a kernel set_modul refused.
#include <cstdint>
#include <vector>

#include "engine/res/svm/svm_classifier.h"

class multic_svm_classifier : public svm_classifier {
 public:
  // The class probabilities into prob_result: 0 or 0x80000000 "FAIL".
  std::int32_t predict();
  double prob_result() const { return prob_result_; }

  // The coupling of the k x k pairwise probabilities r (r[i][j] + r[j][i] = 1) into k class
  // probabilities: at most max(100, k) rounds, stopping when every |Qp[t] - pQp| < 0.005 / k;
  // running out logs "Exceeds max_iter in multiclass_prob" and keeps the last estimate.
  static std::vector<double> multiclass_probability(int k, const std::vector<std::vector<double>>& r);

 private:
  double prob_result_ = 0.0;
};
