// The SVM of check 8 as the quality library loads it from its image: models trained here by
// libsvm (regression, two classes, one class) predict the same through the image as directly, a
// feature whose maximum equals its minimum scales to 0, images that do not hold together are
// refused, and TonalInitialize loads element 2 only with tonal_calc_snr_svm 1.
#include <gtest/gtest.h>

#include <libsvm/svm.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/engine/quality/testutil/image_record.h"
#include "tests/engine/quality/testutil/svm_image.h"
#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "tests/engine/quality/testutil/vad_resource.h"
#include "engine/quality/tonal_instance.h"
#include "engine/quality/tonal_pool.h"
#include "engine/quality/tonal_svm.h"

namespace {

// Ten-feature samples (feature 7 constant) with a target, and the libsvm model trained on them.
struct Trained {
  // The training data has to live as long as the model: the support vectors of a model from
  // svm_train point into the nodes in scaled and are not copies.
  std::vector<std::vector<double>> raw;
  std::vector<std::vector<svm_node>> scaled;
  std::vector<double> y;
  std::vector<double> maximum, minimum;
  std::vector<svm_node*> rows;
  svm_problem problem{};
  svm_parameter param{};
  svm_model* model = nullptr;

  // The fixed seed gives the same 60 samples on every run. Features count from 1 in libsvm, so the
  // constant feature 7 is index 6 here. Feature f otherwise spans 40 units starting at -10 * f, so
  // the ranges differ and the scaling matters.
  Trained(int type, int kernel, std::function<double(const std::vector<double>&)> target) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int i = 0; i < 60; ++i) {
      std::vector<double> x(10);
      for (int f = 0; f < 10; ++f) x[f] = f == 6 ? 5.0 : 40.0 * u(rng) - 10.0 * f;
      raw.push_back(x);
      y.push_back(target(x));
    }
    // Starting values beyond any sample, so the first sample replaces both.
    maximum.assign(10, -1e300);
    minimum.assign(10, 1e300);
    for (const auto& x : raw)
      for (int f = 0; f < 10; ++f) maximum[f] = std::max(maximum[f], x[f]), minimum[f] = std::min(minimum[f], x[f]);
    // Scaling needs the final bounds of all samples, so it cannot be done in the loop that draws
    // them.
    for (const auto& x : raw) scaled.push_back(scale(x));
    for (auto& s : scaled) rows.push_back(s.data());
    problem.l = static_cast<int>(raw.size());
    problem.y = y.data();
    problem.x = rows.data();
    // One set of parameters serves all the model types; libsvm reads those its type and kernel
    // use, such as p for the regression and nu for one class. Fields not set here stay zero from
    // the initialiser.
    param.svm_type = type;
    param.kernel_type = kernel;
    param.degree = 3;
    param.gamma = 0.1;
    param.coef0 = 0.5;
    param.cache_size = 10;
    param.eps = 1e-3;
    param.C = 10;
    param.nu = 0.5;
    param.p = 0.1;
    param.shrinking = 1;
    // Keeps libsvm's training progress out of the test output.
    svm_set_print_string_function([](const char*) {});
    model = svm_train(&problem, &param);
  }
  ~Trained() { svm_free_and_destroy_model(&model); }
  // Maps each value to its place between minimum and maximum, so 30 in a range from 0 to 40 gives
  // 0.75. A range of zero gives 0 and avoids 0 / 0. Node indices count from 1 and index -1 ends
  // the vector, as libsvm requires.
  std::vector<svm_node> scale(const std::vector<double>& x) const {
    std::vector<svm_node> n;
    for (int f = 0; f < 10; ++f) {
      const double span = maximum[f] - minimum[f];
      n.push_back({f + 1, span == 0.0 ? 0.0 : (x[f] - minimum[f]) / span});
    }
    n.push_back({-1, 0.0});
    return n;
  }
  std::vector<uint8_t> record() const { return tonal_testutil::image_record(tonal_testutil::svm_image_bytes(*model, maximum, minimum)); }
};

// user is declared before desc because desc is built from its address; the destructor body
// destroys the pool while user is still alive.
struct PoolHolder {
  tonal_testutil::PoolUser user;
  TonalPoolDesc desc = tonal_testutil::chunk_desc(&user);
  tonal::pool* p = nullptr;
  PoolHolder() { EXPECT_EQ(tonal::pool_create(&p, &desc, 0), 0); }
  ~PoolHolder() { tonal::pool_destroy(p); }
};

TEST(TonalSvm, PredictionsThroughTheImageEqualLibsvmsOwn) {
  struct Case {
    const char* name;
    int type, kernel;
    std::function<double(const std::vector<double>&)> target;
  } cases[] = {
      {"regression, radial", EPSILON_SVR, RBF, [](const std::vector<double>& x) { return 100.0 * (x[0] / 40.0) + 3.0 * x[1]; }},
      {"two classes, linear", C_SVC, LINEAR, [](const std::vector<double>& x) { return x[0] > 20.0 ? 7.0 : -3.0; }},
      {"three classes, polynomial", C_SVC, POLY, [](const std::vector<double>& x) { return x[0] > 26.0 ? 2.0 : x[0] > 13.0 ? 1.0 : 0.0; }},
      {"one class, sigmoid", ONE_CLASS, SIGMOID, [](const std::vector<double>&) { return 1.0; }},
  };
  PoolHolder ph;
  for (const Case& c : cases) {
    Trained t(c.type, c.kernel, c.target);
    ASSERT_NE(t.model, nullptr) << c.name;
    const std::vector<uint8_t> rec = t.record();
    tonal::svm_image* m = nullptr;
    ASSERT_EQ(tonal::svm_image_load(rec.data(), &m), 0) << c.name;
    EXPECT_EQ(m->features, 10);
    // The image side gets raw features and has to scale them with the bounds stored in the image;
    // the direct side gets them scaled by Trained. A wrong bound or feature order would thus show
    // as a different prediction.
    for (size_t i = 0; i < t.raw.size(); ++i) {
      int32_t got = 0;
      ASSERT_EQ(tonal::svm_image_predict(m, ph.p, t.raw[i].data(), &got), 0);
      // The image prediction is an integer, so libsvm's double is cut toward zero first: 57.8
      // becomes 57 and -3.6 becomes -3.
      const double want = std::trunc(svm_predict(t.model, t.scale(t.raw[i]).data()));
      EXPECT_EQ(got, static_cast<int32_t>(want)) << c.name << " " << i;
      if (c.type == ONE_CLASS) EXPECT_TRUE(got == 1 || got == -1);
      // The labels used in training must come back, not class numbers such as 0 and 1.
      if (c.type == C_SVC && c.kernel == LINEAR) EXPECT_TRUE(got == 7 || got == -3);
    }
    tonal::svm_image_release(m);
  }
}

// A reference regression image, edited: each edit must be refused.
TEST(TonalSvm, ImagesThatDoNotHoldTogetherAreRefused) {
  Trained t(EPSILON_SVR, RBF, [](const std::vector<double>& x) { return x[0]; });
  const std::string good = tonal_testutil::svm_image_bytes(*t.model, t.maximum, t.minimum);
  // Behind the 84-byte head stand the maximum and minimum tables, 8 bytes for each of ten features
  // in both, so these counts begin at byte 244.
  const size_t classes = 84 + 16 * 10;  // k, T, l
  // The node records fill the end of the image at 16 bytes each, so their start is found by going
  // back T records from the end. T is the second of the three counts.
  const size_t nodes = good.size() - 16 * static_cast<size_t>([&] {
                         int32_t v;
                         std::memcpy(&v, good.data() + classes + 4, 4);
                         return v;
                       }());
  // Overwrites one 32-bit field in a copy of the good image, leaving the length and all other
  // bytes alone.
  auto edit = [&](size_t at, int32_t v) {
    std::string s = good;
    std::memcpy(s.data() + at, &v, 4);
    return s;
  };
  std::string nine = good;  // nine features: the tables shrink by one entry each
  {
    int32_t n9 = 9;
    std::memcpy(nine.data() + 28, &n9, 4);
  }
  // Types run from 0 to 4 in libsvm, so 5 is the first bad one; kernel 4 is the precomputed one. A
  // vector takes 11 records: overwriting record 10 removes its -1, and setting record 1 to index 1
  // repeats the index of record 0. With 60 training samples, l cannot reach 1000.
  struct Case {
    const char* name;
    std::string image;
  } cases[] = {
      {"nine features", nine},
      {"svm type 5", edit(0, 5)},
      {"precomputed kernel", edit(4, 4)},
      {"three classes for a regression", edit(classes, 3)},
      {"one node record too many in T", edit(classes + 4, static_cast<int32_t>((good.size() - nodes) / 16 + 1000))},
      {"class counts above l", edit(classes + 12 + 4 * 2, 1000)},
      {"first vector without its terminator", edit(nodes + 16 * 10, 11)},
      {"indices not ascending", edit(nodes + 16 * 1, 1)},
      {"cut short", good.substr(0, good.size() - 1)},
      {"head only", good.substr(0, 84)},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> rec = tonal_testutil::image_record(c.image);
    // Starts as a non-null value so that the check below proves the loader clears the pointer on
    // refusal.
    tonal::svm_image* m = reinterpret_cast<tonal::svm_image*>(1);
    EXPECT_EQ(tonal::svm_image_load(rec.data(), &m), -1) << c.name;
    EXPECT_EQ(m, nullptr) << c.name;
  }
  tonal::svm_image* m = nullptr;
  const std::vector<uint8_t> rec = tonal_testutil::image_record(good);
  // The unedited image has to load, otherwise the refusals above could have a cause other than the
  // edits.
  ASSERT_EQ(tonal::svm_image_load(rec.data(), &m), 0);
  // The loaded tables are indexed by feature number from 1, so entry 7 here is index 6 of the
  // tables in Trained.
  EXPECT_EQ(m->maximum[7] - m->minimum[7], 0.0);  // feature 7 is constant: it scales to 0
  tonal::svm_image_release(m);
}

// Element 2 is loaded only with tonal_calc_snr_svm 1; a broken image then fails the engine with -1.
TEST(TonalSvm, InitializeLoadsElementTwoOnlyWithTheKeyAtOne) {
  Trained t(EPSILON_SVR, RBF, [](const std::vector<double>& x) { return x[0]; });
  const std::vector<uint8_t> good = t.record();
  // Longer than the 84-byte head, but with a type field far outside libsvm's range.
  const std::vector<uint8_t> broken = tonal_testutil::image_record(std::string(100, '\x7f'));
  // The first case pairs the broken image with key 0: success there shows that the element is not
  // even examined. The last pairs it with key 1 and must fail.
  struct Case {
    const char* text;
    const std::vector<uint8_t>* image;
    int32_t rc;
    bool loaded;
  } cases[] = {
      {"tonal_calc_snr_svm = 0", &broken, 0, false},
      {"tonal_calc_snr_svm = 1", &good, 0, true},
      {"tonal_calc_snr_svm = 1", &broken, -1, false},
  };
  for (const Case& c : cases) {
    tonal_testutil::PoolUser user;
    TonalPoolDesc desc = tonal_testutil::chunk_desc(&user);
    std::vector<uint8_t> model = tonal_testutil::small_vad_resource();
    uint32_t empty = 4;
    void* resources[3] = {model.data(), &empty, const_cast<uint8_t*>(c.image->data())};
    TonalEngine e = nullptr;
    EXPECT_EQ(tonal::initialize(&e, &desc, resources, 3, c.text), c.rc) << c.text;
    // The engine is used and uninitialized only after success.
    if (c.rc == 0) {
      EXPECT_EQ(e->models.svm != nullptr, c.loaded) << c.text;
      EXPECT_EQ(tonal::uninitialize(e), 0);
    }
    // Holds after a failed start as well: initialize has to give back by itself all it had drawn,
    // since no uninitialize follows.
    EXPECT_TRUE(user.chunks.empty());
  }
}

}  // namespace
