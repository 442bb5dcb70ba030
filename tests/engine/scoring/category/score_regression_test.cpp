#include "engine/scoring/category/score_regression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "engine/data/pools/network_evidence.h"
#include "engine/control/named/named_data.h"
#include "engine/res/lexical/list_res.h"
#include "tests/engine/scoring/scorecalc/testutil/scorecalc_world.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace {

using scorecalc::score_regression_chpt;

// The shipped configuration, a current item with a standard paper and a recognised paper whose
// root carries the feature list, and the package "en" of the test's models.
class regression_world {
 public:
  regression_world() {
    EXPECT_EQ(u.load(), 0);
    u.cfg.res.package = "en";
    u.cfg.score_mapping.min_score = 0;
    u.cfg.score_mapping.max_score = 5;
    mngr.packages = {&en};
    en.make = [] { return std::unique_ptr<sres::SRes_Resource>(new sres::cost_weight_res()); };
    map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(&mngr);
    data.cfg = &u.cfg;
    data.data_mgr = &t.tree;
    data.attr_pools = &t.heap;
    rec = t.rec_paper(u.cfg.flow.rec_paper_name.c_str(), {});
    paper = t.hang_tree("NODE_PAPER");
    put_private_record(&t.heap, rec->get_root(), "score_eftr", &eftr, 0, 0x101, 4, false);
  }
  ~regression_world() { map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(nullptr); }

  void key(const std::string& k, const std::string& v) {
    scorecalc_test::units::put(u.own, "score_mapping\\score_regression_chpt", k, v);
  }
  void weights(const std::string& name, const char* text) {
    auto r = std::make_unique<sres::cost_weight_res>();
    EXPECT_EQ(r->LoadFromText(text), 0);
    r->set_name(name.c_str());
    en.resources[name] = r.get();
    owned.push_back(std::move(r));
  }
  // A "node" of the standard paper with its model text.
  void paper_model(const char* node_name, const char* text) {
    DOMElement* n = paper->create_child(paper->get_root(), -1, "node", paper_info_mgr_i::kind_paper, 1, 1);
    put_private_attr_text(&t.heap, n, "node_name", node_name);
    put_private_attr_text(&t.heap, n, "content", text);
  }
  std::unique_ptr<score_regression_chpt> chapter() {
    auto c = std::make_unique<score_regression_chpt>("score_regression_chpt");
    c->set_submod_data(&data);
    return c;
  }
  float stored(const char* name) {
    float v = -99;
    get_ref_attr(name, rec->get_root(), &t.tree, &v);
    return v;
  }
  std::string text(const char* name) {
    std::string s;
    get_private_attr_text(name, rec->get_root(), &s);
    return s;
  }

  scorecalc_test::units u;
  scorecalc_test::tree_world t;
  scorecalc::submod_data data;
  fake_res::pack en{"en"};
  fake_res::pack_mngr mngr;
  std::vector<std::unique_ptr<sres::SRes_Resource>> owned;
  eftr::score_list eftr{{"a", {1.0f, true}}, {"b", {2.0f, true}}, {"correct_value", {0.6f, true}}};
  paper_info_mgr* rec = nullptr;
  paper_info_mgr* paper = nullptr;
};

TEST(ScoreRegression, ChapterScoresClampIntegrateAndOutput) {
  regression_world w;
  w.weights("lr_high", "a\t2\nADD\t3.7\n");   // 5.7
  w.weights("lr_low", "a\t-1\nADD\t0.7\n");   // -0.3
  w.key("score_itg_lr_res1", "lr_high");
  w.key("score_itg_lr_res2", "lr_low");
  w.key("socre_itg_type", "score_itg_avg");
  w.u.cfg.flow.is_output_str = true;
  w.u.cfg.score_mapping.regression_chpt.score_name = "total_score";
  auto c = w.chapter();
  ASSERT_EQ(c->ready(), 0);
  ASSERT_EQ(c->calc(), 0);
  EXPECT_EQ(w.text("score_arr_str"), "5.000000\t0.000000\t");
  EXPECT_FLOAT_EQ(w.stored("total_score"), 2.5f);

  // Deletion deduction: "correct_value" 0.6 under the threshold 0.8 divides by 5^0.2.
  w.u.cfg.score_mapping.regression_chpt.do_del_deduction = true;
  w.u.cfg.score_mapping.regression_chpt.del_deduction_thr = 0.8f;
  c->reset();
  ASSERT_EQ(c->ready(), 0);
  ASSERT_EQ(c->calc(), 0);
  EXPECT_NEAR(w.stored("total_score"), 2.5 / std::pow(5.0, 0.2), 1e-5);
  w.eftr[2].second.score = 0.8f;
  c->reset();
  ASSERT_EQ(c->ready(), 0);
  ASSERT_EQ(c->calc(), 0);
  EXPECT_FLOAT_EQ(w.stored("total_score"), 2.5f);

  // Paper factors K and B.
  set_ref_attr(w.paper->get_root(), "K", 2.0f, k_attr_kind_output, &w.t.heap);
  set_ref_attr(w.paper->get_root(), "B", -1.0f, k_attr_kind_output, &w.t.heap);
  c->reset();
  ASSERT_EQ(c->ready(), 0);
  ASSERT_EQ(c->calc(), 0);
  EXPECT_FLOAT_EQ(w.stored("total_score"), 4.0f);
}

// A sub-score follows the words heard: with the deduction by words, a word left out (16) or said
// as another word (128) is not read right, a word heard beside the paper's (32) and the alignment's
// silences are none of its words; below three in four words read right the sub-score is divided
// by 5 to the power of the shortfall. (The misreading "I often apples garden oranges." of "I like
// apples and oranges." keeps three of its five words.)
TEST(ScoreRegression, SubScoreDeductionCountsTheWordsReadRight) {
  constexpr int sil = -1;  // an alignment's silence, coded 0
  const struct {
    const char* reading;
    std::vector<int> codes;
    float right;
  } cases[] = {
      {"every word read", {sil, 0, 0, 0, 0, 0, sil}, 1.0f},
      {"two of five said as others, a word heard beside", {0, 128, 0, 32, 128, 0}, 0.6f},
      {"one of five said as another", {0, 0, 128, 0, 0}, 0.8f},
      {"two of four left out", {0, 16, 16, sil, 0}, 0.5f},
      {"no words", {}, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reading);
    regression_world w;
    w.weights("itg", "ADD\t3.89\n");
    scorecalc_test::units::put(w.u.own, "score_mapping\\score_regression_muti_chpt_lr", "score_itg_lr_res1", "itg");
    auto& cfg = *w.u.cfg.score_mapping.regression_muti_chpt_items.at("score_regression_muti_chpt_lr");
    cfg.score_name = "integrity_score";
    cfg.do_del_deduction = true;
    cfg.del_deduction_thr = 0.75f;
    cfg.del_deduction_by_words = true;
    DOMElement* s = w.rec->create_child(w.rec->get_root(), -1, "sentence", paper_info_mgr_i::kind_paper, 1, 1);
    for (int code : c.codes) {
      DOMElement* word = w.rec->create_child(s, -1, "word",
                                             code == sil ? paper_info_mgr_i::kind_sil : paper_info_mgr_i::kind_paper, 1, 1);
      put_private_value(&w.t.heap, word, "dp_message", static_cast<std::int32_t>(code == sil ? 0 : code), 1);
    }
    EXPECT_FLOAT_EQ(scorecalc::paper_words_read_right(w.rec), c.right);
    auto itg = std::make_unique<scorecalc::score_regression_muti_chpt>("score_regression_muti_chpt_lr");
    itg->set_submod_data(&w.data);
    ASSERT_EQ(itg->ready(), 0);
    ASSERT_EQ(itg->calc(), 0);
    const double expected = c.right < 0.75f ? 3.89 / std::pow(5.0, 0.75 - c.right) : 3.89;
    EXPECT_NEAR(w.stored("integrity_score"), expected, 1e-4);
    // Without the words the deduction reads "correct_value" (0.6 in the feature list).
    cfg.del_deduction_by_words = false;
    itg->reset();
    ASSERT_EQ(itg->ready(), 0);
    ASSERT_EQ(itg->calc(), 0);
    EXPECT_NEAR(w.stored("integrity_score"), 3.89 / std::pow(5.0, 0.15), 1e-4);
  }
}

// An answer the off-topic check refused (its verdict on the recognised paper's root) that was scored
// without the speech network's evidence: the models fitted before the network cannot tell another
// text's reading from the paper's (a chapter of other texts got full marks beside its refusal), so
// its total, sub-scores and word scores are 0. With the network's evidence, or not refused, the
// models' scores stand.
TEST(ScoreRegression, AnAnswerRefusedWithoutTheNetworkScoresNothing) {
  const struct {
    const char* answer;
    bool network;
    const char* verdict;  // "is_rejected", or none
    float total, accuracy, word;
  } cases[] = {
      {"refused without the network", false, "true", 0.0f, 0.0f, 0.0f},
      {"refused with the network", true, "true", 5.0f, 3.0f, 4.0f},
      {"not refused without the network", false, "false", 5.0f, 3.0f, 4.0f},
      {"no verdict without the network", false, nullptr, 5.0f, 3.0f, 4.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    regression_world w;
    w.weights("lr", "a\t2\nADD\t3.7\n");  // 5.7, clamped to 5
    w.weights("acc", "ADD\t3\n");
    w.weights("word", "a\t1\nADD\t3\n");
    w.key("score_itg_lr_res1", "lr");
    w.u.cfg.score_mapping.regression_chpt.score_name = "total_score";
    scorecalc_test::units::put(w.u.own, "score_mapping\\score_regression_muti_chpt_pron", "score_itg_lr_res1", "acc");
    w.u.cfg.score_mapping.regression_muti_chpt_items.at("score_regression_muti_chpt_pron")->score_name = "accuracy_score";
    scorecalc_test::units::put(w.u.own, "score_mapping\\score_regression_word", "score_itg_lr_res1", "word");
    if (c.network)
      put_heap_value(&w.t.heap, netev::k_heard_words_attr, w.rec->get_root(), std::int32_t{4}, 0x101);
    if (c.verdict) put_private_attr_text(&w.t.heap, w.rec->get_root(), "is_rejected", c.verdict);
    DOMElement* s = w.rec->create_child(w.rec->get_root(), -1, "sentence", paper_info_mgr_i::kind_paper, 1, 1);
    DOMElement* word = w.rec->create_child(s, -1, "word", paper_info_mgr_i::kind_paper, 1, 1);
    eftr::score_list own{{"a", {1.0f, true}}};
    put_private_record(&w.t.heap, word, "score_eftr", &own, 0, 0x101, 4, false);

    auto total = w.chapter();
    auto accuracy = std::make_unique<scorecalc::score_regression_muti_chpt>("score_regression_muti_chpt_pron");
    auto words = std::make_unique<scorecalc::score_regression_word>("score_regression_word");
    accuracy->set_submod_data(&w.data);
    words->set_submod_data(&w.data);
    for (scorecalc::score_category_i* cat : {static_cast<scorecalc::score_category_i*>(total.get()),
                                             static_cast<scorecalc::score_category_i*>(accuracy.get()),
                                             static_cast<scorecalc::score_category_i*>(words.get())}) {
      ASSERT_EQ(cat->ready(), 0) << cat->name();
      ASSERT_EQ(cat->calc(), 0) << cat->name();
    }
    EXPECT_FLOAT_EQ(w.stored("total_score"), c.total);
    EXPECT_FLOAT_EQ(w.stored("accuracy_score"), c.accuracy);
    float word_total = -99;
    EXPECT_EQ(get_ref_attr("total_score", word, &w.t.tree, &word_total), 0);
    EXPECT_FLOAT_EQ(word_total, c.word);
  }
}

// A single word's total follows its code: with the deduction by words at the share 1, a word
// said as another (128) or not said (16) keeps a fifth of the total, a word read keeps it all.
TEST(ScoreRegression, TotalDeductionByWordsFollowsTheWordsCode) {
  const struct {
    std::int32_t code;
    double total;
  } cases[] = {{0, 4.5}, {128, 0.9}, {16, 0.9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    regression_world w;
    w.weights("lr", "ADD\t4.5\n");
    w.key("score_itg_lr_res1", "lr");
    w.key("socre_itg_type", "score_itg_avg");
    auto& cfg = w.u.cfg.score_mapping.regression_chpt;
    cfg.score_name = "total_score";
    cfg.do_del_deduction = true;
    cfg.del_deduction_thr = 1.0f;
    cfg.del_deduction_by_words = true;
    DOMElement* s = w.rec->create_child(w.rec->get_root(), -1, "sentence", paper_info_mgr_i::kind_paper, 1, 1);
    DOMElement* word = w.rec->create_child(s, -1, "word", paper_info_mgr_i::kind_paper, 1, 1);
    put_private_value(&w.t.heap, word, "dp_message", c.code, 1);
    auto total = w.chapter();
    ASSERT_EQ(total->ready(), 0);
    ASSERT_EQ(total->calc(), 0);
    EXPECT_NEAR(w.stored("total_score"), c.total, 1e-4);
  }
}

TEST(ScoreRegression, FinalPiecewise) {
  // With do_final_pw and no default the step is skipped with a warning.
  regression_world w2;
  w2.weights("lr", "a\t1\n");
  w2.key("score_itg_lr_res1", "lr");
  w2.u.cfg.score_mapping.regression_chpt.do_final_pw = true;
  w2.u.cfg.score_mapping.regression_chpt.score_name = "total_score";
  auto c2 = w2.chapter();
  ASSERT_EQ(c2->ready(), 0);
  EXPECT_EQ(c2->res_alias()["pw_ppr_res_type"].secondary, "");
  ASSERT_EQ(c2->calc(), 0);
  EXPECT_FLOAT_EQ(w2.stored("total_score"), 1.0f);
  // A named default that the package lacks fails the step.
  w2.u.cfg.score_mapping.final_pw_res_default = "pw_none";
  c2->reset();
  ASSERT_EQ(c2->ready(), 0);
  EXPECT_EQ(c2->calc(), 1282);
}

TEST(ScoreRegression, PaperCarriedModels) {
  regression_world w;
  auto& cfg = w.u.cfg.score_mapping.regression_chpt;
  cfg.use_ppr_res = true;
  cfg.lr_ppr_res_type = "lr_ppr";
  cfg.cart_ppr_res_type = "cart_ppr";
  cfg.lr_res_default = "lr_default";
  cfg.cart_res_default = "cart_default";
  cfg.score_name = "total_score";
  w.weights("lr_default", "a\t1\n");
  w.key("score_itg_lr_res1", "lr_ppr_res_type");
  w.paper_model("lr_ppr", "  a\t4\n  ");

  auto c = w.chapter();
  ASSERT_EQ(c->ready(), 0);
  const auto lr = c->res_alias()["lr_ppr_res_type"];
  EXPECT_EQ(lr.type, 0);
  EXPECT_EQ(lr.primary.rfind("lr_ppr", 0), 0u);
  EXPECT_EQ(lr.secondary, "lr_default");
  // No cart node in the paper: no primary, the default stays.
  EXPECT_EQ(c->res_alias()["cart_ppr_res_type"].primary, "");
  EXPECT_EQ(c->res_alias()["cart_ppr_res_type"].secondary, "cart_default");
  ASSERT_EQ(w.en.held.size(), 1u);
  ASSERT_EQ(c->calc(), 0);
  EXPECT_FLOAT_EQ(w.stored("total_score"), 4.0f);  // the paper's model wins
  c->reset();
  EXPECT_TRUE(w.en.held.empty());  // gone from the package
  EXPECT_TRUE(c->res_alias().empty());

  // An old paper never loads paper models.
  set_ref_attr(w.t.node("NODE_PAPER"), "ATTR_OLD_PAPER", true, k_attr_kind_output, &w.t.heap);
  ASSERT_EQ(c->ready(), 0);
  EXPECT_EQ(c->res_alias()["lr_ppr_res_type"].type, 0);
  EXPECT_EQ(c->res_alias()["lr_ppr_res_type"].primary, "");
  EXPECT_EQ(c->res_alias()["lr_ppr_res_type"].secondary, "lr_default");
  EXPECT_TRUE(w.en.held.empty());
  ASSERT_EQ(c->calc(), 0);
  EXPECT_FLOAT_EQ(w.stored("total_score"), 1.0f);  // the default
}

TEST(ScoreRegression, SentenceNodesScoreWithTheirOwnFeatures) {
  regression_world w;
  w.weights("lr", "a\t1\nADD\t0.5\n");
  scorecalc_test::units::put(w.u.own, "score_mapping\\score_regression_sent", "score_itg_lr_res1", "lr");
  auto sent = std::make_unique<scorecalc::score_regression_sent>("score_regression_sent");
  sent->set_submod_data(&w.data);
  eftr::score_list first{{"a", {1.0f, true}}}, second{{"a", {3.0f, true}}};
  DOMElement* s1 = w.rec->create_child(w.rec->get_root(), -1, "sentence", paper_info_mgr_i::kind_paper, 1, 1);
  DOMElement* s2 = w.rec->create_child(w.rec->get_root(), -1, "sentence", paper_info_mgr_i::kind_paper, 1, 1);
  put_private_record(&w.t.heap, s1, "score_eftr", &first, 0, 0x101, 4, false);
  put_private_record(&w.t.heap, s2, "score_eftr", &second, 0, 0x101, 4, false);
  ASSERT_EQ(sent->ready(), 0);  // no current node needed
  ASSERT_EQ(sent->calc(), 0);
  float v1 = 0, v2 = 0;
  EXPECT_EQ(get_ref_attr("total_score", s1, &w.t.tree, &v1), 0);
  EXPECT_EQ(get_ref_attr("total_score", s2, &w.t.tree, &v2), 0);
  EXPECT_FLOAT_EQ(v1, 1.5f);
  EXPECT_FLOAT_EQ(v2, 3.5f);
}

TEST(ScoreRegression, CreationByName) {
  const struct {
    const char* name;
    bool made;
  } cases[] = {{"score_category_base", true},        {"score_regression_chpt", true},
               {"score_regression_muti_chpt_fc", true}, {"score_regression_muti_chpt_pron", true},
               {"score_regression_sent", true},      {"score_regression_word", true},
               {"perc_total_acc_score", true},       {"score_regression_muti_chpt", false},
               {"perc_total_acc", false}};
  for (const auto& c : cases) {
    std::unique_ptr<scorecalc::score_category_i> made(scorecalc::create_category(c.name));
    EXPECT_EQ(made != nullptr, c.made) << c.name;
    if (made) {
      EXPECT_STREQ(made->name(), c.name);
    }
  }
}

}  // namespace
