#include "engine/scoring/category/score_mapping.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/data/pools/heap_mgr.h"
#include "engine/data/pools/network_evidence.h"
#include "engine/control/named/heap_forms.h"
#include "engine/control/named/named_data.h"
#include "engine/data/params/param_set.h"
#include "engine/data/inner/tree_values.h"
#include "engine/data/score_list.h"
#include "engine/res/lexical/list_res.h"
#include "engine/res/models/pw_res.h"
#include "tests/engine/scoring/scorecalc/testutil/scorecalc_world.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace {

// The shipped configuration over an item with its standard paper, recognised paper and result
// node, the evaluation parameters on the tree root, and the package "en".
class mapping_world {
 public:
  mapping_world() {
    EXPECT_EQ(u.load(), 0);
    u.cfg.res.package = "en";
    mngr.packages = {&en};
    en.make = [] { return std::unique_ptr<sres::SRes_Resource>(new sres::pw_res()); };
    map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(&mngr);
    data.cfg = &u.cfg;
    data.data_mgr = &t.tree;
    data.attr_pools = &t.heap;
    paper = t.hang_tree("NODE_PAPER");
    result = t.make_node("NODE_RESULT");
    m.set_submod_data(&data);
  }
  ~mapping_world() { map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(nullptr); }

  void region(const char* value) {
    param_set set;
    ASSERT_EQ(set.add_param("region", "string", "cn|ielts"), 0);
    ASSERT_EQ(set.set_param("region", value), 0);
    ASSERT_EQ(put_param_set("ATTR_PARAMETERS", &t.heap, 257, set, t.tree.get_root()), 0);
  }
  paper_info_mgr* rec(const std::map<std::string, float>& values) {
    return t.rec_paper(u.cfg.flow.rec_paper_name.c_str(), values);
  }
  bool record(DOMElement* node, tagPXEScoreResult* out) {
    return get_score_result("score_struct", node, &t.tree, out) == 0;
  }
  void pw(const std::string& name, const char* text) {
    auto r = std::make_unique<sres::pw_res>();
    EXPECT_EQ(r->load_from_text_content(text), 0);
    r->set_name(name.c_str());
    en.resources[name] = r.get();
    owned.push_back(std::move(r));
  }

  scorecalc_test::units u;
  scorecalc_test::tree_world t;
  scorecalc::submod_data data;
  fake_res::pack en{"en"};
  fake_res::pack_mngr mngr;
  std::vector<std::unique_ptr<sres::SRes_Resource>> owned;
  paper_info_mgr* paper = nullptr;
  DOMElement* result = nullptr;
  scorecalc::score_mapping m;
};

std::vector<std::string> names(const scorecalc::score_mapping& m) {
  std::vector<std::string> out;
  for (auto* c : m.categories()) out.push_back(c->name());
  return out;
}

TEST(ScoreMapping, CategoriesFromTheConfiguredList) {
  mapping_world w;
  w.u.cfg.score_mapping.score_category = " score_regression_sent |  \xA1\xA1 |score_regression_chpt";
  ASSERT_EQ(w.m.init(), 0);
  EXPECT_EQ(names(w.m), (std::vector<std::string>{"score_regression_sent", "score_regression_chpt"}));

  // A name listed twice is one object with one entry.
  w.u.cfg.score_mapping.score_category = "score_category_base|score_category_base";
  w.m.clear();
  ASSERT_EQ(w.m.init(), 0);
  EXPECT_EQ(names(w.m), (std::vector<std::string>{"score_category_base"}));

  // A name of no row fails init; the category made first stays until clear.
  w.u.cfg.score_mapping.score_category = "score_regression_chpt|perc_total_acc";
  w.m.clear();
  EXPECT_EQ(w.m.init(), static_cast<int>(0x80000000u));
  EXPECT_EQ(names(w.m), (std::vector<std::string>{"score_regression_chpt"}));
  w.m.clear();
  EXPECT_TRUE(w.m.categories().empty());
}

TEST(ScoreMapping, FinalRunGathersTheScoreRecord) {
  mapping_world w;
  w.u.cfg.score_mapping.score_category = "score_category_base";
  paper_info_mgr* rec = w.rec({{"total_score", 3.5f}, {"accuracy_score", 4}, {"fluency_score", 2}, {"tone_score", 1}});
  put_heap_string(&w.t.heap, "5.000000\t0.000000\t", rec->get_root(), "score_arr_str", 257);
  ASSERT_EQ(w.m.init(), 0);
  ASSERT_EQ(w.m.ready(), 0);

  // No "region": 35, nothing written.
  EXPECT_EQ(w.m.final_run(0), 35);
  tagPXEScoreResult r;
  EXPECT_FALSE(w.record(rec->get_root(), &r));
  EXPECT_FALSE(w.record(w.result, &r));

  w.region("cn");
  ASSERT_EQ(w.m.final_run(0), 0);
  ASSERT_TRUE(w.record(rec->get_root(), &r));
  EXPECT_FLOAT_EQ(r.words[0], 3.5f);
  EXPECT_FLOAT_EQ(r.words[8], 4);
  EXPECT_FLOAT_EQ(r.words[4], 2);
  EXPECT_FLOAT_EQ(r.words[3], 1);
  EXPECT_FLOAT_EQ(r.words[11], 0);
  tagPXEScoreResult on_result;
  ASSERT_TRUE(w.record(w.result, &on_result));
  EXPECT_FLOAT_EQ(on_result.words[0], 3.5f);
  std::string arr;
  EXPECT_EQ(read_node_text("score_arr_str", &arr, w.result), 0);
  EXPECT_EQ(arr, "5.000000\t0.000000\t");
}

TEST(ScoreMapping, IeltsTotalIsTheMeanOfItsFourParts) {
  mapping_world w;
  w.u.cfg.score_mapping.score_category = "score_category_base";
  paper_info_mgr* rec = w.rec({{"fc_score", 6}, {"gra_score", 7}, {"lr_score", 5}, {"pron_score", 6}});
  ASSERT_EQ(w.m.init(), 0);
  ASSERT_EQ(w.m.ready(), 0);
  w.region("ielts");
  ASSERT_EQ(w.m.final_run(0), 0);
  tagPXEScoreResult r;
  ASSERT_TRUE(w.record(rec->get_root(), &r));
  EXPECT_FLOAT_EQ(r.words[0], 6.0f);
  EXPECT_FLOAT_EQ(r.words[11], 6);
  EXPECT_FLOAT_EQ(r.words[12], 7);
  float total = 0;
  get_ref_attr("total_score", rec->get_root(), &w.t.tree, &total);
  EXPECT_FLOAT_EQ(total, 6.0f);
}

TEST(ScoreMapping, FinalAdjustRequests) {
  mapping_world w;
  w.u.cfg.score_mapping.score_category = "score_category_base";
  w.rec({});
  w.pw("pw_default", "~s score\n1 0 0 5\n");
  auto& c = w.u.cfg.score_mapping;
  c.do_final_pw = true;
  c.final_pw_res_default = "pw_default";
  c.final_pw_ppr_res_name = "pw_ppr";
  ASSERT_EQ(w.m.init(), 0);
  ASSERT_EQ(w.m.ready(), 0);

  // One item: nothing is marked.
  ASSERT_EQ(w.m.first_run(0), 0);
  EXPECT_EQ(find_private_attr("ATTR_DO_FINAL_PW", w.t.item()), nullptr);

  const char* items[] = {"eval\\item", "eval\\item2"};
  w.t.tree.set_items(items, 2);
  w.t.tree.select_item(0);
  // The item itself with flags 1; the default resource when the paper carries none.
  c.is_little_item_pw = true;
  ASSERT_EQ(w.m.first_run(0), 0);
  const auto* mark = find_private_attr("ATTR_DO_FINAL_PW", w.t.item());
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->flags, 1);
  EXPECT_EQ(w.m.pw_res_name(), "pw_default");
  EXPECT_FALSE(w.m.pw_res_loaded());

  // The parent with flags 257; the paper's own table under a new name, released by fini.
  c.is_little_item_pw = false;
  DOMElement* n = w.paper->create_child(w.paper->get_root(), -1, "node", paper_info_mgr_i::kind_paper, 1, 1);
  put_private_attr_text(&w.t.heap, n, "node_name", "pw_ppr");
  put_private_attr_text(&w.t.heap, n, "content", "~s score\n2 0 0 5\n");
  ASSERT_EQ(w.m.first_run(0), 0);
  const auto* parent_mark = find_private_attr("ATTR_DO_FINAL_PW", w.t.tree.get_root());
  ASSERT_NE(parent_mark, nullptr);
  EXPECT_EQ(parent_mark->flags, 257);
  EXPECT_EQ(w.m.pw_res_name().rfind("pw_ppr", 0), 0u);
  EXPECT_TRUE(w.m.pw_res_loaded());
  ASSERT_EQ(w.en.held.size(), 1u);
  const std::string first = w.m.pw_res_name();
  ASSERT_EQ(w.m.first_run(0), 0);  // a second item with its own table: another name
  EXPECT_NE(w.m.pw_res_name(), first);
  w.m.fini();
  EXPECT_EQ(w.en.held.size(), 1u);  // only the last one is held by the flag
  EXPECT_TRUE(w.m.pw_res_name().empty());

  // No default resource: the request fails the step.
  c.final_pw_res_default = "pw_none";
  EXPECT_EQ(w.m.first_run(0), static_cast<int>(0x80000000u));
}

}  // namespace

namespace {

// The shipped read_sentence rows over the package's fitted models, read from their files: the
// chapter regression first (the higher of the total and its floor, then the four sub-scores and
// the words), the final map and the score record, for an answer the speech network heard (its
// note on the root) with the share of its words' worth lost and the share heard as written given,
// and a feature of the list that is not valid (the alignment's posterior average by default: no
// phone aligned).
float shipped_sentence_total(float word_loss, float heard, const char* invalid = "weighted_avg_gppp") {
  mapping_world w;
  w.u.module.copy_to("", w.u.root.find_child("read_sentence\\module\\scorecalc"));
  EXPECT_EQ(w.u.load(), 0);
  EXPECT_EQ(w.u.cfg.score_mapping.score_category.rfind("score_regression_chpt|", 0), 0u)
      << w.u.cfg.score_mapping.score_category;
  const std::string en_dir = std::string(VEK_SOURCE_DIR) + "/data/engine/data/en/";
  sres::cost_weight_res lr;
  sres::cost_weight_res floor;
  sres::pw_res pw;
  EXPECT_EQ(lr.LoadFromTextFile((en_dir + "score_lr.txt").c_str(), true), 0);
  EXPECT_EQ(floor.LoadFromTextFile((en_dir + "score_floor_lr.txt").c_str(), true), 0);
  floor.set_name("score_floor_lr");
  w.en.resources["score_floor_lr"] = &floor;
  EXPECT_EQ(pw.LoadFromTextFile((en_dir + "score_final_pw.txt").c_str(), true), 0);
  lr.set_name("score_lr");
  pw.set_name("score_final_pw");
  w.en.resources["score_lr"] = &lr;
  w.en.resources["score_final_pw"] = &pw;
  paper_info_mgr* rec = w.rec({});
  put_heap_value(&w.t.heap, netev::k_heard_words_attr, rec->get_root(), std::int32_t{8}, 0x101);
  eftr::score_list features{{"integrity", {1.0f, true}},
                            {"ctc_word_loss", {word_loss, true}},
                            {"ctc_inserted_ratio", {0.0f, true}},
                            {"ctc_heard_ratio", {heard, true}}};
  bool listed = false;
  for (auto& [name, value] : features)
    if (name == invalid) value = {value.score, false}, listed = true;
  if (!listed) features.push_back({invalid, {0.0f, false}});
  put_private_record(&w.t.heap, rec->get_root(), "score_eftr", &features, 0, 0x101, 4, false);
  w.region("cn");
  EXPECT_EQ(w.m.init(), 0);
  EXPECT_EQ(w.m.ready(), 0);
  EXPECT_EQ(w.m.final_run(0), 0);
  tagPXEScoreResult r;
  EXPECT_TRUE(w.record(rec->get_root(), &r));
  return r.words[0];
}

// Every word heard as written scores near the full score; one word of ten lost costs what a
// teacher takes for it (at least 8 % of the total), half the words lost far more, and the total
// stays on the 0-5 scale.
TEST(ScoreMapping, TheShippedSentenceTotalFollowsTheWordsHeard) {
  const float right = shipped_sentence_total(0.0f, 1.0f);
  const float one_of_ten = shipped_sentence_total(0.1f, 0.9f);
  const float half = shipped_sentence_total(0.5f, 0.5f);
  for (float total : {right, one_of_ten, half}) {
    EXPECT_GE(total, 0.0f);
    EXPECT_LE(total, 5.0f);
  }
  EXPECT_GE(right, 4.5f);
  EXPECT_LE(one_of_ten, right - 0.08f * 5);
  EXPECT_LE(half, one_of_ten - 1.0f);
  // A feature the total reads that is not valid holds it at 0; one it does not read (above) does not.
  EXPECT_EQ(shipped_sentence_total(0.0f, 1.0f, "ctc_word_loss"), 0.0f);
}

}  // namespace
