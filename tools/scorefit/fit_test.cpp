/*
 * Fits models to seeded synthetic data and checks them twice: against the formula that made the
 * data, and against the engine's reading of the written model. The linear, SVR, split-linear and
 * tree tests share one route: fit, write the text form, load it into a resource, place that in a
 * fake pack, register the fake manager through a static hook, then compare the controller's result
 * with the expected value. Registration must come before the map call, and the hook is cleared at
 * the end because the manager is a local. The monotone map is read from its record without the
 * controller. The logistic, rank correlation and answer-set tests stay within the fitter's own
 * functions.
 */
#include "tools/scorefit/fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/res/lexical/list_res.h"
#include "engine/res/models/cart_res.h"
#include "engine/res/models/pw_res.h"
#include "engine/res/models/split_linear_res.h"
#include "engine/res/models/svm_res.h"
#include "engine/scoring/mapping/mapping_strategies.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace {

using scorefit::linear_model;

// 200 samples of three features: y = 2 a - 0.5 b + 1 (+ noise); c is constant, at the lowest float
// (where a likelihood without phones stays).
struct linear_set {
  // The noise draw happens even when noise_sd is 0, so the generator advances equally and x is the
  // same for any noise level; only y changes.
  linear_set(double noise_sd) {
    std::mt19937 rng(11);
    std::normal_distribution<double> n01(0.0, 1.0);
    for (int i = 0; i < 200; ++i) {
      const double a = n01(rng) * 3 + 10, b = n01(rng) * 50;
      x.push_back({a, b, -3.4028234e38});
      y.push_back(2 * a - 0.5 * b + 1 + noise_sd * n01(rng));
    }
  }
  std::vector<std::string> names{"a", "b", "c"};
  std::vector<std::vector<double>> x;
  std::vector<double> y;
};

// Uses noise-free data, so the fitted numbers can be compared directly with the 2, -0.5 and 1 of
// the generating formula. The engine is then held to that same formula rather than to the fitted
// model's own output.
TEST(Scorefit, RidgeRecoversALinearModelAndWritesTheEnginesForm) {
  linear_set s(0.0);
  // The penalty is almost zero because any real shrinkage would push the weights outside the 1e-6
  // tolerance.
  const linear_model m = scorefit::fit_ridge(s.names, s.x, s.y, 1e-9);
  EXPECT_NEAR(m.weights[0], 2.0, 1e-6);
  EXPECT_NEAR(m.weights[1], -0.5, 1e-6);
  // An exact zero matters here: the column holds about -3.4e38, so even a tiny weight left by
  // rounding would swamp the sum.
  EXPECT_EQ(m.weights[2], 0.0);  // a constant feature carries nothing
  EXPECT_NEAR(m.bias, 1.0, 1e-5);
  // A penalty shrinks the weights; the same data give the same bytes.
  const linear_model shrunk = scorefit::fit_ridge(s.names, s.x, s.y, 50.0);
  EXPECT_LT(std::fabs(shrunk.weights[0]), 2.0);
  EXPECT_EQ(scorefit::cost_weight_file("score_lr", "t", m), scorefit::cost_weight_file("score_lr", "t", m));
  // With no samples, the weight count can only come from the names, hence three zeros.
  EXPECT_TRUE(scorefit::fit_ridge(s.names, {}, {}, 1).weights == std::vector<double>(3, 0.0));

  // The file loads into the engine's resource and the linear strategy computes the model's value.
  testutil::ScratchDir dir("/tmp/scorefit-XXXXXX");
  const std::string path = dir / "score_lr.txt";
  testutil::WriteText(path, scorefit::cost_weight_file("score_lr", "fitted", m));
  sres::cost_weight_res res;
  ASSERT_EQ(res.LoadFromTextFile(path.c_str(), true), 0);
  // The same name appears as the resource's name, as its key in the pack and in the map call; keep
  // the three in step when changing one.
  res.set_name("score_lr");
  fake_res::pack en{"en"};
  en.resources["score_lr"] = &res;
  fake_res::pack_mngr mngr;
  mngr.packages = {&en};
  map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(&mngr);
  feature_vector f;
  f.add("a", 9.0f);
  f.add("b", 20.0f);
  f.add("c", -3.4028234e38f);
  map_stg::mapping_stra_ctrl ctrl;
  // The expected value is 18 - 10 + 1 = 9. The first argument picks the strategy: 0 is the linear
  // one here, while the other tests pass 5, 2 and 4. The last argument is an offset, which this
  // model does not need.
  EXPECT_NEAR(ctrl.map(0, "en", "score_lr", f, 0.0f), 2 * 9 - 0.5 * 20 + 1, 1e-4);
  // The hook is static and would outlive this test, while mngr and the pack are locals, so it is
  // cleared before they go away.
  map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(nullptr);
}

TEST(Scorefit, SvrFitsAndTheEnginesSmorStrategyComputesIt) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<std::vector<double>> x;
  std::vector<double> y;
  for (int i = 0; i < 150; ++i) {
    const double a = u(rng) * 10, b = u(rng) * 200 - 100;
    x.push_back({a, b, 7.0});
    // The target is curved in a and straight in b. As a / 3 runs from 0 to about 3.33, the sine
    // rises to 1 and falls back below 0, which a linear model could not follow.
    y.push_back(2.5 + 2 * std::sin(a / 3) + b / 100);
  }
  const scorefit::svr_model m = scorefit::fit_svr({"a", "b", "c"}, x, y, 10.0, 0.05);
  ASSERT_FALSE(m.coef.empty());
  double err = 0;
  for (std::size_t i = 0; i < x.size(); ++i) err += std::fabs(m.value(x[i]) - y[i]);
  EXPECT_LT(err / static_cast<double>(x.size()), 0.2);
  const std::string text = scorefit::svm_file("score_smor", "fitted", m);
  // The model is fitted again from the same data, so this covers repeatability of the training as
  // well as of the writer.
  EXPECT_EQ(text, scorefit::svm_file("score_smor", "fitted", scorefit::fit_svr({"a", "b", "c"}, x, y, 10.0, 0.05)));

  testutil::ScratchDir dir("/tmp/scorefit-XXXXXX");
  testutil::WriteText(dir / "score_smor.txt", text);
  sres::svm_res res;
  ASSERT_EQ(res.LoadFromTextFile((dir / "score_smor.txt").c_str(), true), 0) << text.substr(0, 600);
  res.set_name("score_smor");
  // The constant column c still counts as a dimension, although min-max normalising turns it into
  // 0 for each sample.
  EXPECT_EQ(res.get_dim_count(), 3);
  fake_res::pack en{"en"};
  en.resources["score_smor"] = &res;
  fake_res::pack_mngr mngr;
  mngr.packages = {&en};
  map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(&mngr);
  for (std::size_t i = 0; i < 10; ++i) {
    feature_vector f;
    f.add("a", static_cast<float>(x[i][0]));
    f.add("b", static_cast<float>(x[i][1]));
    f.add("c", 7.0f);
    map_stg::mapping_stra_ctrl ctrl;
    // Features reach the engine as floats while m.value works in doubles, so the two agree only
    // within a tolerance.
    EXPECT_NEAR(ctrl.map(5, "en", "score_smor", f, 0.0f), m.value(x[i]), 1e-3) << i;
  }
  map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(nullptr);
}

TEST(Scorefit, SplitLinearGradesAndTheEnginesSplitLinearStrategyComputesThem) {
  // A score that bends: steep in a below 2.5, flat above; b is noise, c constant.
  std::mt19937 rng(29);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::normal_distribution<double> n01(0.0, 1.0);
  std::vector<std::vector<double>> x;
  std::vector<double> y;
  for (int i = 0; i < 300; ++i) {
    const double a = u(rng) * 10, b = u(rng);
    x.push_back({a, b, 3.0});
    // The two branches meet at a = 5, where both give 4, so the curve has a bend but no jump. The
    // clamp keeps noisy targets inside the [0, 5] range that the model's own value is clamped to.
    y.push_back(std::clamp((a < 5 ? a * 0.8 : 4 + (a - 5) * 0.2) + 0.1 * n01(rng), 0.0, 5.0));
  }
  const std::vector<std::string> names{"a", "b", "c"};
  // Neighbouring ranges overlap, so a sample can train two grades: a target of 2.0 belongs to the
  // first and second, and 3.8 to the second and third.
  const std::vector<std::pair<double, double>> ranges{{0.0, 2.5}, {1.5, 4.0}, {3.5, 5.0}};
  const scorefit::split_linear_model m = scorefit::fit_split_linear(names, x, y, ranges, 1e-3);
  // A grade needs at least features plus two samples, here 3 + 2 = 5; a thinner range would be
  // dropped and the count would fall below three.
  ASSERT_EQ(m.grades.size(), 3u);
  std::vector<double> predicted;
  double err = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    predicted.push_back(m.value(x[i]));
    err += std::fabs(predicted.back() - y[i]);
  }
  EXPECT_LT(err / static_cast<double>(x.size()), 0.3);
  EXPECT_GT(scorefit::spearman(predicted, y), 0.95);
  // A range with too few samples for its features makes no grade.
  EXPECT_EQ(scorefit::fit_split_linear(names, x, y, {{-2.0, -1.0}}).grades.size(), 0u);
  const std::string text = scorefit::split_linear_file("score_sl", "fitted", m);
  EXPECT_EQ(text, scorefit::split_linear_file("score_sl", "fitted", scorefit::fit_split_linear(names, x, y, ranges, 1e-3)));

  testutil::ScratchDir dir("/tmp/scorefit-XXXXXX");
  testutil::WriteText(dir / "score_sl.txt", text);
  sres::split_linear_res res;
  ASSERT_EQ(res.LoadFromTextFile((dir / "score_sl.txt").c_str(), true), 0) << text;
  res.set_name("score_sl");
  fake_res::pack en{"en"};
  en.resources["score_sl"] = &res;
  fake_res::pack_mngr mngr;
  mngr.packages = {&en};
  map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(&mngr);
  for (std::size_t i = 0; i < 20; ++i) {
    feature_vector f;
    for (std::size_t k = 0; k < names.size(); ++k) f.add(names[k], static_cast<float>(x[i][k]));
    // The text form leaves the offset out, so the caller has to hand m.offset to map as its last
    // argument. With 0 there, the engine's result would lack the mean target that the model adds
    // back.
    map_stg::mapping_stra_ctrl ctrl;
    // The engine reads the normal distribution from a four-decimal table and sums in floats.
    EXPECT_NEAR(ctrl.map(2, "en", "score_sl", f, static_cast<float>(m.offset)), m.value(x[i]), 0.02) << i;
  }
  map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(nullptr);
}

TEST(Scorefit, CartSplitsIntoLinearLeavesAndTheEnginesCartStrategyComputesIt) {
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<std::vector<double>> x;
  std::vector<double> y;
  for (int i = 0; i < 400; ++i) {
    const double a = u(rng) * 5, b = u(rng);
    x.push_back({a, b});
    // The sign of b chooses between two exact lines in a. They average 1 and 4, so splitting on b
    // lowers the expected squared error by about 2.25 a sample, against about 1.56 for the best
    // split on a; b should therefore be split first, leaving leaves that a linear model fits
    // closely.
    y.push_back(b < 0 ? 2 * a + 1 : 4 - a);
  }
  const std::vector<std::string> names{"a", "b"};
  const scorefit::cart_model m = scorefit::fit_cart(names, x, y, 3, 20, 1e-9);
  ASSERT_GE(m.paths.size(), 2u);
  // Each level at most doubles the leaves, so depth 3 allows 2 * 2 * 2 = 8 paths with no more than
  // three conditions each.
  EXPECT_LE(m.paths.size(), 8u);  // depth 3 at most
  for (const auto& p : m.paths) EXPECT_LE(p.conditions.size(), 3u);
  double err = 0;
  for (std::size_t i = 0; i < x.size(); ++i) err += std::fabs(m.value(names, x[i]) - y[i]);
  EXPECT_LT(err / static_cast<double>(x.size()), 0.05);
  const std::string text = scorefit::cart_file("score_cart", "fitted", m);
  EXPECT_EQ(text, scorefit::cart_file("score_cart", "fitted", scorefit::fit_cart(names, x, y, 3, 20, 1e-9)));

  testutil::ScratchDir dir("/tmp/scorefit-XXXXXX");
  testutil::WriteText(dir / "score_cart.txt", text);
  sres::cart_res res;
  ASSERT_EQ(res.LoadFromTextFile((dir / "score_cart.txt").c_str(), true), 0) << text;
  res.set_name("score_cart");
  fake_res::pack en{"en"};
  en.resources["score_cart"] = &res;
  fake_res::pack_mngr mngr;
  mngr.packages = {&en};
  map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(&mngr);
  for (std::size_t i = 0; i < 40; ++i) {
    feature_vector f;
    f.add("a", static_cast<float>(x[i][0]));
    f.add("b", static_cast<float>(x[i][1]));
    map_stg::mapping_stra_ctrl ctrl;
    EXPECT_NEAR(ctrl.map(4, "en", "score_cart", f, 0.0f), m.value(names, x[i]), 1e-3) << i;
  }
  // Too few samples to split: one leaf that holds for every answer.
  const scorefit::cart_model one = scorefit::fit_cart(names, {x[0], x[1]}, {1.0, 2.0});
  ASSERT_EQ(one.paths.size(), 1u);
  sres::cart_res single;
  const std::string one_text = scorefit::cart_file("one", "t", one);
  // This loader is given only the data part, so the head is cut off; 7 is the length of the
  // "[data]\n" marker.
  ASSERT_EQ(single.load_from_text_content(one_text.substr(one_text.find("[data]\n") + 7).c_str()), 0) << one_text;
  single.set_name("one");
  // The manager registered above still points at this pack, so adding an entry is enough and the
  // hook need not be set again.
  en.resources["one"] = &single;
  feature_vector f;
  // Sample 5 was not among the two the single leaf was fitted on, so this also exercises the leaf
  // away from its training points.
  f.add("a", static_cast<float>(x[5][0]));
  f.add("b", static_cast<float>(x[5][1]));
  map_stg::mapping_stra_ctrl ctrl;
  EXPECT_NEAR(ctrl.map(4, "en", "one", f, 0.0f), one.value(names, x[5]), 1e-4);
  map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(nullptr);
}

TEST(Scorefit, LogisticSeparatesTwoClassesAtZero) {
  std::mt19937 rng(3);
  std::normal_distribution<double> n01(0.0, 1.0);
  std::vector<std::vector<double>> x;
  std::vector<bool> on_topic;
  for (int i = 0; i < 300; ++i) {
    // Two in three samples are true, giving 200 against 100. The class centres 0.9 and 0.3 lie six
    // standard deviations apart, so a boundary near the middle misplaces very few.
    const bool on = i % 3 != 0;
    x.push_back({(on ? 0.9 : 0.3) + 0.1 * n01(rng), 100 * n01(rng)});
    on_topic.push_back(on);
  }
  const linear_model m = scorefit::fit_logistic({"integrity", "noise"}, x, on_topic, 1e-3);
  int right = 0;
  // The value is a log-odds, so 0 corresponds to a probability of one half and the sign alone
  // decides the class. The comparison yields a bool that adds 1 for a correct answer.
  for (std::size_t i = 0; i < x.size(); ++i) right += (m.value(x[i]) >= 0) == on_topic[i];
  EXPECT_GE(right, 290);
  EXPECT_GT(m.weights[0], 0.0);
  // Raw weights are not comparable across scales, so each is multiplied by its feature's spread:
  // 100 for the noise and 0.1 for integrity within a class.
  EXPECT_LT(std::fabs(m.weights[1] * 100), std::fabs(m.weights[0] * 0.1));  // noise weighs little
}

TEST(Scorefit, MonotoneMapIsNonDecreasingWithTenPiecesAtMost) {
  // Covers the degenerate inputs as well as the merging. In the case of x equal as floats, offsets
  // of 1e-15 are distinct doubles but vanish in a float, so pieces between them would have no
  // width once read by the engine.
  const struct {
    const char* what;
    std::vector<double> x, y;
    int max_pieces;
  } cases[] = {
      {"no points: identity", {}, {}, 10},
      {"one point: constant", {2.0}, {3.0}, 10},
      {"a violator is pooled", {1, 2, 3, 4}, {1, 3, 2, 4}, 10},
      {"equal x pooled", {1, 1, 2, 2}, {0, 2, 3, 5}, 10},
      {"x equal as floats pooled", {3.19047619, 3.19047619 + 1e-15, 3.19047619 + 2e-15}, {1, 2, 3}, 10},
      {"many points merged to ten pieces", {}, {}, 10},
      {"three pieces", {}, {}, 3},
  };
  // Copies each case by value because the table is const and the loop fills in generated points.
  for (auto c : cases) {
    // The label is part of the logic: empty data whose label contains "pieces" gets 500 generated
    // points, while "no points: identity" must not contain that word, or it would stop testing
    // empty input.
    if (c.x.empty() && std::string(c.what).find("pieces") != std::string::npos) {
      std::mt19937 rng(5);
      std::normal_distribution<double> n01(0.0, 1.0);
      for (int i = 0; i < 500; ++i) {
        const double v = i / 100.0;
        c.x.push_back(v);
        c.y.push_back(std::min(5.0, std::max(0.0, v + 0.3 * n01(rng))));
      }
    }
    const std::vector<scorefit::piece> p = scorefit::fit_monotone(c.x, c.y, c.max_pieces);
    ASSERT_FALSE(p.empty()) << c.what;
    EXPECT_LE(static_cast<int>(p.size()), c.max_pieces) << c.what;
    EXPECT_EQ(p.front().begin, -32767.0) << c.what;
    EXPECT_EQ(p.back().end, 32767.0) << c.what;
    double last = -1e300;
    // Walks the map in steps of 0.37, comparing each value with the previous one; the small slack
    // absorbs rounding where pieces meet. The starting value of last lies below anything the map
    // can return.
    for (double v = -40000; v <= 40000; v += 0.37) {
      if (v > -32767 && v < 32767) {
        const double m = scorefit::map_pieces(p, v);
        EXPECT_GE(m, last - 1e-9) << c.what << " at " << v;
        last = m;
        if (v > 10) v += 1000;  // sparse beyond the data
      }
    }
    // Through the engine's loader: the same values.
    sres::pw_res res;
    const std::string file = scorefit::pw_file("score_final_pw", "t", "score", p);
    ASSERT_EQ(res.load_from_text_content(file.substr(file.find("[data]\n") + 7).c_str()), 0) << c.what << file;
    ASSERT_NE(res.item_at(0), nullptr);
    // The written file must hold exactly one record, so index 0 exists and index 1 gives null.
    EXPECT_EQ(res.item_at(1), nullptr);
    // The probes cover a point far left of the data, where the map is flat for non-empty input,
    // and points in and around the data.
    for (double v : {-100.0, 0.0, 1.5, 2.5, 4.99}) {
      float got = 0;
      ASSERT_TRUE(sres::pw_record_map(res.item_at(0), static_cast<float>(v), &got)) << c.what;
      EXPECT_NEAR(got, scorefit::map_pieces(p, v), 1e-3) << c.what << " at " << v;
    }
  }
  EXPECT_EQ(scorefit::map_pieces(scorefit::fit_monotone({}, {}), 7.0), 7.0);
  EXPECT_EQ(scorefit::map_pieces(scorefit::fit_monotone({2.0}, {3.0}), -5.0), 3.0);
  // The targets 3 and 2 at x = 2 and 3 break the order and are pooled to their mean 2.5, which is
  // what the map must give midway between them.
  const auto pooled = scorefit::fit_monotone({1, 2, 3, 4}, {1, 3, 2, 4});
  EXPECT_NEAR(scorefit::map_pieces(pooled, 2.5), 2.5, 1e-9);
}

TEST(Scorefit, Spearman) {
  EXPECT_NEAR(scorefit::spearman({1, 2, 3, 4}, {10, 20, 30, 40}), 1.0, 1e-12);
  EXPECT_NEAR(scorefit::spearman({1, 2, 3, 4}, {4, 3, 2, 1}), -1.0, 1e-12);
  // The two equal values occupy ranks 2 and 3, so both get 2.5 on either side and the correlation
  // is still 1.
  EXPECT_NEAR(scorefit::spearman({1, 2, 2, 3}, {1, 2, 2, 3}), 1.0, 1e-12);  // ties take average ranks
  EXPECT_EQ(scorefit::spearman({1, 1, 1}, {1, 2, 3}), 0.0);
  EXPECT_EQ(scorefit::spearman({1}, {1}), 0.0);
}

TEST(Scorefit, AnswerEditsAndTheSplit) {
  // Punctuation separates words but the apostrophe does not, so "it's" stays whole and the
  // sentence has ten words.
  const std::vector<std::string> words = scorefit::words_of("The quick brown fox, it's said, jumps over ten dogs.");
  ASSERT_EQ(words.size(), 10u);
  EXPECT_EQ(words[4], "it's");
  // None of these words occurs in the sentence, so the later search for original words cannot
  // mistake a substitute for a kept word.
  const std::vector<std::string> pool{"apple", "river", "seven"};
  // The expected counts follow from round(rate * 10). A silence rate of 0.75 gives 7.5, rounded to
  // 8 pauses that replace words and leave 2 spoken; an insertion rate of 0.2 adds 2 to make 12;
  // omission at 1.0 leaves an empty answer.
  const struct {
    scorefit::edit_kind kind;
    double rate;
    std::size_t spoken_words, pauses;
  } cases[] = {
      {scorefit::edit_kind::substitution, 0.0, 10, 0}, {scorefit::edit_kind::substitution, 0.35, 10, 0},
      {scorefit::edit_kind::omission, 0.5, 5, 0},      {scorefit::edit_kind::insertion, 0.2, 12, 0},
      {scorefit::edit_kind::silence, 0.75, 2, 8},      {scorefit::edit_kind::omission, 1.0, 0, 0},
  };
  for (const auto& c : cases) {
    // Two generators with the same seed are needed because edit_answer advances the one it is
    // given.
    std::mt19937 rng(9), again(9);
    const auto a = scorefit::edit_answer(words, c.rate, c.kind, pool, &rng);
    const auto b = scorefit::edit_answer(words, c.rate, c.kind, pool, &again);
    std::size_t spoken = 0, pauses = 0, kept = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].word, b[i].word);  // seeded: the same answer twice
      // A non-zero pause_ms is what marks an entry as a pause rather than a spoken word.
      if (a[i].pause_ms) {
        ++pauses;
        EXPECT_GE(a[i].pause_ms, 400);
        EXPECT_LE(a[i].pause_ms, 800);
      } else {
        ++spoken;
      }
    }
    for (const auto& s : a) kept += std::find(words.begin(), words.end(), s.word) != words.end();
    EXPECT_EQ(spoken, c.spoken_words) << c.rate;
    EXPECT_EQ(pauses, c.pauses) << c.rate;
    if (c.kind == scorefit::edit_kind::substitution) {
      // For a rate of 0.35, lround takes 3.5 away from zero to 4, so 6 original words must remain.
      EXPECT_EQ(kept, 10 - std::lround(c.rate * 10));
    }
  }
  std::vector<std::string> texts;
  for (int i = 0; i < 40; ++i)
    for (int copy = 0; copy < 3; ++copy) texts.push_back("sentence " + std::to_string(i));
  const std::vector<bool> split = scorefit::training_split(texts, 42);
  EXPECT_EQ(split, scorefit::training_split(texts, 42));
  int train = 0;
  // Copies of a text sit next to each other, so each step of three lands on the first copy of the
  // next text, and train counts distinct texts rather than entries.
  for (std::size_t i = 0; i < texts.size(); i += 3) {
    EXPECT_EQ(split[i], split[i + 1]);
    EXPECT_EQ(split[i], split[i + 2]);
    train += split[i];
  }
  // 70 % of the 40 distinct texts is 28.
  EXPECT_EQ(train, 28);
}

}  // namespace
