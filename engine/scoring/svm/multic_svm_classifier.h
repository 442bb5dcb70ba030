#pragma once
// The multi-class support-vector classifier with class probabilities: on the bound model and
// sample of svm_classifier, one kernel value per support vector, the pairwise decision values
// (the coefficients of both classes' vectors times their kernels, minus the pair's threshold),
// the pairwise probabilities from the pairs' sigmoids (probA, probB), clamped to [1e-7, 1 - 1e-7],
// and libsvm's pairwise coupling, which gives the class probabilities; the first class's is kept.
// Every support vector carries one coefficient, used for all its pairs.
//
// The kernels are svm_classifier's (types 0-4); libsvm gets them as precomputed values and does
// the decision values, the sigmoids and the coupling (its "Exceeds max_iter in
// multiclass_prob" note becomes this class's log line).
//
// predict answers 0, or 0x80000000 "FAIL" for no model, a model of fewer than one class, of
// more classes than its six-entry class and pair arrays hold, with support-vector counts that do
// not add up to its list, or with a kernel set_modul refused.
#include <cstdint>

#include "engine/scoring/svm/svm_classifier.h"

class multic_svm_classifier : public svm_classifier {
 public:
  // The class probabilities into prob_result: 0 or 0x80000000 "FAIL".
  std::int32_t predict();
  double prob_result() const { return prob_result_; }

 private:
  double prob_result_ = 0.0;
};
