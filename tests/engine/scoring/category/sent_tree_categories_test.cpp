// The sentence-tree and free-reading categories over a package of linear models: the blend of
// the three models, the deductions, the feature restriction, the sentence and chapter passes and
// the free-reading model choice.
#include "engine/scoring/category/sent_tree_categories.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/named_data.h"
#include "engine/res/lexical/list_res.h"
#include "engine/scoring/category/rule_categories.h"
#include "engine/scoring/category/score_regression.h"
#include "tests/engine/scoring/scorecalc/testutil/scorecalc_world.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace {

using scorecalc::score_sent_tree_perc_chpt_1;

// The shipped configuration on 0-5, an item whose standard paper's root names the paper type, a
// rec paper with a root feature list, and the package "en" of constant linear models.
class tree_cat_world {
 public:
  // The type argument becomes the name of the standard paper's root element, which the tests vary
  // (read_word, read_sentence, read_chapter, topic) to send a category down a different path.
  // Everything is wired here through pointers to members, so the world must outlive each category
  // it makes.
  explicit tree_cat_world(const char* type) {
    EXPECT_EQ(u.load(), 0);
    u.cfg.res.package = "en";
    u.cfg.score_mapping.min_score = 0;
    u.cfg.score_mapping.max_score = 5;
    mngr.packages = {&en};
    // The package manager is registered through a static setter rather than through data, so
    // categories in this process look models up in this world until the destructor puts null back.
    map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(&mngr);
    data.cfg = &u.cfg;
    data.data_mgr = &t.tree;
    data.attr_pools = &t.heap;
    rec = t.rec_paper(u.cfg.flow.rec_paper_name.c_str(), {});
    DOMElement* r = nullptr;
    paper.create_root(type, &r, &t.heap);
    t.tree.set_paper_info(t.make_node("NODE_PAPER"), &paper);
  }
  // Without this reset the static pointer would still refer to mngr after the member is destroyed,
  // and the next test could reach it.
  ~tree_cat_world() { map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(nullptr); }

  DOMElement* root() { return rec->get_root(); }
  DOMElement* sentence(eftr::score_list items) {
    DOMElement* s = rec->create_child(root(), -1, "sentence", paper_info_mgr_i::kind_paper, 1, 1);
    features(s, std::move(items));
    return s;
  }
  // The node refers to the list by address and does not copy it, so the list has to live as long
  // as the tree is read. Each one gets its own allocation in lists: growth of that vector moves
  // only the pointers, never the lists. The name argument lets a node carry a second list beside
  // its usual one.
  void features(DOMElement* node, eftr::score_list items, const char* name = "score_eftr") {
    lists.push_back(std::make_unique<eftr::score_list>(std::move(items)));
    put_private_record(&t.heap, node, name, lists.back().get(), 0, 0x101, 4, false);
  }
  // A linear model that answers the constant c (plus 1 x feature "x").
  void model(const std::string& name, float c) {
    // The text gives feature x the weight 1 and the intercept c. With c = 4 a node without x
    // scores 4, and one with x = 1 scores 5. The package stores just a raw pointer, so owned keeps
    // the model alive.
    auto r = std::make_unique<sres::cost_weight_res>();
    EXPECT_EQ(r->LoadFromText(("x\t1\nADD\t" + std::to_string(c) + "\n").c_str()), 0);
    r->set_name(name.c_str());
    en.resources[name] = r.get();
    owned.push_back(std::move(r));
  }
  // Three models g, h, l named by the _1 class's configuration.
  score_sent_tree_perc_chpt_1_cfg& three(float g, float h, float l) {
    model("lr_g", g);
    model("lr_h", h);
    model("lr_l", l);
    score_sent_tree_perc_chpt_1_cfg& c = u.cfg.score_mapping.sent_tree_perc_chpt_1;
    c.lr_globle_res_name = "lr_g";
    c.lr_high_res_name = "lr_h";
    c.lr_low_res_name = "lr_l";
    c.score_name = "out";
    // Each item receives a copy of the shared configuration as it stands now. A later change
    // through the returned reference reaches the shared one alone, so a test that needs it in the
    // items must copy it again.
    for (auto& [name, item] : u.cfg.score_mapping.sent_tree_perc_chpt_1_items) *item = c;
    return c;
  }
  std::unique_ptr<scorecalc::score_category_i> make(const char* name) {
    std::unique_ptr<scorecalc::score_category_i> c(scorecalc::create_category(name));
    EXPECT_NE(c, nullptr) << name;
    if (c) c->set_submod_data(&data);
    return c;
  }
  float get(DOMElement* node, const char* name) {
    // The value -99 survives when the attribute is absent, which lets a row expect -99 to show
    // that no score was written.
    float v = -99;
    get_ref_attr(name, node, &t.tree, &v);
    return v;
  }

  pexapi_test::test_log log;
  scorecalc_test::units u;
  scorecalc_test::tree_world t;
  scorecalc::submod_data data;
  fake_res::pack en{"en"};
  fake_res::pack_mngr mngr;
  std::vector<std::unique_ptr<sres::SRes_Resource>> owned;
  paper_info_mgr paper;
  paper_info_mgr* rec = nullptr;
  std::vector<std::unique_ptr<eftr::score_list>> lists;
};

TEST(SentTreePerc1, BlendAndRestriction) {
  const float e15 = std::exp(1.5f);
  // Worked through: the first half is the mean of 4 and 5, so 4.5. The second weighs 4 by e^1.5
  // (about 4.48) against 3 by 1, giving about 3.82. Their mean is about 4.16.
  EXPECT_NEAR(score_sent_tree_perc_chpt_1::blend(4, 5, 3, true), 0.5f * (4.5f + (4 * e15 + 3) / (1 + e15)), 1e-5);
  EXPECT_NEAR(score_sent_tree_perc_chpt_1::blend(4, 5, 3, true), 4.16f, 0.01f);
  // A first score of 0 or less makes the whole blend 0, even though the other two are 5 and 3.
  EXPECT_FLOAT_EQ(score_sent_tree_perc_chpt_1::blend(0, 5, 3, true), 0.0f);
  EXPECT_FLOAT_EQ(score_sent_tree_perc_chpt_1::blend(-1, 5, 3, false), 0.0f);
  struct row {
    float in;
    // Type 1 applies the lower bound alone, type 2 the upper bound alone, type 3 both, and type 0
    // leaves the value as it is.
    int type;
    float out;
  } rows[] = {{0.2f, 3, 1.0f}, {7.0f, 3, 4.0f}, {0.2f, 1, 1.0f}, {7.0f, 1, 7.0f}, {7.0f, 2, 4.0f}, {0.2f, 2, 0.2f},
              {7.0f, 0, 7.0f}};
  for (const row& r : rows) {
    float v = r.in;
    score_sent_tree_perc_chpt_1::restrict_value(&v, r.type, 1.0f, 4.0f);
    EXPECT_FLOAT_EQ(v, r.out) << r.in << " type " << r.type;
  }
}

TEST(SentTreePerc1, WordPaperDeductions) {
  struct row {
    const char* what;
    const char* category;
    eftr::score_list items;
    float expected;
  } rows[] = {
      {"flu blend of 4, 5, 3", "perc_total_flu_1_score", {{"y", {1, true}}}, 0.0f},
      {"deletions 2 of 10 words: 0.8 of the blend", "perc_total_flu_1_score",
       {{"sent_del_word_cnt", {2, true}}, {"sent_word_cnt", {10, true}}}, 0.8f},
      {"inserted frames 3 x the frames: a third", "perc_total_acc_1_score",
       {{"sent_insert_frame", {30, true}}, {"sent_frame", {10, true}}}, 0.0f},
      {"inserted frames exactly 2 x: unchanged", "perc_total_acc_1_score",
       {{"sent_insert_frame", {20, true}}, {"sent_frame", {10, true}}}, 0.0f},
      {"x restricted to at most 1 (type 2) before the models", "perc_total_std_1_score", {{"x", {3, true}}}, 0.0f},
  };
  const float flu = score_sent_tree_perc_chpt_1::blend(4, 5, 3, true);
  const float plain = score_sent_tree_perc_chpt_1::blend(4, 5, 3, false);
  // The entries match rows by index. Deletions keep (10 - 2) / 10 = 0.8 of the blend; 30 inserted
  // frames over 10 divide it by 3, while a ratio of exactly 2 does not yet count. In the last row
  // x falls from 3 to 1, so the models give 5, 6 and 4, and the 6 is held to the maximum score 5.
  const float expected[] = {flu, 0.8f * flu, plain / 3, plain, score_sent_tree_perc_chpt_1::blend(5, 5, 4, false)};
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].what);
    tree_cat_world w("read_word");
    score_sent_tree_perc_chpt_1_cfg& c = w.three(4, 5, 3);
    c.restrict_ftr_name = "x";
    c.restrict_ftr_type = "2";
    c.restrict_ftr_min = "0";
    c.restrict_ftr_max = "1";
    // three() copied the configuration before the restriction was filled in, so the items need
    // this second copy.
    for (auto& [name, item] : w.u.cfg.score_mapping.sent_tree_perc_chpt_1_items) *item = c;
    w.features(w.root(), rows[i].items);
    auto cat = w.make(rows[i].category);
    ASSERT_EQ(cat->ready(), 0);
    ASSERT_EQ(cat->calc(), 0);
    EXPECT_NEAR(w.get(w.root(), "out"), expected[i], 1e-5);
  }
}

TEST(SentTreePerc1, SentenceAndChapterPasses) {
  {
    tree_cat_world w("read_sentence");  // word-weighted mean of the sentences' lr scores
    // Three equal models blend to their common value, here 4, which leaves the sentence weighting
    // as the thing under test.
    w.three(4, 4, 4);
    w.features(w.root(), {});
    DOMElement* a = w.sentence({{"sent_word_cnt", {1, true}}});
    // The x of 1 lifts this sentence to 5, and its three words give it three times the weight of
    // the first: (4 + 15) / 4 = 4.75 for the root.
    DOMElement* b = w.sentence({{"sent_word_cnt", {3, true}}, {"x", {1, true}}});
    auto cat = w.make("perc_total_1_score");
    ASSERT_EQ(cat->ready(), 0);
    ASSERT_EQ(cat->calc(), 0);
    EXPECT_FLOAT_EQ(w.get(a, "out"), 4.0f);
    EXPECT_FLOAT_EQ(w.get(b, "out"), 5.0f);
    EXPECT_FLOAT_EQ(w.get(w.root(), "out"), (4.0f + 3 * 5.0f) / 4);
  }
  for (bool chapter_list : {false, true}) {
    SCOPED_TRACE(chapter_list ? "with the chapter list" : "without the chapter list");
    tree_cat_world w("read_chapter");
    w.three(4, 4, 4).rule_score_ftr_name = "rule";
    for (auto& [name, item] : w.u.cfg.score_mapping.sent_tree_perc_chpt_1_items) item->rule_score_ftr_name = "rule";
    w.features(w.root(), {});
    if (chapter_list) w.features(w.root(), {{"std_paper_word_cnt", {6, true}}, {"x", {0.5f, true}}}, "sent_score_eftr");
    // A 4-word sentence by its rule feature x 5, a 6-word one by the models.
    DOMElement* a = w.sentence({{"std_paper_word_cnt", {4, true}}, {"sent_word_cnt", {2, true}}, {"rule", {0.7f, true}}});
    DOMElement* b = w.sentence({{"std_paper_word_cnt", {6, true}}, {"sent_word_cnt", {2, true}}});
    auto cat = w.make("perc_total_1_score");
    ASSERT_EQ(cat->ready(), 0);
    ASSERT_EQ(cat->calc(), 0);
    EXPECT_FLOAT_EQ(w.get(a, "out"), 3.5f);
    // Both sentences have a sent_word_cnt of 2, so without the chapter list the root gets the even
    // mean (3.5 + 4) / 2 = 3.75. With it, the root's x of 0.5 gives 4 + 0.5 = 4.5.
    EXPECT_FLOAT_EQ(w.get(b, "out"), 4.0f);
    // The chapter list replaces the sentence mean by its own global score.
    EXPECT_FLOAT_EQ(w.get(w.root(), "out"), chapter_list ? 4.5f : 3.75f);
  }
  {
    tree_cat_world w("read_chapter");  // a model the package lacks
    w.three(4, 4, 4).lr_low_res_name = "lr_none";
    w.features(w.root(), {});
    auto cat = w.make("perc_total_1_score");
    // A missing model already fails ready(), so the error shows before any scoring starts.
    EXPECT_EQ(cat->ready(), 1294);
  }
}

// The score is the sum of the listed root features plus the average of the sentence feature,
// divided by the number of root features plus one. With no sentence list that last term is 0 but
// still counts in the divisor: (0.6 + 0.8 + 0) / 3.
TEST(SentTreePerc, RootFeaturesAndTheSentenceAverage) {
  struct row {
    const char* list;
    const char* sentence_list;
    // The root has no feature c, so that row makes calc() return -1 and store nothing. Empty lists
    // are no error and score 0.
    int rc;
    float score;
  } rows[] = {
      {"a|b", "", 0, (0.6f + 0.8f + 0.0f) / 3},
      {"a b", "s", 0, (0.6f + 0.8f + 0.3f) / 3},
      {"a|c", "", -1, -99},
      {"", "", 0, 0.0f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.list);
    tree_cat_world w("read_chapter");
    score_sent_tree_perc_chpt_cfg& c = *w.u.cfg.score_mapping.sent_tree_perc_chpt_items.at("perc_total_flu_score");
    c.score_eftr_list = r.list;
    c.aux_eftr_list = r.sentence_list;
    c.score_name = "fluency_score";
    w.features(w.root(), {{"a", {0.6f, true}}, {"b", {0.8f, true}}});
    // The two sentences average (0.2 + 0.4) / 2 = 0.3, the third term of the second row.
    w.sentence({{"s", {0.2f, true}}});
    w.sentence({{"s", {0.4f, true}}});
    auto cat = w.make("perc_total_flu_score");
    ASSERT_EQ(cat->ready(), 0);
    EXPECT_EQ(cat->calc(), r.rc);
    EXPECT_NEAR(w.get(w.root(), "fluency_score"), r.score, 1e-6);
  }
}

TEST(FreeReading, TheModelBySearchFlag) {
  struct row {
    const char* what;
    const char* models;
    int search;  // -1: no flag
    int rc;
    float score;
  } rows[] = {
      {"not a search paper: the second model", "lr_a|lr_b", 0, 0, 2.0f},
      {"a search paper: the first", "lr_a|lr_b", 1, 0, 1.0f},
      {"one model serves both", "lr_a", 0, 0, 1.0f},
      {"no flag: 2055", "lr_a|lr_b", -1, 2055, -99},
      {"no model named: 23", "|", 0, 23, -99},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    tree_cat_world w("topic");
    w.model("lr_a", 1.0f);
    w.model("lr_b", 2.0f);
    score_subitem_free_reading_cfg& c = *w.u.cfg.score_mapping.subitem_free_reading_items.at("score_subitem_free_reading_acc");
    c.lr_res_default = r.models;
    c.score_name = "accuracy_score";
    c.max_score = 5.0f;
    // Neither model has a weight for y, so lr_a answers exactly 1 and lr_b exactly 2, and the
    // score tells which one was chosen.
    w.features(w.root(), {{"y", {1, true}}});
    // A flag of 0 is stored like any other value; a negative number leaves the attribute out,
    // because an absent flag is an error while 0 selects the second model.
    if (r.search >= 0) put_private_value(&w.t.heap, w.root(), "is_search_paper", std::int32_t{r.search}, k_attr_kind_output);
    auto cat = w.make("score_subitem_free_reading_acc");
    // ready() succeeds even in the rows without a flag or a model name. Their error codes come
    // from calc(), which then writes no score.
    ASSERT_EQ(cat->ready(), 0);
    EXPECT_EQ(cat->calc(), r.rc);
    EXPECT_FLOAT_EQ(w.get(w.root(), "accuracy_score"), r.score);
  }
}

}  // namespace
