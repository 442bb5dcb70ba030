/*
 * Computes class probabilities by running libsvm on a model assembled in local vectors. predict
 * checks the bound model, evaluates the kernel of the sample against each support vector, hands
 * these values over as a precomputed-kernel problem and keeps p[0]. The svm_model only borrows the
 * vectors' storage, so they must stay alive and unresized until the prediction returns.
 */
#include "engine/scoring/svm/multic_svm_classifier.h"

#include <libsvm/svm.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/models/svm_res.h"

namespace {

constexpr int k_class_room = 6;  // the resource's class and pair arrays

std::int32_t fail() { return scom::ret_code(scom::ec::fail); }

// libsvm prints its notes through one process-wide function; while a prediction runs it is this
// one (and the default again after).
std::mutex& print_lock() {
  static std::mutex m;
  return m;
}
void libsvm_note(const char* text) {
  // Other notes from libsvm are dropped without a log line.
  if (text && std::strstr(text, "Exceeds max_iter in multiclass_prob"))
    log_error("multic_svm_classifier::multiclass_probability Exceeds max_iter in multiclass_prob\n");
}

}  // namespace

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
  // Four classes give 4 * 3 / 2 = 6 pairs, which just fit; five give 10 and are refused, so the
  // pair count is the tighter limit.
  const int pairs = k * (k - 1) / 2;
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
  std::vector<int> n_sv(static_cast<std::size_t>(k));
  long total = 0;
  for (int c = 0; c < k; ++c) {
    if (counts[c] < 0) return fail();
    n_sv[static_cast<std::size_t>(c)] = counts[c];
    total += counts[c];
  }
  // One kernel value and coefficient per support vector, in list order.
  std::vector<double> kvalue, coef;
  svm_sample sv;
  for (int i = 0; i < total; ++i) {
    const auto* v = static_cast<const sres::svm_vector*>(m->item_at(i));
    if (!v) {
      log_error("multic_svm_classifier::predict the model lists %d support vectors of %ld\n", i, total);
      return fail();
    }
    // Takes the smaller of the model's dimension and the stored length, so the copy never reads
    // past the vector: dimension 10 with 8 stored values gives 8.
    sv.dim = std::max(0, std::min(dim, static_cast<int>(v->values.size())));
    if (sv.dim > svm_sample::k_max_dim) return fail();
    if (sv.dim > 0) std::memcpy(sv.values, v->values.data(), sizeof(float) * static_cast<std::size_t>(sv.dim));
    sv.weight = 1.0;
    kvalue.push_back(calu_kernel(sv, sample()) * sv.weight * sample().weight);
    coef.push_back(v->coef);
  }
  // libsvm's model over the precomputed kernels: support vector i is the index i + 1 of the
  // input, whose value there is its kernel.
  const std::size_t l = static_cast<std::size_t>(total);
  std::vector<svm_node> x(l + 2);
  x[0] = {0, 0.0};
  for (std::size_t i = 0; i < l; ++i) x[i + 1] = {static_cast<int>(i + 1), kvalue[i]};
  x[l + 1] = {-1, 0.0};
  std::vector<svm_node> sv_nodes(2 * l);
  std::vector<svm_node*> sv_ptrs(l);
  for (std::size_t i = 0; i < l; ++i) {
    // For a precomputed kernel libsvm reads the input at the index held in the vector's first
    // node: vector 0 stores 1 and so picks x[1], which holds kvalue[0].
    sv_nodes[2 * i] = {0, static_cast<double>(i + 1)};
    sv_nodes[2 * i + 1] = {-1, 0.0};
    sv_ptrs[i] = &sv_nodes[2 * i];
  }
  // libsvm looks up k - 1 coefficient rows; here they all point at the one array.
  std::vector<double*> coef_rows(static_cast<std::size_t>(std::max(1, k - 1)), coef.data());
  std::vector<double> rho(m->get_multic_threshold(), m->get_multic_threshold() + std::max(pairs, 0));
  std::vector<double> prob_a(m->get_probA(), m->get_probA() + std::max(pairs, 0));
  std::vector<double> prob_b(m->get_probB(), m->get_probB() + std::max(pairs, 0));
  std::vector<int> labels(static_cast<std::size_t>(k));
  // Labels only affect the class libsvm returns, which is ignored below; p is ordered by class
  // index.
  for (int c = 0; c < k; ++c) labels[static_cast<std::size_t>(c)] = c;
  // Room for libsvm's arrays of zero pairs.
  rho.push_back(0.0);
  prob_a.push_back(0.0);
  prob_b.push_back(0.0);

  svm_model model{};
  model.param.svm_type = C_SVC;
  model.param.kernel_type = PRECOMPUTED;
  model.nr_class = k;
  model.l = static_cast<int>(l);
  model.SV = sv_ptrs.data();
  model.sv_coef = coef_rows.data();
  // The pointers are taken after the push_backs, which may move the storage. libsvm computes
  // probabilities only if probA and probB are not null, and the extra entry ensures that even with
  // zero pairs.
  model.rho = rho.data();
  model.probA = prob_a.data();
  model.probB = prob_b.data();
  model.label = labels.data();
  model.nSV = n_sv.data();
  model.free_sv = 0;

  std::vector<double> p(static_cast<std::size_t>(k), 0.0);
  {
    // The lock spans setting the hook, predicting and resetting, so one thread's reset cannot
    // remove the hook during another's prediction.
    std::lock_guard<std::mutex> g(print_lock());
    svm_set_print_string_function(libsvm_note);
    svm_predict_probability(&model, x.data(), p.data());
    svm_set_print_string_function(nullptr);
  }
  prob_result_ = p[0];
  return 0;
}
