// The free-text calculator base: its configuration and the comparison steps over scripted
// answers, recognised words and confusion-network cells.
#include "engine/features/freetxt/freetxt_base.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/features/featextract/testutil/featextract_world.h"
#include "engine/features/freetxt/freetxt_factory.h"
#include "tests/engine/features/freetxt/testutil_words.h"

namespace freetxt_base_test {

using eftr::onebest_rec;
using eftr::word_list;

std::vector<onebest_rec> heard(const std::vector<std::pair<const char*, float>>& words) {
  std::vector<onebest_rec> out;
  for (const auto& [w, g] : words) out.push_back({w, 0, 0, 0, g});
  return out;
}

// The base with a filter of the shipped list, chosen by the configuration's "filter".
struct base_world {
  freetxt_test::word_world words;
  eftr::eftr_filter_factory filters;
  featextract_test::units u;
  eftr::freetxt_calculator_base calc;
  explicit base_world(const char* filter = "com_filter") {
    EXPECT_EQ(filters.produce(eftr::k_freetxt_filters), 0);
    filters.set_context(words.resources());
    EXPECT_EQ(filters.warm_data(), 0);
    EXPECT_EQ(u.load(), 0);
    calc.set_name("base");
    cfgunit_ini* own = featextract_test::unit_at(&u.own, "feature_extract\\base");
    if (filter) own->put_item("filter", filter, 0);
    own->put_item("rec_threshold", "0.5", 0);
    calc.init(&u.cfg, "feature_extract");
    EXPECT_EQ(calc.load_res(&filters), 0);
    EXPECT_EQ(calc.check(), 0);
  }
};

TEST(FreetxtBase, CheckReadsTheThresholdAndFindsTheFilter) {
  base_world w("stop_words-stemmer");
  EXPECT_FLOAT_EQ(w.calc.rec_threshold(), 0.5f);
  EXPECT_EQ(w.calc.filter(), w.filters.find("stop_words-stemmer"));
  base_world none("no_such_filter");
  EXPECT_EQ(none.calc.filter(), nullptr);
  EXPECT_EQ(w.calc.load_res(nullptr), -1);
}

struct hit_case {
  const char* what;
  const char* filter;
  std::vector<word_list> answers;
  std::vector<std::pair<const char*, float>> words;
  float hit;   // answer_hit_rate at threshold 0.5
  float wfre;  // answer_hit_rate_wfre at threshold 0.5
};

TEST(FreetxtBase, HitRatesOverTheOneBestWords) {
  const float ln2_3 = static_cast<float>(std::log(2.0) / std::log(3.0));
  const hit_case cases[] = {
      {"all words dropped", "stop_words", {{"the", "a"}}, {{"the", 0.9f}}, 0.0f, 0.0f},
      {"no answers", "com_filter", {}, {{"cat", 0.9f}}, 0.0f, 0.0f},
      {"heard above and below", "com_filter", {{"cat"}}, {{"cat", 0.1f}, {"cat", 0.9f}}, 1.0f, 1.0f},
      {"below only", "com_filter", {{"cat"}}, {{"cat", 0.5f}}, 0.0f, 0.0f},  // strictly above
      {"twice in the answer, heard three times", "com_filter", {{"go", "go"}},
       {{"go", 0.9f}, {"go", 0.9f}, {"go", 0.9f}}, 1.0f, 1.0f},
      {"twice in the answer, heard once", "com_filter", {{"go", "go"}}, {{"go", 0.9f}}, 1.0f, ln2_3},
      {"plain filter discards other words", "com_filter", {{"run", "fast"}}, {{"runs", 0.9f}}, 0.0f, 0.0f},
      {"stems place a word", "stemmer", {{"runs", "fast"}}, {{"running", 0.9f}}, 0.5f, 0.5f},
      {"markers never count", "com_filter", {{"</s>"}}, {{"</s>", 0.9f}}, 0.0f, 0.0f},
      {"best of the answers", "com_filter", {{"a", "b"}, {"c"}}, {{"c", 0.9f}}, 1.0f, 1.0f},
  };
  for (const hit_case& c : cases) {
    SCOPED_TRACE(c.what);
    base_world w(c.filter);
    const auto words = heard(c.words);
    EXPECT_FLOAT_EQ(w.calc.answer_hit_rate(c.answers, words, 0.5f), c.hit);
    EXPECT_FLOAT_EQ(w.calc.answer_hit_rate_wfre(c.answers, words, 0.5f), c.wfre);
    EXPECT_TRUE(w.calc.valid());
  }
}

TEST(FreetxtBase, TheNearerCandidateWins) {
  // "runs" and "running" both match "ran" by base form; normalised (stemmer first) they are
  // "run" and "run": one key. With the synonym filter alone the candidates stay "runs" and
  // "running", and "rans" is nearer to "runs".
  base_world w("synonym");
  EXPECT_EQ(w.calc.closest_candidate({"running", "runs"}, "rans"), "runs");
  EXPECT_EQ(w.calc.closest_candidate({"abc", "abd"}, "abx"), "abc");  // equal distance: the first
  EXPECT_EQ(w.calc.closest_candidate({std::string(40, 'a') + "b", std::string(40, 'a')}, std::string(40, 'a')),
            std::string(40, 'a'));  // whole words, no cut at 25 characters
  const std::vector<word_list> answers = {{"runs", "running"}};
  // "ran" goes to the key of "running" or "runs", whichever is nearer to "ran": "runs".
  EXPECT_FLOAT_EQ(w.calc.answer_hit_rate(answers, heard({{"ran", 0.9f}}), 0.5f), 0.5f);
}

TEST(FreetxtBase, UnhitRate) {
  base_world w("com_filter");
  const std::vector<word_list> answers = {{"cat", "sat"}};
  const auto words = heard({{"cat", 0.9f}, {"dog", 0.2f}, {"sat", -1.0f}, {"</s>", 0.9f}});
  EXPECT_FLOAT_EQ(w.calc.answer_unhit_rate(answers, words, -FLT_MAX, 0, 0.0f), 2.0f / 3);  // dog, and sat at -1
  EXPECT_FLOAT_EQ(w.calc.answer_unhit_rate(answers, words, 0.0f, 0, 0.0f), 0.5f);         // cat, dog heard
  EXPECT_FLOAT_EQ(w.calc.answer_unhit_rate(answers, heard({}), 0.0f, 0, 0.0f), 0.0f);
  base_world none("no_such_filter");
  EXPECT_EQ(none.calc.answer_unhit_rate(answers, words, 0.0f, 0, 0.0f), 0.0f);
  EXPECT_FALSE(none.calc.valid());  // never the FAIL code as a value
}

TEST(FreetxtBase, NetworkRates) {
  base_world w("com_filter");
  const std::vector<eftr::cn_cell_list> cells = {{{"cat", 0, 0.6f}, {"cap", 0, 0.3f}}, {{"cat", 0, 0.8f}, {"<s>", 0, 1.0f}}};
  EXPECT_FLOAT_EQ(w.calc.cn_answer_hit_rate({{"cat", "sat"}}, cells), 0.4f);  // the largest weight of cat
  const float wfre = static_cast<float>(std::log(1.0 + 0.8) / std::log(2.0));
  EXPECT_FLOAT_EQ(w.calc.cn_answer_hit_rate_wfre({{"cat"}}, cells), wfre);
}

TEST(FreetxtBase, RbmRegressionWithAndWithoutRawInputs) {
  base_world w;
  eftr::rbm_ww_model m;
  m.weights = {{1.0f, 0.0f}, {0.0f, -1.0f}};
  m.bias = {0.0f, 0.0f};
  const std::vector<float> x = {1.0f, 2.0f};
  const double h0 = 1.0 / (1.0 + std::exp(-1.0)), h1 = 1.0 / (1.0 + std::exp(2.0));
  // hidden + inputs + 1 weights: the raw inputs come first.
  EXPECT_NEAR(w.calc.rbm_regression(x, m, {0.5f, 1, 1, 1, 1}), 0.5 + 1 + 2 + h0 + h1, 1e-5);
  EXPECT_NEAR(w.calc.rbm_regression(x, m, {0.5f, 2, 3}), 0.5 + 2 * h0 + 3 * h1, 1e-5);
  EXPECT_NEAR(w.calc.rbm_regression(x, m, {0.5f, 2, 3, 7}), 0.5 + 2 * h0 + 3 * h1, 1e-5);  // any other length
  EXPECT_EQ(w.calc.rbm_regression({}, m, {1, 1, 1}), 0.0f);
  EXPECT_TRUE(w.calc.valid());
  EXPECT_EQ(w.calc.rbm_regression(x, m, {0.5f}), 0.0f);  // too few weights
  EXPECT_FALSE(w.calc.valid());
  w.calc.reset();
  EXPECT_EQ(w.calc.rbm_regression({1.0f}, m, {0, 1, 1}), 0.0f);  // an input shorter than a row
  EXPECT_FALSE(w.calc.valid());
}

TEST(FreetxtBase, TfIdfRates) {
  base_world w("stemmer");
  const std::vector<word_list> answers = {{"runs", "fast"}, {"played"}};
  eftr::tfidf_maps maps = {{{"runs", 0.25f}, {"fast", 0.75f}}, {{"played", 1.0f}}};
  const std::vector<float> norms = {1.0f, 2.0f, 3.0f};
  EXPECT_FLOAT_EQ(w.calc.tf_idf_hit(answers, heard({{"running", 0.9f}, {"fast", 0.1f}}), &maps, norms, 0.5f), 0.25f);
  EXPECT_FLOAT_EQ(w.calc.tf_idf_hit(answers, heard({{"playing", 0.9f}}), &maps, norms, 0.5f), 0.5f);
  const std::vector<eftr::cn_cell_list> cells = {{{"fast", 0, 0.5f}, {"fast", 0, 0.9f}}, {{"running", 0, 0.4f}}};
  EXPECT_FLOAT_EQ(w.calc.cn_tf_idf_hit(answers, cells, &maps, norms, 2.0f), (0.25f * 0.4f + 0.75f * 0.9f) * 2.0f);
  EXPECT_TRUE(w.calc.valid());
  const std::vector<float> zero = {0.0f, 0.0f};
  EXPECT_EQ(w.calc.tf_idf_hit(answers, heard({{"runs", 0.9f}}), &maps, zero, 0.5f), 0.0f);  // a norm of 0
  EXPECT_TRUE(w.calc.valid());
  eftr::tfidf_maps short_maps = {maps[0]};
  EXPECT_EQ(w.calc.tf_idf_hit(answers, heard({{"runs", 0.9f}}), &short_maps, norms, 0.5f), 0.0f);
  EXPECT_FALSE(w.calc.valid());
  w.calc.reset();
  EXPECT_EQ(w.calc.cn_tf_idf_hit(answers, cells, &maps, {1.0f}, 1.0f), 0.0f);
  EXPECT_FALSE(w.calc.valid());
}

}  // namespace freetxt_base_test
