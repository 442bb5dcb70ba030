/*
 * Reduces a multi-class model and the bound sample to one number, the first class's probability.
 * predict checks the model, splits its support vectors into class blocks, evaluates the kernel
 * once per vector and reuses those values for every class pair. The resulting pairwise matrix goes
 * to multiclass_probability, which reconciles it into one distribution. The base class's
 * set_sample and set_modul have to run first, because predict reads the sample, model and kernel
 * type they store.
 */
#include "engine/res/svm/multic_svm_classifier.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/models/svm_res.h"

namespace {

constexpr int k_class_room = 6;  // the resource's class and pair arrays
constexpr double k_min_prob = 1e-7;

std::int32_t fail() { return scom::ret_code(scom::ec::fail); }

// The pair's sigmoid of decision value dec, computed on the side that does not overflow.
double sigmoid_predict(double dec, double a, double b) {
  // Both forms equal 1 / (1 + exp(f)). For f = -800 the first would give infinity over infinity,
  // while the second gives 1.
  const double f = dec * a + b;
  return f >= 0 ? std::exp(-f) / (1.0 + std::exp(-f)) : 1.0 / (1.0 + std::exp(f));
}

}  // namespace

std::vector<double> multic_svm_classifier::multiclass_probability(int k, const std::vector<std::vector<double>>& r) {
  const std::size_t n = static_cast<std::size_t>(std::max(k, 0));
  std::vector<double> p(n, n ? 1.0 / static_cast<double>(n) : 0.0);
  if (n == 0) return p;
  std::vector<std::vector<double>> q(n, std::vector<double>(n, 0.0));
  std::vector<double> qp(n, 0.0);
  for (std::size_t t = 0; t < n; ++t) {
    for (std::size_t j = 0; j < t; ++j) {
      q[t][t] += r[j][t] * r[j][t];
      // Q is symmetric, and row j is already complete because j < t. With r[0][1] = 0.8 and
      // r[1][0] = 0.2, the diagonal is 0.04 and 0.64 and the off-diagonal entries are -0.16; p =
      // (0.8, 0.2) then makes Qp zero.
      q[t][j] = q[j][t];
    }
    for (std::size_t j = t + 1; j < n; ++j) {
      q[t][t] += r[j][t] * r[j][t];
      q[t][j] = -r[j][t] * r[t][j];
    }
  }
  const int max_iter = std::max(100, k);
  int iter = 0;
  for (; iter < max_iter; ++iter) {
    double pqp = 0.0;
    for (std::size_t t = 0; t < n; ++t) {
      // Qp and pQp are recomputed from p each round, so rounding from the incremental updates
      // below does not build up.
      qp[t] = 0.0;
      for (std::size_t j = 0; j < n; ++j) qp[t] += q[t][j] * p[j];
      pqp += p[t] * qp[t];
    }
    double max_error = 0.0;
    for (std::size_t t = 0; t < n; ++t) max_error = std::max(max_error, std::fabs(qp[t] - pqp));
    // Testing before the update matters for one class: Q is then 0, the error is 0 and the loop
    // ends with p = 1 before anything is divided by q[t][t].
    if (max_error < 0.005 / static_cast<double>(k)) break;
    for (std::size_t t = 0; t < n; ++t) {
      const double diff = (-qp[t] + pqp) / q[t][t];
      p[t] += diff;
      // Adding diff to p[t] raises the sum of p to 1 + diff, so p and Qp are divided by that once
      // and the quadratic pQp twice. This line needs the old qp[t] and must stay ahead of the loop
      // that rescales it.
      pqp = (pqp + diff * (diff * q[t][t] + 2 * qp[t])) / (1 + diff) / (1 + diff);
      for (std::size_t j = 0; j < n; ++j) {
        qp[j] = (qp[j] + diff * q[t][j]) / (1 + diff);
        p[j] /= (1 + diff);
      }
    }
  }
  if (iter >= max_iter) log_error("multic_svm_classifier::multiclass_probability Exceeds max_iter in multiclass_prob\n");
  return p;
}

std::int32_t multic_svm_classifier::predict() {
  sres::svm_res_i* m = model();
  if (!m) {
    log_error("multic_svm_classifier::svm_modul can be not NULL!\n");
    return fail();
  }
  const int k = m->get_nr_class();
  if (k < 1) {
    log_error("multic_svm_classifier::nr_classs can not < 1!\n");
    return fail();
  }
  const int pairs = k * (k - 1) / 2;
  // The pair count is the tighter limit: four classes make 6 pairs and fit, five make 10 and are
  // refused.
  if (k > k_class_room || pairs > k_class_room) {
    log_error("multic_svm_classifier::predict %d classes do not fit the model's arrays\n", k);
    return fail();
  }
  if (kernel_type() < 0) {
    log_error("multic_svm_classifier::predict the model has no kernel\n");
    return fail();
  }
  const int dim = m->get_dim_count();
  const std::int32_t* counts = m->get_nr_support_vector();
  // Running offsets into the support vector list: counts 3, 2, 4 give 0, 3, 5, 9, so class 1 owns
  // entries 3 and 4.
  std::vector<int> start(static_cast<std::size_t>(k) + 1, 0);
  for (int c = 0; c < k; ++c) {
    if (counts[c] < 0) return fail();
    start[static_cast<std::size_t>(c) + 1] = start[static_cast<std::size_t>(c)] + counts[c];
  }
  const int total = start[static_cast<std::size_t>(k)];
  // One kernel value and coefficient per support vector, in list order.
  std::vector<double> kvalue, coef;
  kvalue.reserve(static_cast<std::size_t>(total));
  coef.reserve(static_cast<std::size_t>(total));
  svm_sample sv;
  for (int i = 0; i < total; ++i) {
    const auto* v = static_cast<const sres::svm_vector*>(m->item_at(i));
    if (!v) {
      log_error("multic_svm_classifier::predict the model lists %d support vectors of %d\n", i, total);
      return fail();
    }
    // Bounded by the vector's own length as well as the model's dimension, so the copy does not
    // read past the stored values.
    sv.dim = std::max(0, std::min(dim, static_cast<int>(v->values.size())));
    if (sv.dim > svm_sample::k_max_dim) return fail();
    if (sv.dim > 0) std::memcpy(sv.values, v->values.data(), sizeof(float) * static_cast<std::size_t>(sv.dim));
    sv.weight = 1.0;
    kvalue.push_back(calu_kernel(sv, sample()) * sv.weight * sample().weight);
    coef.push_back(v->coef);
  }
  // Pairwise decision values and probabilities, pairs (i, j), i < j, in order.
  const double* prob_a = m->get_probA();
  // Both sigmoid arrays and the thresholds share the pair index p; for three classes (0,1) is 0,
  // (0,2) is 1 and (1,2) is 2.
  const double* prob_b = m->get_probB();
  const double* threshold = m->get_multic_threshold();
  std::vector<std::vector<double>> r(static_cast<std::size_t>(k), std::vector<double>(static_cast<std::size_t>(k), 0));
  int p = 0;
  for (int i = 0; i < k; ++i)
    for (int j = i + 1; j < k; ++j, ++p) {
      double dec = 0.0;
      for (int c : {i, j})
        for (int n = start[static_cast<std::size_t>(c)]; n < start[static_cast<std::size_t>(c) + 1]; ++n)
          dec += coef[static_cast<std::size_t>(n)] * kvalue[static_cast<std::size_t>(n)];
      dec -= threshold[p];
      // The clamp keeps both r entries above zero, and with them the diagonal of Q that the
      // coupling divides by.
      const double s = std::min(std::max(sigmoid_predict(dec, prob_a[p], prob_b[p]), k_min_prob), 1 - k_min_prob);
      r[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = s;
      r[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = 1 - s;
    }
  // The failure returns above leave prob_result_ untouched, so check the return code before
  // reading it.
  prob_result_ = multiclass_probability(k, r)[0];
  return 0;
}
