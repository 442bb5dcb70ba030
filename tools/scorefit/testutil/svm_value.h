#pragma once
// Tests only: the decision value of an off-topic model on an answer's rejection features as the
// engine's nonsense strategies compute it (each feature standardised with the model's first list
// as means and its second as scales, a missing one counting 0, then the classifier).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/res/models/svm_res.h"
#include "engine/res/svm/svm_classifier.h"

namespace scorefit_road {

inline double engine_svm_value(sres::svm_res& res, const std::map<std::string, double>& rej) {
  const int n = res.get_dim_count();
  std::vector<float> z(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < z.size(); ++i) {
    const auto it = rej.find(res.get_ftrname()[i]);
    const double v = it == rej.end() ? 0.0 : it->second;
    z[i] = res.get_min()[i] != 0.0 ? static_cast<float>((v - res.get_max()[i]) / res.get_min()[i]) : 0.0f;
  }
  svm_classifier c;
  c.set_sample(z.data(), n);
  EXPECT_EQ(c.set_modul(&res), 0);
  EXPECT_EQ(c.classify(), 0);
  return c.decision();
}

}  // namespace scorefit_road
