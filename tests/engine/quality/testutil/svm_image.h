#pragma once
// SVM model images for the quality library's tests: a libsvm model trained here written in the
// image form resource 2 takes (tonal_svm.h), inside an image record, with its scaling tables.
#include <libsvm/svm.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tonal_testutil {

inline void svm_put(std::string* s, const void* v, size_t n) { s->append(static_cast<const char*>(v), n); }
inline void svm_i32(std::string* s, int32_t v) { svm_put(s, &v, 4); }
inline void svm_f64(std::string* s, double v) { svm_put(s, &v, 8); }

// The image of a model with n features and tables maximum[0..n-1], minimum[0..n-1].
inline std::string svm_image_bytes(const svm_model& m, const std::vector<double>& maximum, const std::vector<double>& minimum) {
  std::string s;
  svm_i32(&s, m.param.svm_type);
  svm_i32(&s, m.param.kernel_type);
  svm_i32(&s, m.param.degree);
  svm_f64(&s, m.param.gamma);
  svm_f64(&s, m.param.coef0);
  svm_i32(&s, static_cast<int32_t>(maximum.size()));
  s.append(52, '\0');
  for (double v : maximum) svm_f64(&s, v);
  for (double v : minimum) svm_f64(&s, v);
  const int k = m.nr_class, l = m.l;
  std::vector<int32_t> counts(static_cast<size_t>(l));
  int32_t total = 0;
  for (int i = 0; i < l; ++i) {
    int c = 0;
    while (m.SV[i][c].index != -1) ++c;
    counts[i] = c + 1;
    total += c + 1;
  }
  svm_i32(&s, k);
  svm_i32(&s, total);
  svm_i32(&s, l);
  for (int c = 0; c < k; ++c) svm_i32(&s, m.label ? m.label[c] : 0);
  for (int c = 0; c < k; ++c) svm_i32(&s, m.nSV ? m.nSV[c] : (c == 0 ? l : 0));
  for (int p = 0; p < k * (k - 1) / 2; ++p) svm_f64(&s, m.rho[p]);
  for (int r = 0; r < k - 1; ++r)
    for (int i = 0; i < l; ++i) svm_f64(&s, m.sv_coef[r][i]);
  for (int32_t c : counts) svm_i32(&s, c);
  for (int i = 0; i < l; ++i)
    for (int c = 0; c < counts[i]; ++c) {
      svm_i32(&s, m.SV[i][c].index);
      svm_i32(&s, 0);
      svm_f64(&s, m.SV[i][c].value);
    }
  return s;
}

}  // namespace tonal_testutil
