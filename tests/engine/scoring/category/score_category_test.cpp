/*
 * Checks the score category's helpers one at a time: clamping, scoring by regression models,
 * piecewise remapping, integration, readiness and the category lists. Most tests build a
 * category_world, write resource names into its units with key, put small models under those names
 * in the package, then call a category that finds them through the shared submod_data. The models
 * are tiny, so each expected score can be worked out by hand. The pack manager is registered
 * through a static call, so one world at a time can hold it.
 */
#include "engine/scoring/category/score_category.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/res/lexical/list_res.h"
#include "engine/res/models/pw_res.h"
#include "engine/scoring/category/pw_map.h"
#include "tests/engine/scoring/scorecalc/testutil/scorecalc_world.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace {

using scorecalc::score_category_base;

TEST(ScoreCategory, ClampScoreBelowTheMaximum) {
  // With flag 1 a value at or over the maximum lands a little under it, by what follows its first
  // decimal: 5.25 loses 0.05 and 5.3 loses nothing. With flag 0 it is simply cut, 7 to 5. The
  // ratio adds that share of the maximum before the cut: 2 + 0.2 * 5 = 3, while 3 + 0.5 * 5 = 5.5
  // becomes 5.
  const struct {
    float value;
    int flag;
    float ratio, want;
  } cases[] = {
      {5.25f, 1, 0, 4.95f},  {5.237f, 1, 0, 4.964f}, {5.3f, 1, 0, 5.0f}, {5.0f, 1, 0, 5.0f},
      {7.0f, 0, 0, 5.0f},    {-1.0f, 1, 0, 0.0f},    {3.0f, 0, 0.5f, 5.0f}, {2.0f, 0, 0.2f, 3.0f},
  };
  for (const auto& c : cases) {
    float v = c.value;
    score_category_base::clamp_score(v, c.flag, c.value, 0, 5, c.ratio);
    EXPECT_NEAR(v, c.want, 1e-5) << c.value << " flag " << c.flag << " ratio " << c.ratio;
  }
  // Unclamped -1: a random amount below 0.1.
  float v = 9;
  score_category_base::clamp_score(v, 1, -1, 0, 5, 0);
  EXPECT_GT(v, 4.9f);
  EXPECT_LE(v, 5.0f);
  std::vector<float> list{-0.3f, 5.7f, 2.5f};
  // The list form only cuts to the range: 5.7 becomes exactly 5, with no lowering.
  score_category_base::clamp_scores(list, 0, 5);
  EXPECT_EQ(list, (std::vector<float>{0, 5, 2.5f}));
}

// The shipped configuration with the package "en" of the test's resources.
class category_world {
 public:
  // data keeps pointers into u and t, and categories keep a pointer to data, so the world must
  // outlive every category made from it.
  category_world() {
    EXPECT_EQ(u.load(), 0);
    u.cfg.res.package = "en";
    mngr.packages = {&en};
    map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(&mngr);
    data.cfg = &u.cfg;
    data.data_mgr = &t.tree;
    data.attr_pools = &t.heap;
  }
  // The registered pointer refers to the member mngr, so it is withdrawn before that member is
  // destroyed.
  ~category_world() { map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(nullptr); }

  void key(const std::string& category, const std::string& k, const std::string& v) {
    scorecalc_test::units::put(u.own, "score_mapping\\" + category, k, v);
  }
  void weights(const std::string& name, const char* text) {
    auto r = std::make_unique<sres::cost_weight_res>();
    EXPECT_EQ(r->LoadFromText(text), 0);
    // The package holds a plain pointer and owned keeps the object alive. The pointer has to be
    // taken before the move; moving the unique_ptr does not move the resource itself.
    en.resources[name] = r.get();
    owned.push_back(std::move(r));
  }
  void pw(const std::string& name, const char* text) {
    auto r = std::make_unique<sres::pw_res>();
    EXPECT_EQ(r->load_from_text_content(text), 0) << text;
    en.resources[name] = r.get();
    owned.push_back(std::move(r));
  }
  std::unique_ptr<score_category_base> category(const std::string& name) {
    auto c = std::make_unique<score_category_base>(name);
    c->set_submod_data(&data);
    return c;
  }

  scorecalc_test::units u;
  scorecalc_test::tree_world t;
  scorecalc::submod_data data;
  fake_res::pack en{"en"};
  fake_res::pack_mngr mngr;
  std::vector<std::unique_ptr<sres::SRes_Resource>> owned;
};

feature_vector features() {
  feature_vector f;
  f.add("a", 1);
  f.add("b", 2);
  return f;
}

// With a = 1 and b = 2, lr_one gives 1 * 1 + 0.5 = 1.5, ADD being the constant term, lr_two gives
// 2 and lr_default gives 3.
TEST(ScoreCategory, ScoresPerResource) {
  category_world w;
  w.weights("lr_one", "a\t1\nADD\t0.5\n");
  w.weights("lr_two", "b\t1\n");
  w.weights("lr_default", "a\t3\n");
  w.key("two", "score_itg_lr_res1", "lr_one");
  w.key("two", "score_itg_lr_res2", "lr_two");
  // Six resources are configured, but the calculator reads at most five, so the sixth yields no
  // score.
  for (int i = 1; i <= 6; ++i) w.key("six", "score_itg_lr_res" + std::to_string(i), "lr_one");
  w.key("any", "score_itg_lr_res1", "lr_one");
  w.key("any", "score_itg_cart_res1", "no_cart");
  w.key("any", "score_itg_smor_res1", "no_smor");
  w.key("any", "score_itg_smor_res2", "no_smor");
  w.key("alias", "score_itg_lr_res1", "lr_paper");

  std::vector<float> scores;
  EXPECT_EQ(w.category("two")->single_score_calculator(features(), scores), 0);
  EXPECT_EQ(scores, (std::vector<float>{1.5f, 2.0f}));

  scores.clear();
  EXPECT_EQ(w.category("six")->single_score_calculator(features(), scores), 0);
  EXPECT_EQ(scores.size(), 5u);

  // lr, then cart, then smor; a missing model scores 0.
  scores.clear();
  EXPECT_EQ(w.category("any")->multi_score_any_calculator(features(), scores), 0);
  EXPECT_EQ(scores, (std::vector<float>{1.5f, 0.0f, 0.0f, 0.0f}));

  // A configured name the package lacks goes through res_alias: the primary, else the default.
  auto alias = w.category("alias");
  // Neither lr_paper nor the primary name is in the package, so the default lr_default scores 3 *
  // 1 = 3.
  alias->res_alias()["lr_paper"] = {0, "lr_made_from_paper", "lr_default"};
  scores.clear();
  EXPECT_EQ(alias->single_score_calculator(features(), scores), 0);
  EXPECT_EQ(scores, (std::vector<float>{3.0f}));

  // No package.
  w.u.cfg.res.package = "fr";
  scores.clear();
  EXPECT_EQ(w.category("two")->single_score_calculator(features(), scores), 1292);
  EXPECT_TRUE(scores.empty());
}

TEST(ScoreCategory, PiecewiseAndIntegration) {
  category_world w;
  // Each row is slope, offset, low end, high end. In pw_split 3 falls in [2, 5] and becomes 1 * 3
  // + 10 = 13; pw_gap leaves the values between 2 and 3 uncovered.
  w.pw("pw_split", "~s score\n1 0 0 2\n1 10 2 5\n");
  w.pw("pw_gap", "~s score\n1 0 0 2\n1 0 3 5\n");
  w.key("pw", "score_itg_pw_res1", "pw_split");
  w.key("pw", "score_itg_pw_res2", "pw_gap");
  w.key("pw_missing", "score_itg_pw_res1", "nothing");
  auto c = w.category("pw");

  std::vector<float> one{9};
  // Element i is remapped by score_itg_pw_res i, so a list of one needs no table and succeeds
  // unchanged.
  EXPECT_EQ(c->multi_score_pw_calculator(one), 0);
  EXPECT_EQ(one, std::vector<float>{9});

  // Element 0 is never remapped; 2 falls in the first of [0, 2] and [2, 5].
  std::vector<float> three{2, 2, 4};
  EXPECT_EQ(c->multi_score_pw_calculator(three), 0);
  EXPECT_EQ(three, (std::vector<float>{2, 2, 4}));
  std::vector<float> gap{0, 3, 2.5f};
  EXPECT_EQ(c->multi_score_pw_calculator(gap), 1290);  // 2.5 lies in no segment and stays
  // 13 shows that the remapping itself does not cut to the 0-5 scale.
  EXPECT_EQ(gap, (std::vector<float>{0, 13, 2.5f}));

  std::vector<float> four{1, 1, 1, 1};
  EXPECT_EQ(c->multi_score_pw_calculator(four), 52);  // no score_itg_pw_res3
  std::vector<float> two{1, 1};
  // Here the key exists but the package has no such resource, which gives another code than a
  // missing key.
  EXPECT_EQ(w.category("pw_missing")->multi_score_pw_calculator(two), 1294);

  // Starting at -1 shows that an empty list writes 0 instead of leaving the variable alone.
  float s = -1;
  EXPECT_EQ(c->multi_score_integration(s, {}), 0);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(c->multi_score_integration(s, {1, 4, 2}), 0);
  EXPECT_EQ(s, 4);  // the default strategy takes the largest
  // The strategy is looked up at each call, so the existing category follows the new key: (1 + 4 +
  // 1) / 3 = 2.
  w.key("pw", "socre_itg_type", "score_itg_avg");
  EXPECT_EQ(c->multi_score_integration(s, {1, 4, 1}), 0);
  EXPECT_EQ(s, 2);
  w.key("pw", "socre_itg_type", "score_itg_none");
  EXPECT_EQ(c->multi_score_integration(s, {1, 4, 1}), 0);
  EXPECT_EQ(s, 0);
}

TEST(ScoreCategory, GetFeaturePw) {
  sres::pw_res r;
  ASSERT_EQ(r.load_from_text_content("~s score\n2 0 0 2\n1 0 3 5\n"), 0);
  // The bounds apply after the mapping: 2 maps to 4 and is cut to 3. On an error code the value
  // stays as it was, both in the gap (1290) and for an unknown key (1282).
  const struct {
    const char* key;
    float value, low, high;
    int code;
    float want;
  } cases[] = {
      {"score", 1, -32767, 32767, 0, 2},   {"score", 2.5f, 0, 5, 1290, 2.5f}, {"score", 4.9f, 0, 5, 0, 4.9f},
      {"score", 2, 0, 3, 0, 3},            {"other", 1, 0, 5, 1282, 1},
  };
  for (const auto& c : cases) {
    float v = c.value;
    EXPECT_EQ(scorecalc::Get_feature_pw(&r, c.key, &v, c.low, c.high), c.code) << c.value;
    EXPECT_FLOAT_EQ(v, c.want) << c.value;
  }
  float v = 1;
  EXPECT_EQ(scorecalc::Get_feature_pw(nullptr, &v, 0, 5), 1282);
}

TEST(ScoreCategory, LoadModelAndTheLists) {
  category_world w;
  auto c = w.category("score_category_base");
  // The category reads the tree through data at each call, so papers added later count. Both the
  // recognised and the standard paper must be there before ready succeeds.
  EXPECT_EQ(c->ready(), -1);  // no rec paper
  w.t.rec_paper(w.u.cfg.flow.rec_paper_name.c_str(), {});
  EXPECT_EQ(c->ready(), -1);  // no standard paper
  w.t.hang_tree("NODE_PAPER");
  EXPECT_EQ(c->ready(), 0);
  EXPECT_TRUE(c->is_eftr_ready());  // no feature list
  EXPECT_EQ(c->calc(), 0);

  auto d = w.category("other");
  // The list holds plain pointers and may name a category twice. Lookup needs the whole name, so
  // "othe" finds nothing.
  scorecalc::category_list list{c.get(), d.get(), c.get()};
  EXPECT_EQ(scorecalc::find_category(list, "other"), d.get());
  EXPECT_EQ(scorecalc::find_category(list, "othe"), nullptr);
  EXPECT_EQ(scorecalc::for_each_category_ready(list), 0);
  EXPECT_EQ(scorecalc::for_each_category_reset(list), 0);
}

}  // namespace
