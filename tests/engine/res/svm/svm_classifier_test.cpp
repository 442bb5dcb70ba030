/*
 * Checks the decision value of a two-class support vector classifier for its kernels, and the
 * models it refuses. Small models are built from text, then their kernel parameters are set
 * directly. A classifier takes the sample first and the model second, since binding compares their
 * dimensions, and classify then leaves its result in decision().
 */
#include "engine/res/svm/svm_classifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/res/models/svm_res.h"

namespace {

// A model of the given dimension with the given support-vector lines, rho and kernel parameters.
struct model {
  sres::svm_res res;
  model(int dim, const std::string& vectors, double rho, double kernel, double p1 = 0, double p2 = 0, double p3 = 0,
        double p4 = 0) {
    std::string text = "ftrname =";
    // Dimension 2 gives "ftrname = 1:f1 2:f2"; the number of named features is what sets the
    // model's dimension.
    for (int i = 1; i <= dim; ++i) text += " " + std::to_string(i) + ":f" + std::to_string(i);
    text += "\nthreshold = " + std::to_string(rho) + "\n" + vectors;
    EXPECT_EQ(res.load_from_text_content(text.c_str()), 0) << text;
    const double params[] = {kernel, p1, p2, p3, p4};
    // Index 0 is the kernel type and 1 to 4 are p1 to p4, set after loading because the text does
    // not carry them.
    for (int i = 0; i < 5; ++i) res.set_parameter(i, params[i]);
  }
};

double decide(model& m, std::initializer_list<float> x, std::int32_t* rc = nullptr) {
  svm_classifier c;
  c.set_sample(x.begin(), static_cast<int>(x.size()));
  // Starts from a known value, so a refused classification does not report a leftover decision.
  c.set_decision(0);
  c.set_modul(&m.res);
  const std::int32_t r = c.classify();
  if (rc) *rc = r;
  return c.decision();
}

TEST(SvmClassifier, DecisionValuesOfTheKernels) {
  const struct {
    const char* what;
    const char* vectors;
    double kernel, p1, p2, p3, p4;
    // For input (3, 4) and rho 0.5, the linear row gives 2 * 11 - 1.5 - 0.5 = 20 and the
    // polynomial one 2.5^2 - 0.5 = 5.75.
    double want;
  } cases[] = {
      {"no support vectors gives -rho", "", 0, 0, 0, 0, 0, -0.5},
      {"linear", "2 1:1 2:2\n-1 1:0.5 2:0\n", 0, 0, 0, 0, 0, 2 * (1 * 3 + 2 * 4) - 1 * 1.5 - 0.5},
      {"polynomial", "1 1:1 2:0\n", 1, 2, 0, 0.5, 1, std::pow(0.5 * 3 + 1, 2) - 0.5},
      {"rbf of a vector equal to the input is 1", "1.5 1:3 2:4\n", 2, 0, 0.7, 0, 0, 1.5 - 0.5},
      {"rbf", "1 1:3 2:3\n", 2, 0, 0.25, 0, 0, std::exp(-0.25) - 0.5},
      {"sigmoid", "1 1:1 2:1\n", 3, 0, 0, 0.1, -0.2, std::tanh(0.1 * 7 - 0.2) - 0.5},
      {"inverse multiquadric with p2 0.5", "1 1:0 2:0\n", 4, 2, 0.5, 0, 0, 1 / std::sqrt(1 + 4 * 25.0) - 0.5},
  };
  for (const auto& c : cases) {
    model m(2, c.vectors, 0.5, c.kernel, c.p1, c.p2, c.p3, c.p4);
    std::int32_t rc = -1;
    EXPECT_NEAR(decide(m, {3, 4}, &rc), c.want, 1e-6) << c.what;
    EXPECT_EQ(rc, 0) << c.what;
  }
}

TEST(SvmClassifier, RefusedModels) {
  {
    // A sample of 10 values against a model of dimension 12.
    model m(12, "", 0.5, 0);
    svm_classifier c;
    const float x[10] = {};
    c.set_sample(x, 10);
    EXPECT_EQ(c.set_modul(&m.res), static_cast<std::int32_t>(0x80000000u));
  }
  {
    svm_classifier c;
    EXPECT_EQ(c.set_modul(nullptr), static_cast<std::int32_t>(0x80000000u));
    // A refused binding leaves no model to score with, so classify fails as well.
    EXPECT_EQ(c.classify(), static_cast<std::int32_t>(0x80000000u));
  }
  // NaN compares false with both bounds, so a check written only as "below 0 or above 4" would let
  // it through.
  for (double kernel : {5.0, -1.0, static_cast<double>(NAN)}) {
    // A kernel outside 0-4 refuses the model rather than scoring with an undefined kernel.
    model m(2, "1 1:1 2:1\n", 0.5, kernel);
    // Starts at the success value, so the failure code can only come from the call.
    std::int32_t rc = 0;
    decide(m, {1, 1}, &rc);
    EXPECT_EQ(rc, static_cast<std::int32_t>(0x80000000u)) << kernel;
  }
  {
    // Above the sample record's size.
    model m(3001, "", 0.5, 0);
    svm_classifier c;
    c.set_sample(nullptr, 0);
    EXPECT_EQ(c.set_modul(&m.res), static_cast<std::int32_t>(0x80000000u));
    EXPECT_EQ(c.classify(), static_cast<std::int32_t>(0x80000000u));
  }
}

}  // namespace
