/*
 * Checks the scores that feature vectors get from small hand-written models, with numbers simple
 * enough to work out on paper. A fixture loads each model, puts it into a fake package and
 * publishes the package manager to the mapping controller; the controller then picks a strategy by
 * type number and a model by package and resource name. The tests are mostly tables of cases, each
 * run through the controller and compared with the wanted score. The published manager is shared
 * state, so fixtures must not overlap in time.
 */
#include "engine/scoring/mapping/mapping_strategies.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/res/lexical/list_res.h"
#include "engine/res/models/cart_res.h"
#include "engine/res/models/split_linear_res.h"
#include "engine/res/models/svm_res.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace {

feature_vector fv(std::initializer_list<std::pair<const char*, float>> items) {
  feature_vector f;
  for (const auto& [n, v] : items) f.add(n, v);
  return f;
}

// The package "en" with the test's model resources, published to the controller.
class mapping_world {
 public:
  // The controller is given the address of mngr, and mngr that of en, so the object must stay
  // where it was built. A second world alive at the same time would replace this one's manager.
  mapping_world() {
    mngr.packages = {&en};
    map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(&mngr);
  }
  // Withdraws the manager before the members are destroyed, so the controller is not left pointing
  // at a dead object.
  ~mapping_world() { map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(nullptr); }

  // The package gets a raw pointer while owned keeps the resource alive; moving the unique_ptr
  // does not move the resource, so the pointer stays good. A failed load is reported but does not
  // stop the test, and the resource is registered all the same.
  void weights(const std::string& name, const char* text) {
    auto r = std::make_unique<sres::cost_weight_res>();
    EXPECT_EQ(r->LoadFromText(text), 0) << text;
    en.resources[name] = r.get();
    owned.push_back(std::move(r));
  }
  void cart(const std::string& name, const char* text) {
    auto r = std::make_unique<sres::cart_res>();
    EXPECT_EQ(r->load_from_text_content(text), 0) << text;
    en.resources[name] = r.get();
    owned.push_back(std::move(r));
  }
  // Returns the model so that a test can still change its parameters after it is registered. The
  // reference holds as long as the world does, even when owned grows.
  sres::svm_res& svm(const std::string& name, const char* text) {
    auto r = std::make_unique<sres::svm_res>();
    EXPECT_EQ(r->load_from_text_content(text), 0) << text;
    auto& ref = *r;
    en.resources[name] = r.get();
    owned.push_back(std::move(r));
    return ref;
  }
  void split_linear(const std::string& name, const std::string& text) {
    auto r = std::make_unique<sres::split_linear_res>();
    const std::string path = dir / (name + ".txt");
    // The stream is a temporary, closed at the end of this statement, so the text is complete on
    // disk before the loader opens the file.
    std::ofstream(path) << text;
    EXPECT_EQ(r->LoadFromTextFile(path.c_str(), true), 0) << text;
    en.resources[name] = r.get();
    owned.push_back(std::move(r));
  }
  float map(int type, const char* res, const feature_vector& f, float offset = 0) {
    return ctrl.map(type, "en", res, f, offset);
  }

  testutil::ScratchDir dir{"/tmp/vek_mapping_XXXXXX"};
  fake_res::pack en{"en"};
  fake_res::pack_mngr mngr;
  map_stg::mapping_stra_ctrl ctrl;
  std::vector<std::unique_ptr<sres::SRes_Resource>> owned;
};

TEST(MappingStrategies, LinearAndController) {
  mapping_world w;
  // Score is 2a - b + 0.5 plus the offset. For a = 1, b = 2 and offset 1 that is 2 - 2 + 0.5 + 1 =
  // 1.5; c has no weight and adds nothing. When the features are all 0 the intercept is left out
  // too, so offset 1 gives 1.0 and not 1.5.
  w.weights("lr", "a\t2\nb\t-1\nADD\t0.5\n");
  const struct {
    const char* what;
    int type;
    const char* package;
    feature_vector f;
    float offset, want;
  } cases[] = {
      {"weighted sum, intercept and offset", 0, "en", fv({{"a", 1}, {"b", 2}, {"c", 9}}), 1, 1.5f},
      {"every feature 0 gives the offset alone", 0, "en", fv({{"a", 0}, {"b", 0}}), 1, 1.0f},
      {"no features gives the offset", 0, "en", fv({}), -2, -2.0f},
      {"not clamped", 0, "en", fv({{"a", 10}}), 0, 20.5f},
      {"unknown type", 6, "en", fv({{"a", 1}}), 1, 0.0f},
      {"no such package", 0, "fr", fv({{"a", 1}}), 1, 0.0f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(w.ctrl.map(c.type, c.package, "lr", c.f, c.offset), c.want) << c.what;
  // A package name of 600 bytes skips the resource: a strategy without a model gives its offset.
  const std::string long_name(600, 'p');
  // With the model the score would be 2 + 0.5 + 1.5 = 4. The result also differs from that of the
  // unknown package "fr", which gives 0 and drops the offset.
  EXPECT_FLOAT_EQ(w.ctrl.map(0, long_name.c_str(), "lr", fv({{"a", 1}}), 1.5f), 1.5f);
  // A missing resource: an empty table, so the offset.
  EXPECT_FLOAT_EQ(w.map(0, "nothing", fv({{"a", 1}}), 0.25f), 0.25f);
}

TEST(MappingStrategies, CdfMatch) {
  mapping_world w;
  // The points (1,0), (2,2), (4,5) map machine to human scores, linearly between neighbours. For a
  // = 1.5 the result is 0 + 0.5 * 2 = 1. For a = 5 the feature is first cut to a_MAX = 3, then 2 +
  // (3 - 2) / (4 - 2) * 3 = 3.5.
  w.weights("cdf",
            "a\t1\na_MAX\t3\na_MIN\t0\nb\t1\nb_MAX\t100\nb_MIN\t-100\nADD\t0\nADD_MAX\t10\nADD_MIN\t-10\n"
            "CDF_MACHINE_1\t1\nCDF_HUMAN_1\t0\nCDF_MACHINE_2\t2\nCDF_HUMAN_2\t2\nCDF_MACHINE_3\t4\nCDF_HUMAN_3\t5\n");
  // A human value without its machine value does not count as a point, so this table has none.
  w.weights("cdf0", "a\t1\na_MAX\t3\na_MIN\t0\nADD_MAX\t10\nADD_MIN\t-10\nCDF_HUMAN_1\t3\n");
  const struct {
    const char* what;
    const char* res;
    feature_vector f;
    float offset, want;
  } cases[] = {
      {"inside the first segment", "cdf", fv({{"a", 1.5f}}), 0, 1.0f},
      {"a machine value maps to its human value", "cdf", fv({{"a", 2}}), 0, 2.0f},
      {"the feature clamped to its upper bound", "cdf", fv({{"a", 5}}), 0, 3.5f},
      {"above the last machine value stays that value", "cdf", fv({{"b", 10}}), 0, 4.0f},
      {"below the first machine value", "cdf", fv({{"b", -3}}), 0.5f, 0.5f},
      {"result clamped to 5", "cdf", fv({{"b", 10}}), 3, 5.0f},
      {"no CDF points: the offset, clamped", "cdf0", fv({{"a", 1}}), 7, 5.0f},
      {"no CDF points: the offset", "cdf0", fv({{"a", 1}}), 2, 2.0f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(w.map(1, c.res, c.f, c.offset), c.want) << c.what;
}

TEST(MappingStrategies, Cart) {
  mapping_world w;
  // For a = 1 the first rule leads to LR1: 2 * 1 + 1 = 3. For a = 0.25 the second leads to LR2: -1
  // * 0.25 = -0.25.
  w.cart("ge", "a>=0.5\tLR1\na<0.5\tLR2\nLR1:\na\t2\nADD\t1\nLR2:\na\t-1\n");
  w.cart("gt", "a>0.5\tLR1\nLR1:\na\t2\n");
  w.cart("noleaf", "a>=0\tLR9\nLR1:\na\t1\n");
  const struct {
    const char* what;
    const char* res;
    feature_vector f;
    float want;
  } cases[] = {
      {"first matching rule's leaf, with its intercept, no offset", "ge", fv({{"a", 1}}), 3.0f},
      {"operator 0 holds within the tolerance", "ge", fv({{"a", 0.5f - 5e-9f}}), 2.0f},
      {"second rule", "ge", fv({{"a", 0.25f}}), -0.25f},
      {"operator 1 fails within the tolerance: no rule, the previous score", "gt", fv({{"a", 0.5f - 5e-9f}}), 0.0f},
      {"a rule without its leaf scores an empty set", "noleaf", fv({{"a", 1}}), 0.0f},
      {"no resource", "missing", fv({{"a", 1}}), 0.0f},
  };
  // An offset of 10 is passed in each case and appears in no wanted score, so a strategy that
  // started adding it would fail here.
  for (const auto& c : cases) EXPECT_FLOAT_EQ(w.map(4, c.res, c.f, 10), c.want) << c.what;
}

TEST(MappingStrategies, SvmRegions) {
  mapping_world w;
  // A and B only choose the region: each score is compared with its own SVM_THRESHOLD. C, D and E
  // hold nothing but an intercept, so the result (4, 3 or 2) tells which one was used.
  w.weights("A", "a\t1\nSVM_THRESHOLD\t1\n");
  w.weights("B", "b\t1\nSVM_THRESHOLD\t1\n");
  w.weights("C", "ADD\t4\n");
  w.weights("D", "ADD\t3\n");
  w.weights("E", "ADD\t2\n");
  const struct {
    const char* what;
    // Five names are needed, in the order A to E; comma, semicolon, colon and blank all separate
    // them.
    const char* names;
    feature_vector f;
    float offset, want;
  } cases[] = {
      {"both above: C", "A,B;C:D, E", fv({{"a", 2}, {"b", 2}}), 0, 4.0f},
      {"both below: E", "A,B,C,D,E", fv({{"a", 0.5f}, {"b", 0.5f}}), 0, 2.0f},
      {"a equal to its threshold: D whatever b is", "A,B,C,D,E", fv({{"a", 1}, {"b", 5}}), 0, 3.0f},
      {"mixed sides: D", "A,B,C,D,E", fv({{"a", 2}, {"b", 0.5f}}), 0, 3.0f},
      {"offset and clamp", "A,B,C,D,E", fv({{"a", 2}, {"b", 2}}), 3, 5.0f},
      {"four names: empty sets", "A,B,C,D", fv({{"a", 2}, {"b", 2}}), 0.5f, 0.5f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(w.map(3, c.names, c.f, c.offset), c.want) << c.what;
}

TEST(MappingStrategies, Smor) {
  mapping_world w;
  // Features are scaled to 0..1 by their bounds: a = 1 of 0..2 and b = 2 of 0..4 both become 0.5.
  // The product with the vector (1, 1) is 1, and less the threshold 0.5 this gives 0.5.
  auto& m = w.svm("smor", "ftrname = 1:a 2:b\nmax = 1:2 2:4\nmin = 1:0 2:0\nthreshold = 0.5\n1 1:1 2:1\n");
  for (int i = 0; i < 5; ++i) m.set_parameter(i, 0);
  // Here b has equal bounds and counts as 0, which avoids a division by zero; a = 2 becomes 1, so
  // the value is 1 - 0.5 = 0.5.
  auto& flat = w.svm("flat", "ftrname = 1:a 2:b\nmax = 1:2 2:0\nmin = 1:0 2:0\nthreshold = 0.5\n1 1:1 2:1\n");
  for (int i = 0; i < 5; ++i) flat.set_parameter(i, 0);
  auto& short_lists = w.svm("short", "ftrname = 1:a 2:b\nmax = 1:2\nmin = 1:0\nthreshold = 0.5\n");
  for (int i = 0; i < 5; ++i) short_lists.set_parameter(i, 0);
  const struct {
    const char* what;
    const char* res;
    feature_vector f;
    float want;
  } cases[] = {
      {"decision value of the normalised features, no offset", "smor", fv({{"a", 1}, {"b", 2}}), 0.5f},
      {"every raw feature 0 keeps the previous score", "smor", fv({{"a", 0}}), 0.0f},
      {"equal bounds normalise to 0", "flat", fv({{"a", 2}, {"b", 3}}), 0.5f},
      {"lists shorter than the dimension refuse the model", "short", fv({{"a", 1}}), 0.0f},
      {"no model", "missing", fv({{"a", 1}}), 0.0f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(w.map(5, c.res, c.f, 3), c.want) << c.what;
}

std::string split_model(double lo, double hi) {
  // One grade, one feature x: beta 1, mean 0, inverse cross-product 0; n 1, variance 0.5, so the
  // standard error is 1.
  return "[head]\nname = sl\nres_type_id = 12\ndata_size = 1\n[data]\nGlobal:\n1 1 1\nGrade1:\n"
         "Model_0_Score_Range::\n" + std::to_string(lo) + " " + std::to_string(hi) +
         "\nModel_0_Case_Count::\n1\nModel_0_Var::\n0.5\nModel_0_Coeffients::\nx 1 0 0\nADD_x 0\n";
}

TEST(MappingStrategies, SplitLinearAndTheNormalTable) {
  EXPECT_DOUBLE_EQ(map_stg::normal_cdf(3.05), 0.9998);  // the last row at column 5
  // A negative argument is mirrored: one minus the value for its absolute value.
  EXPECT_DOUBLE_EQ(map_stg::normal_cdf(-0.5), 1 - 0.6915);
  EXPECT_DOUBLE_EQ(map_stg::normal_cdf(0), 0.5);
  EXPECT_DOUBLE_EQ(map_stg::normal_cdf(1.96), 0.975);
  EXPECT_DOUBLE_EQ(map_stg::normal_cdf(9), 1.0);

  mapping_world w;
  // The prediction for x = 2 is 2, so the upper bound lies at (0.04 - 2) / 1 = -1.96 and the lower
  // one is far out in the tail. The kept score is 2 plus the offset 0.5.
  w.split_linear("kept", split_model(-100, 0.04));     // P = 1 - 0.9750 = 0.025
  w.split_linear("dropped", split_model(-100, 0.03));  // P = 1 - 0.9756 = 0.0244
  w.split_linear("wide", split_model(-100, 100));
  const struct {
    const char* what;
    const char* res;
    float offset, want;
  } cases[] = {
      {"P of 0.025 is kept", "kept", 0.5f, 2.5f},
      {"P below 0.025 gives weight 0: 0 even with an offset", "dropped", 0.5f, 0.0f},
      {"clamped to 5", "wide", 4, 5.0f},
      {"no model", "missing", 1, 0.0f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(w.map(2, c.res, fv({{"x", 2}}), c.offset), c.want) << c.what;

  // The coefficient sets are used once: a second process without a new resource gives 0.
  map_stg::mapping_score_split_linear s;
  s.set_features(fv({{"x", 2}}));
  s.set_feature_resource(&w.en, "wide");
  EXPECT_FLOAT_EQ(s.process(), 2.0f);
  EXPECT_FLOAT_EQ(s.process(), 0.0f);
}

}  // namespace
