/*
 * Scores one feature vector against a support-vector model. set_sample fills the input record,
 * set_modul compares its length with the model and caches the kernel type and parameters, and
 * classify sums over the model's vectors. The length comparison takes place in set_modul and is
 * skipped for an empty sample, so the sample should be set first. calu_kernel depends on the
 * cached parameters and also serves derived classifiers.
 */
#include "engine/res/svm/svm_classifier.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/models/svm_res.h"

namespace {

// Float products summed in extended precision, four at a time.
long double dot(const svm_sample& a, const svm_sample& b) {
  const int n = std::min(a.dim, b.dim);
  long double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  int i = 0;
  // Ten components take two rounds of four, and the last two go into s0 below. Stopping at the
  // shorter record keeps reads within both.
  for (; i + 4 <= n; i += 4) {
    s0 += static_cast<long double>(a.values[i] * b.values[i]);
    s1 += static_cast<long double>(a.values[i + 1] * b.values[i + 1]);
    s2 += static_cast<long double>(a.values[i + 2] * b.values[i + 2]);
    s3 += static_cast<long double>(a.values[i + 3] * b.values[i + 3]);
  }
  for (; i < n; ++i) s0 += static_cast<long double>(a.values[i] * b.values[i]);
  return s0 + s1 + s2 + s3;
}

std::int32_t fail() { return scom::ret_code(scom::ec::fail); }

}  // namespace

svm_classifier::svm_classifier() { sample_.dim = 0; }

void svm_classifier::set_sample(const float* values, int count) {
  if (count < 0) count = 0;
  // Keeps the count before truncation: 3500 values fill only 3000 places, yet a model of dimension
  // 3000 is still refused because 3500 is compared.
  loaded_ = count;
  if (count > svm_sample::k_max_dim) count = svm_sample::k_max_dim;
  if (count > 0 && values) std::memcpy(sample_.values, values, sizeof(float) * static_cast<std::size_t>(count));
  sample_.dim = count;
}

std::int32_t svm_classifier::set_modul(sres::svm_res_i* model) {
  if (!model) {
    log_error("svm_classifier::set_modul modul is NULL!\n");
    return fail();
  }
  svm_modul_ = model;
  const int dim = model->get_dim_count();
  if (sample_.dim != 0 && loaded_ != dim) {
    log_error("svm_classifier::set_modul svm_modul's dimention %d is't equal %d\n", dim, loaded_);
    return fail();
  }
  if (dim > svm_sample::k_max_dim) {
    log_error("svm_classifier::set_modul svm_modul's dimention %d is above %d\n", dim, svm_sample::k_max_dim);
    kernel_type_ = -1;
    return fail();
  }
  const double t = model->get_parameter(0);
  // The range test precedes the cast because converting NaN or an out-of-range double to int is
  // undefined. Fractions truncate toward zero, so 2.7 selects kernel 2, while 5 gives -1.
  const int type = std::isfinite(t) && t > -1 && t < 5 ? static_cast<int>(t) : -1;
  // Stored even when it is -1, so a refused kernel does not leave the previous model's type in
  // force.
  kernel_type_ = type;
  if (type < 0) {
    log_error("svm_classifier::set_modul kernel type %g is not one of 0-4\n", t);
    return fail();
  }
  p1_ = model->get_parameter(1);
  p2_ = model->get_parameter(2);
  p3_ = model->get_parameter(3);
  p4_ = model->get_parameter(4);
  return 0;
}

std::int32_t svm_classifier::classify() {
  if (!svm_modul_) {
    log_error("svm_classifier::svm_modul can be not NULL!\n");
    return fail();
  }
  const int dim = svm_modul_->get_dim_count();
  if (dim > svm_sample::k_max_dim || kernel_type_ < 0) return fail();
  svm_sample sv;
  for (int i = 0;; ++i) {
    const auto* v = static_cast<const sres::svm_vector*>(svm_modul_->item_at(i));
    if (!v) break;
    const int n = std::min<int>(dim, static_cast<int>(v->values.size()));
    sv.dim = std::max(n, 0);
    if (sv.dim > 0) std::memcpy(sv.values, v->values.data(), sizeof(float) * static_cast<std::size_t>(sv.dim));
    sv.weight = 1.0;
    sv.group = 0;
    double k = 0;
    if (sv.group == sample_.group) k = calu_kernel(sample_, sv) * sample_.weight * sv.weight;
    // Adds to whatever decision_ already holds, so reusing the object for a separate score needs
    // set_decision(0) first. From 0, contributions of 0.7 and 0.2 with a threshold of 0.3 end at
    // 0.6.
    decision_ += k * v->coef;
  }
  decision_ -= svm_modul_->get_threshold();
  return 0;
}

// Kernels 2 and 4 obtain the squared distance as y.y + x.x - 2 x.y: (1, 2) and (3, 2) give 13 + 5
// - 14 = 4. The parameters change role by kernel: p1_ is the exponent in 1 but scales the distance
// in 4, where p2_ is the exponent.
double svm_classifier::calu_kernel(const svm_sample& x, const svm_sample& y) const {
  switch (kernel_type_) {
    case 0: return static_cast<double>(dot(x, y));
    case 1: return std::pow(p3_ * static_cast<double>(dot(x, y)) + p4_, p1_);
    case 2: return std::exp(-p2_ * static_cast<double>(dot(y, y) + dot(x, x) - 2 * dot(x, y)));
    case 3: return std::tanh(p3_ * static_cast<double>(dot(x, y)) + p4_);
    case 4: return std::pow(1.0 / (p1_ * p1_ * static_cast<double>(dot(y, y) + dot(x, x) - 2 * dot(x, y)) + 1.0), p2_);
    default:
      log_error("svm_classifier::calu_kernel kernel_type not exists!\n");
      return 0;
  }
}
