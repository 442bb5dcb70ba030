// The multi-class classifier's probabilities: pairwise decisions, clamped sigmoids, coupling.
#include "engine/res/svm/multic_svm_classifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/res/models/svm_res.h"

namespace multic_svm_test {

// A linear model over two features with the given class lines and support vectors.
struct model {
  sres::svm_res res;
  explicit model(const std::string& classes, const std::string& vectors = "") {
    const std::string text = "ftrname = 1:f1 2:f2\nthreshold = 0\nkernel_type = 0\n" + classes + vectors;
    EXPECT_EQ(res.load_from_text_content(text.c_str()), 0) << text;
  }
};

struct outcome {
  std::int32_t bind = -1, predict = -1;
  double p = -1;
};

outcome run(model& m, std::vector<float> x = {2, 1}) {
  multic_svm_classifier c;
  c.set_sample(x.data(), static_cast<int>(x.size()));
  outcome o;
  o.bind = c.set_modul(&m.res);
  o.predict = c.predict();
  o.p = c.prob_result();
  return o;
}

TEST(MulticSvmClassifier, Probabilities) {
  const struct {
    const char* what;
    std::string classes, vectors;
    double want, tolerance;
    std::vector<float> x = {2, 1};
  } cases[] = {
      {"one class", "nr_class = 1\nnr_support_vector = 1:0\n", "", 1.0, 0},
      // No support vectors: decision 0, r = 1 / (1 + e^probB) = 0.9; the coupling stops after two
      // iterations near it. The figures below are those of libsvm's coupling, worked by hand.
      {"two classes", "nr_class = 2\nnr_support_vector = 1:0 2:0\nprobA = 1:1\nprobB = 1:-2.1972245773362196\n",  // ln 9
       "", 0.8999998802, 1e-9},
      {"clamped above", "nr_class = 2\nnr_support_vector = 1:0 2:0\nprobA = 1:0\nprobB = 1:-40\n", "", 1 - 1e-7, 1e-12},
      {"clamped below", "nr_class = 2\nnr_support_vector = 1:0 2:0\nprobA = 1:0\nprobB = 1:40\n", "", 3.0e-14, 1e-16},
      // Decision 1 * (1,0).(2,1) - 1 * (0,1).(2,1) - 0.5 = 0.5; f = -0.5.
      {"support vectors of both classes and the pair's threshold",
       "nr_class = 2\nnr_support_vector = 1:1 2:1\nmultic_threshold = 1:0.5\nprobA = 1:-1\nprobB = 1:0\n",
       "1 1:1 2:0\n-1 1:0 2:1\n", 0.6212743142, 1e-9},
      // Three classes whose pairs all favour class 0 equally.
      {"three classes", "nr_class = 3\nnr_support_vector = 1:0 2:0 3:0\nprobA = 1:0 2:0 3:0\nprobB = 1:-4 2:-4 3:0\n",
       "", 0.9643902968, 1e-9, {}},  // probA's three values make the model's dimension 3
  };
  for (const auto& c : cases) {
    model m(c.classes, c.vectors);
    const outcome o = run(m, c.x);
    EXPECT_EQ(o.bind, 0) << c.what;
    EXPECT_EQ(o.predict, 0) << c.what;
    EXPECT_NEAR(o.p, c.want, c.tolerance) << c.what;
  }
}

TEST(MulticSvmClassifier, RefusedModelsAndSamples) {
  const auto fail = static_cast<std::int32_t>(0x80000000);
  {
    multic_svm_classifier c;
    EXPECT_EQ(c.predict(), fail);  // no model
    EXPECT_EQ(c.prob_result(), 0.0);
  }
  const struct {
    const char* what;
    std::string classes, vectors;
  } cases[] = {
      {"no class", "nr_class = 0\n", ""},
      {"five classes: more pairs than the arrays hold", "nr_class = 5\nnr_support_vector = 1:0 2:0 3:0 4:0 5:0\n", ""},
      {"more support vectors counted than listed", "nr_class = 2\nnr_support_vector = 1:1 2:1\n", "1 1:1 2:0\n"},
  };
  for (const auto& c : cases) {
    model m(c.classes, c.vectors);
    const outcome o = run(m);
    EXPECT_EQ(o.predict, fail) << c.what;
    EXPECT_EQ(o.p, 0.0) << c.what;
  }
  // A sample of more values than the record holds never binds (nor one of another dimension).
  model two("nr_class = 1\nnr_support_vector = 1:0\n");
  std::vector<float> big(3001, 1.0f);
  EXPECT_EQ(run(two, big).bind, fail);
  EXPECT_EQ(run(two, {1, 2, 3}).bind, fail);
  // Dimension 0 at binding takes any model.
  EXPECT_EQ(run(two, {}).bind, 0);
}

}  // namespace multic_svm_test
