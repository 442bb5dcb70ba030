#pragma once
// The support-vector classifier: the decision value sum(coef_i * K(x, sv_i)) - rho of an svm model
// resource on one feature vector. A short-lived value object: set_sample, set_modul, classify.
//
// Sample records are fixed-size (k_max_dim floats) and built without heap allocation. A model
// whose dimension exceeds the record, or whose kernel type (parameter 0) is not 0-4, is refused
// by set_modul and classify.
#include <cstdint>

#include "engine/framework/codes.h"

namespace sres {
class svm_res_i;
}

struct svm_sample {
  static constexpr int k_max_dim = 3000;
  std::int32_t dim = 0;
  float values[k_max_dim];
  double weight = 1.0;
  std::int32_t group = 0;
};

class svm_classifier {
 public:
  svm_classifier();

  // Copies count floats (at most the record's size) into the input sample; set_modul refuses a
  // count above the record's size (it never equals the dimension of a model the record can hold).
  void set_sample(const float* values, int count);
  // Attaches the model and reads its kernel parameters: 0 or 0x80000000 "FAIL".
  std::int32_t set_modul(sres::svm_res_i* model);
  // Computes the decision value: 0 or 0x80000000 "FAIL".
  std::int32_t classify();
  double calu_kernel(const svm_sample& x, const svm_sample& y) const;

  double decision() const { return decision_; }
  void set_decision(double v) { decision_ = v; }
  int kernel_type() const { return kernel_type_; }

 protected:
  sres::svm_res_i* model() const { return svm_modul_; }
  const svm_sample& sample() const { return sample_; }

 private:
  sres::svm_res_i* svm_modul_ = nullptr;
  svm_sample sample_;
  int kernel_type_ = -1;  // no valid kernel until a model gives one
  double p1_ = 0, p2_ = 0, p3_ = 0, p4_ = 0;
  double decision_ = 0;
  std::int32_t loaded_ = 0;
};
