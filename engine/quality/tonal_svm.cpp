/*
 * Rebuilds a libsvm model from a flat binary image and predicts with it. Loading copies every
 * value out of the image, and refuses counts and node lists that would lead libsvm outside the
 * arrays. The model lives on the C heap, zeroed from the start, so one release function serves
 * both a finished image and one abandoned halfway. Prediction scales the caller's features with
 * the loaded ranges and borrows only a temporary vector from the pool.
 */
#include "engine/quality/tonal_svm.h"

#include <libsvm/svm.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/quality/tonal_api.h"
#include "engine/quality/tonal_network.h"
#include "engine/quality/tonal_pool.h"

namespace tonal {
namespace {

// A bounded reader over the image: every read checks the length first.
struct image_reader {
  const uint8_t* data;
  size_t length;
  // Stays false after the first failed read, which itself yields 0, so a group of reads can be
  // checked once at its end.
  bool ok = true;

  // Subtracts instead of adding, because `at + bytes` could wrap.
  bool has(size_t at, size_t bytes) const { return at <= length && bytes <= length - at; }
  int32_t i32(size_t at) {
    if (!has(at, 4)) return ok = false, 0;
    int32_t v;
    std::memcpy(&v, data + at, 4);
    return v;
  }
  double f64(size_t at) {
    if (!has(at, 8)) return ok = false, 0.0;
    double v;
    // Copied because doubles sit at offsets such as 12 and 20, which are not multiples of 8.
    std::memcpy(&v, data + at, 8);
    return v;
  }
};

// A count of 0 still asks for one element, so null can only mean failure.
template <typename T>
T* zeroed(size_t count) {
  return static_cast<T*>(std::calloc(count ? count : 1, sizeof(T)));
}

}  // namespace

void svm_image_release(svm_image* m) {
  if (!m) return;
  if (svm_model* s = m->model) {
    if (s->sv_coef)
      for (int r = 0; r < s->nr_class - 1; ++r) std::free(s->sv_coef[r]);
    std::free(s->sv_coef);
    // Its entries point into `nodes`, so only the pointer array is freed here.
    std::free(s->SV);
    std::free(s->rho);
    std::free(s->label);
    std::free(s->nSV);
    std::free(s);
  }
  std::free(m->nodes);
  std::free(m->counts);
  std::free(m->maximum);
  std::free(m->minimum);
  std::free(m);
}

int32_t svm_image_load(const void* record, svm_image** out) {
  *out = nullptr;
  const uint8_t* bytes = nullptr;
  size_t length = 0;
  if (resource_image(record, &bytes, &length) != TONAL_OK) return -1;
  image_reader r{bytes, length};
  auto* m = zeroed<svm_image>(1);
  if (!m) return -1;
  m->model = zeroed<svm_model>(1);
  // Every failure after the first allocation goes through here, and `out` is set only at the very
  // end.
  auto fail = [&] {
    svm_image_release(m);
    return -1;
  };
  if (!m->model) return fail();
  svm_model& s = *m->model;
  s.param.svm_type = r.i32(0);
  s.param.kernel_type = r.i32(4);
  s.param.degree = r.i32(8);
  s.param.gamma = r.f64(12);
  s.param.coef0 = r.f64(20);
  const int32_t n = r.i32(28);
  if (!r.ok || s.param.svm_type < C_SVC || s.param.svm_type > NU_SVR || s.param.kernel_type < LINEAR ||
      s.param.kernel_type > SIGMOID || n < svm_features || n > (1 << 20))
    return fail();
  m->features = n;
  // One entry more than the features, because libsvm indices start at 1.
  m->maximum = zeroed<double>(static_cast<size_t>(n) + 1);
  m->minimum = zeroed<double>(static_cast<size_t>(n) + 1);
  if (!m->maximum || !m->minimum) return fail();
  for (int32_t i = 0; i < n; ++i) {
    // All maxima come first, then all minima: with n = 30 they start at 84 and 324, and the class
    // counts follow at 564.
    m->maximum[i + 1] = r.f64(84 + 8 * static_cast<size_t>(i));
    m->minimum[i + 1] = r.f64(84 + 8 * (static_cast<size_t>(n) + i));
  }
  size_t at = 84 + 16 * static_cast<size_t>(n);
  const int32_t k = r.i32(at), total = r.i32(at + 4), l = r.i32(at + 8);
  at += 12;
  // libsvm gives one-class and regression models exactly two classes.
  const bool two_only = s.param.svm_type >= ONE_CLASS;
  if (!r.ok || k < 2 || (two_only && k != 2) || k > 4096 || l < 1 || total < 1) return fail();
  // Every block must lie inside the image before anything of it is allocated.
  const size_t pairs = static_cast<size_t>(k) * (k - 1) / 2;
  // For k = 3, l = 10 and total = 50: 24 + 24 + 160 + 40 + 800 = 1048 bytes.
  const size_t need = 8 * static_cast<size_t>(k) + 8 * pairs + 8 * static_cast<size_t>(k - 1) * l + 4 * static_cast<size_t>(l) +
                      16 * static_cast<size_t>(total);
  if (!r.has(at, need)) return fail();
  s.nr_class = k;
  s.l = l;
  s.label = zeroed<int>(static_cast<size_t>(k));
  s.nSV = zeroed<int>(static_cast<size_t>(k));
  s.rho = zeroed<double>(pairs);
  s.sv_coef = zeroed<double*>(static_cast<size_t>(k - 1));
  m->counts = zeroed<int32_t>(static_cast<size_t>(l));
  m->nodes = zeroed<svm_node>(static_cast<size_t>(total));
  s.SV = zeroed<svm_node*>(static_cast<size_t>(l));
  if (!s.label || !s.nSV || !s.rho || !s.sv_coef || !m->counts || !m->nodes || !s.SV) return fail();
  int64_t per_class = 0;
  for (int32_t c = 0; c < k; ++c) {
    s.label[c] = r.i32(at + 4 * static_cast<size_t>(c));
    s.nSV[c] = r.i32(at + 4 * (static_cast<size_t>(k) + c));
    if (s.nSV[c] < 0) return fail();
    per_class += s.nSV[c];
  }
  // libsvm finds each class's vectors by adding up these counts, so a different sum would take it
  // past the arrays.
  if (per_class != l) return fail();
  at += 8 * static_cast<size_t>(k);
  for (size_t p = 0; p < pairs; ++p) s.rho[p] = r.f64(at + 8 * p);
  at += 8 * pairs;
  for (int32_t row = 0; row < k - 1; ++row) {
    s.sv_coef[row] = zeroed<double>(static_cast<size_t>(l));
    if (!s.sv_coef[row]) return fail();
    for (int32_t i = 0; i < l; ++i) s.sv_coef[row][i] = r.f64(at + 8 * (static_cast<size_t>(row) * l + i));
  }
  at += 8 * static_cast<size_t>(k - 1) * l;
  int64_t nodes = 0;
  for (int32_t i = 0; i < l; ++i) {
    m->counts[i] = r.i32(at + 4 * static_cast<size_t>(i));
    if (m->counts[i] < 1) return fail();
    nodes += m->counts[i];
  }
  // Makes the slices cut below cover the node array exactly.
  if (nodes != total) return fail();
  at += 4 * static_cast<size_t>(l);
  for (int32_t t = 0; t < total; ++t) {
    // A stored node takes 16 bytes: the index, 4 unread bytes, then the value.
    m->nodes[t].index = r.i32(at + 16 * static_cast<size_t>(t));
    m->nodes[t].value = r.f64(at + 16 * static_cast<size_t>(t) + 8);
  }
  if (!r.ok) return fail();
  // Each vector: ascending indices from 1, then its terminator (libsvm walks to index -1).
  int64_t first = 0;
  for (int32_t i = 0; i < l; ++i) {
    const svm_node* v = m->nodes + first;
    const int32_t c = m->counts[i];
    if (v[c - 1].index != -1) return fail();
    // libsvm steps through two vectors by comparing indices, so the order matters: 2, 5, -1 passes
    // and 2, 2, -1 is refused.
    for (int32_t j = 0; j + 1 < c; ++j)
      if (v[j].index < 1 || (j > 0 && v[j].index <= v[j - 1].index)) return fail();
    s.SV[i] = m->nodes + first;
    first += c;
  }
  *out = m;
  return TONAL_OK;
}

int32_t svm_image_predict(const svm_image* m, pool* p, const double* x, int32_t* value) {
  auto* list = static_cast<svm_node*>(pool_alloc(p, sizeof(svm_node) * (svm_features + 1)));
  if (!list) return TONAL_E_NOMEM;
  for (int32_t i = 1; i <= svm_features; ++i) {
    const double span = m->maximum[i] - m->minimum[i];
    list[i - 1].index = i;
    // Scales to 0..1 without clamping: with a range of 2 to 10, 4 becomes 0.25 and 12 becomes
    // 1.25. A feature with no range gives 0 instead of a division by zero.
    list[i - 1].value = span == 0.0 ? 0.0 : (x[i - 1] - m->minimum[i]) / span;
  }
  list[svm_features].index = -1;
  list[svm_features].value = 0.0;
  const double y = svm_predict(m->model, list);
  pool_free(p, list);
  // Cuts toward zero, so -2.9 becomes -2. Values outside int32_t go to the nearest limit, and the
  // negated comparison also catches NaN, which gives the minimum.
  const double t = std::trunc(y);
  *value = !(std::fabs(t) < 2147483648.0) ? (t > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min())
                                          : static_cast<int32_t>(t);
  return TONAL_OK;
}

}  // namespace tonal
