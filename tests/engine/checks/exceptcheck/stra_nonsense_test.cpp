// The nonsense strategies: SVM scores of the rejection features, the edit distance, the
// read-the-question and keyword checks, paper-carried models and what they write.
#include <gtest/gtest.h>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/checks/exceptcheck/stra_nonsense.h"
#include "tests/engine/checks/exceptcheck/testutil/exceptcheck_world.h"
#include "engine/data/pools/network_evidence.h"

namespace {

using exceptcheck_test::linear_svm;

// A strategy of type S over the test world; rej_svm scores "f", rej_svm_2 scores "g" (thresholds
// 0: a value of 0 or below rejects).
template <class S>
struct nonsense_world : exceptcheck_test::world {
  nonsense_world() {
    EXPECT_EQ(load_rc, 0);
    m.svm("rej_svm", linear_svm({{"f", 1}}));
    m.svm("rej_svm_2", linear_svm({{"g", 1}}));
    d.exception = &ex;
    s.set_submod_data(&d);
  }
  int evaluate() {
    if (const int rc = s.ready()) return rc;
    if (const int rc = s.first_run(0)) return rc;
    return s.final_run(0);
  }
  std::vector<std::string> result_names() {
    std::vector<std::string> out;
    for (const auto& r : s.svm_results()) out.push_back(r.name);
    return out;
  }
  // A model text carried by the task paper under node_name.
  void paper_model(const char* node_name, const std::string& text) {
    paper_info_mgr* p = t.task;
    DOMElement* n = p->create_child(p->get_root(), -1, "node", paper_info_mgr_i::kind_paper, 1, 1);
    put_private_attr_text(&t.heap, n, "node_name", node_name);
    put_private_attr_text(&t.heap, n, "content", text.c_str());
  }
  std::string svm_result_str() { return t.text(t.node("NODE_RESULT"), "svm_result_str"); }
  TException ex;
  S s;
};

TEST(StraNonsense, OneSvmAndTheEditDistance) {
  struct row {
    const char* what;
    float f;
    bool edit_dist;
    const char* one_best;  // null: no distance paper
    float dist;
    bool rejected;
  } rows[] = {
      {"score above the threshold", 0.5f, false, nullptr, 0, false},
      {"score equal to the threshold rejects", 0.0f, false, nullptr, 0, true},
      {"distance above distance_thr rejects", 0.5f, true, "hello", 0.95f, true},
      {"distance equal to distance_thr passes", 0.5f, true, "hello", 0.9f, false},
      {"empty one-best counts as distance 1", 0.5f, true, "", 0.1f, true},
      {"distance off: not read", 0.5f, false, "", 0.1f, false},
      // Changed: without a distance paper the distance test passes (no earlier value reused).
      {"no distance paper", 0.5f, true, nullptr, 0, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    nonsense_world<exceptcheck::stra_nonsense_base> w;
    w.u.cfg.res.is_calc_edit_dist = r.edit_dist;
    ASSERT_EQ(w.s.init(), 0);
    w.feature("f", r.f);
    if (r.one_best) {
      DOMElement* root = w.t.hang_tree("dist_paper")->get_root();
      set_ref_attr(root, "edit_dist", r.dist, k_attr_kind_output, &w.t.heap);
      put_private_attr_text(&w.t.heap, root, "one_best", r.one_best);
    }
    ASSERT_EQ(w.evaluate(), 0);
    EXPECT_EQ(w.ex.code(), r.rejected ? 0x7004 : 0);
    EXPECT_EQ(w.t.text(w.t.rec_root(), "is_rejected"), r.rejected ? "true" : "false");
    EXPECT_EQ(w.result_names(), std::vector<std::string>{"svm_res_1"});
  }
  // A distance of an earlier evaluation is not reused once its paper is gone.
  nonsense_world<exceptcheck::stra_nonsense_base> w;
  w.u.cfg.res.is_calc_edit_dist = true;
  ASSERT_EQ(w.s.init(), 0);
  w.feature("f", 0.5f);
  DOMElement* root = w.t.hang_tree("dist_paper")->get_root();
  set_ref_attr(root, "edit_dist", 0.95f, k_attr_kind_output, &w.t.heap);
  put_private_attr_text(&w.t.heap, root, "one_best", "hello");
  ASSERT_EQ(w.evaluate(), 0);
  EXPECT_EQ(w.ex.code(), 0x7004);
  w.t.drop_node("dist_paper");
  ASSERT_EQ(w.evaluate(), 0);  // first_run clears the earlier 0x7004
  EXPECT_EQ(w.ex.code(), 0);
}

TEST(StraNonsense, TwoSvmsAndTheNamedFeature) {
  {  // The second model is scored only when the first passes.
    nonsense_world<exceptcheck::stra_nonsense_2_svm> w;
    ASSERT_EQ(w.s.init(), 0);
    w.feature("f", -1.0f);
    w.feature("g", 1.0f);
    ASSERT_EQ(w.evaluate(), 0);
    EXPECT_EQ(w.ex.code(), 0x7004);
    EXPECT_EQ(w.result_names(), std::vector<std::string>{"svm_res_1"});
    w.t.rej = {{"f", {1.0f, true}}, {"g", {-0.5f, true}}};
    ASSERT_EQ(w.evaluate(), 0);
    EXPECT_EQ(w.ex.code(), 0x7004);
    EXPECT_EQ(w.result_names(), (std::vector<std::string>{"svm_res_1", "svm_res_2"}));
    EXPECT_EQ(w.svm_result_str(), "svm_res_1\tsvm_res_2\t\n1.000000\t-0.500000\t");
  }
  {  // VSM: the named feature is consulted when the SVM passes; absent, nothing rejects.
    nonsense_world<exceptcheck::stra_nonsense_vsm_svm> w;
    ASSERT_EQ(w.s.init(), 0);
    w.feature("f", 1.0f);
    ASSERT_EQ(w.evaluate(), 0);
    EXPECT_EQ(w.ex.code(), 0);
    EXPECT_EQ(w.result_names(), std::vector<std::string>{"svm_res_1"});
    EXPECT_EQ(w.t.text(w.t.rec_root(), "is_rejected"), "");  // the VSM strategy writes none
    w.feature("vsm", 0.5f);
    ASSERT_EQ(w.evaluate(), 0);
    EXPECT_EQ(w.ex.code(), 0x7004);
    EXPECT_EQ(w.result_names(), (std::vector<std::string>{"svm_res_1", "svm_res_2"}));
  }
  {  // Models are chosen at first_run: without one, 1281.
    pexapi_test::test_log log;
    nonsense_world<exceptcheck::stra_nonsense_2_svm> w;
    w.u.cfg.nonsense_2_svm.svm_res_2 = "missing";
    ASSERT_EQ(w.s.init(), 0);
    w.feature("f", 1.0f);
    EXPECT_EQ(w.evaluate(), 1281);
    EXPECT_NE(log.text().find("exceptcheck::stra_nonsense_2_svm::load_res failed!"), std::string::npos);
  }
}

TEST(StraNonsense, ReadTheQuestionAndKeywords) {
  struct title_row {
    float ta, tw;
    bool raised;
  } titles[] = {{0.3f, 0.6f, true}, {0.3f, 0.59f, false}, {0.6f, 0.75f, false}, {0.6f, 0.9f, true}};
  for (const title_row& r : titles) {
    SCOPED_TRACE(testing::Message() << "ta " << r.ta << " tw " << r.tw);
    nonsense_world<exceptcheck::stra_nonsense_base> w;
    w.u.cfg.nonsense_base.is_check_read_title = true;
    ASSERT_EQ(w.s.init(), 0);
    w.feature("f", 1.0f);
    w.feature("title_answer_hit", 0.0f);  // the last record of a name counts
    w.feature("title_answer_hit", r.ta);
    w.feature("title_word_hit", r.tw);
    ASSERT_EQ(w.evaluate(), 0);
    EXPECT_EQ(w.ex.code(), r.raised ? 0x7022 : 0);
  }
  // The read-the-question pair by whose words the answer carries: the network's (noted on the
  // recognised paper's root) or the decoder's ("_no_network", where given).
  struct heard_title_row {
    const char* what;
    bool pair, heard;
    bool raised;
  } heard_titles[] = {
      {"heard: the main pair", true, true, true},
      {"not heard: the decoder's pair", true, false, false},
      {"not heard, no pair: the main one", false, false, true},
  };
  for (const heard_title_row& r : heard_titles) {
    SCOPED_TRACE(r.what);
    nonsense_world<exceptcheck::stra_nonsense_base> w;
    stra_nonsense_base_cfg& c = w.u.cfg.nonsense_base;
    c.is_check_read_title = true;
    c.answer_hit_threshold = 0.5f;
    c.title_hit_threshold = 0.4f;
    if (r.pair) {
      c.answer_hit_threshold_no_network = 0.5f;
      c.title_hit_threshold_no_network = 0.8f;
    }
    ASSERT_EQ(w.s.init(), 0);
    if (r.heard) ASSERT_EQ(put_private_value(&w.t.heap, w.t.rec_root(), netev::k_heard_words_attr, std::int32_t{4}, 0x101), 0);
    w.feature("f", 1.0f);
    w.feature("title_answer_hit", 0.3f);
    w.feature("title_word_hit", 0.6f);
    ASSERT_EQ(w.evaluate(), 0);
    EXPECT_EQ(w.ex.code(), r.raised ? 0x7022 : 0);
  }
  struct keyword_row {
    float kw, akw;
    bool raised;
  } keywords[] = {{0.6f, 0.85f, true}, {0.6f, 0.7f, false}, {0.4f, 0.85f, false}, {0.0f, 0.9f, true}, {1.0f, 0.9f, true}};
  for (const keyword_row& r : keywords) {
    SCOPED_TRACE(testing::Message() << "kw " << r.kw << " akw " << r.akw);
    nonsense_world<exceptcheck::stra_nonsense_antikeywords_base> w;
    ASSERT_EQ(w.s.init(), 0);
    w.feature("keyword_hit2", r.kw);
    w.feature("antikeyword_hit2", r.akw);
    ASSERT_EQ(w.evaluate(), 0);
    EXPECT_EQ(w.ex.code(), r.raised ? 0x7023 : 0);
  }
  // The "_no_network" pair checks an answer the speech network did not hear; the main pair one it
  // heard (its words noted on the recognised paper's root); without that pair the main one
  // checks both.
  struct network_row {
    const char* what;
    bool pair, heard;
    float kw, akw;
    bool raised;
  } networks[] = {
      {"heard: the main pair", true, true, 0.0f, 0.3f, true},
      {"not heard: the decoder's pair", true, false, 0.0f, 0.3f, false},
      {"not heard: the decoder's pair raises", true, false, 0.0f, 0.95f, true},
      {"not heard, no pair: the main one", false, false, 0.0f, 0.3f, true},
  };
  for (const network_row& r : networks) {
    SCOPED_TRACE(r.what);
    nonsense_world<exceptcheck::stra_nonsense_antikeywords_base> w;
    stra_nonsense_antikeywords_cfg& c = w.u.cfg.nonsense_antikeywords;
    c.keywords_hit_threshold = 0.0f;
    c.antikeywords_hit_threshold = 0.25f;
    if (r.pair) {
      c.keywords_hit_threshold_no_network = 0.5f;
      c.antikeywords_hit_threshold_no_network = 0.9f;
    }
    ASSERT_EQ(w.s.init(), 0);
    if (r.heard) ASSERT_EQ(put_private_value(&w.t.heap, w.t.rec_root(), netev::k_heard_words_attr, std::int32_t{4}, 0x101), 0);
    w.feature("keyword_hit2", r.kw);
    w.feature("antikeyword_hit2", r.akw);
    ASSERT_EQ(w.evaluate(), 0);
    EXPECT_EQ(w.ex.code(), r.raised ? 0x7023 : 0);
  }
  // Without rejection features the keyword strategy is not ready.
  nonsense_world<exceptcheck::stra_nonsense_antikeywords_base> w;
  w.t.drop_node("rec_paper");
  EXPECT_EQ(w.s.ready(), -1);
}

TEST(StraNonsense, EachEvaluationStartsClean) {
  nonsense_world<exceptcheck::stra_nonsense_base> w;
  ASSERT_EQ(w.s.init(), 0);
  w.feature("f", -1.0f);
  ASSERT_EQ(w.evaluate(), 0);
  EXPECT_EQ(w.ex.code(), 0x7004);
  // The next pass passes: the earlier 0x7004 (on the object and the paper's root) is cleared and
  // the results list holds this pass's item only (changed: it grew across evaluations).
  TException* on_root = w.t.hang_exception(w.t.rec_root(), 0x7004);
  w.t.rej = {{"f", {2.0f, true}}};
  ASSERT_EQ(w.evaluate(), 0);
  EXPECT_EQ(w.ex.code(), 0);
  EXPECT_EQ(on_root->code(), 0);
  EXPECT_EQ(w.svm_result_str(), "svm_res_1\t\n2.000000\t");
  // Codes that are not the strategy's stay.
  w.ex.set_code(0x7011, true);
  ASSERT_EQ(w.evaluate(), 0);
  EXPECT_EQ(w.ex.code(), 0x7011);
}

TEST(StraNonsense, PaperCarriedModels) {
  {  // The paper's model replaces the default for its evaluation and leaves the package at fini.
    nonsense_world<exceptcheck::stra_nonsense_2_svm> w;
    ASSERT_EQ(w.s.init(), 0);
    w.paper_model("ppr_svm", "  " + linear_svm({{"f", -1}}) + "\n ");
    w.feature("f", 1.0f);
    w.feature("g", 1.0f);
    ASSERT_EQ(w.evaluate(), 0);
    EXPECT_EQ(w.ex.code(), 0x7004);  // -1 by the paper's model
    ASSERT_EQ(w.m.en.held.size(), 1u);
    EXPECT_EQ(std::string(w.m.en.held[0]->name()).rfind("ppr_svm", 0), 0u);
    ASSERT_EQ(w.evaluate(), 0);  // chosen again: the earlier one went first
    EXPECT_EQ(w.m.en.held.size(), 1u);
    EXPECT_EQ(w.s.fini(), 0);
    EXPECT_TRUE(w.m.en.held.empty());
  }
  {  // Changed: a paper model that does not load is released at once and the default is used.
    pexapi_test::test_log log;
    nonsense_world<exceptcheck::stra_nonsense_vsm_svm> w;
    ASSERT_EQ(w.s.init(), 0);
    w.paper_model("ppr_svm", "no_such_key = 1\n");
    w.feature("f", 1.0f);
    ASSERT_EQ(w.evaluate(), 0);
    EXPECT_EQ(w.ex.code(), 0);
    EXPECT_TRUE(w.m.en.held.empty());
    EXPECT_EQ(w.s.svm_results().size(), 1u);
    EXPECT_FLOAT_EQ(w.s.svm_results()[0].value, 1.0f);
    EXPECT_NE(log.text().find("create_ppr_res::load_from_text_content --> \"ppr_new_res load failed!\""),
              std::string::npos);
  }
  {  // The base strategy takes its model at init, before any paper: without one, 1281.
    nonsense_world<exceptcheck::stra_nonsense_base> w;
    w.u.cfg.nonsense_base.svm_res = "missing";
    EXPECT_EQ(w.s.init(), 1281);
  }
}

TEST(StraNonsense, ModelsWithoutAScore) {
  // Changed: a model of dimension 0 or above 3000, or one the classifier refuses, gives no score: nothing rejected or recorded.
  std::vector<std::pair<std::string, float>> wide;
  for (int i = 0; i < 3001; ++i) wide.push_back({"x" + std::to_string(i), 1.0f});
  const std::pair<std::string, const char*> models[] = {
      {"", "exceptcheck::stra_nonsense_base::final_run | cannot get svm feature"},
      {linear_svm(wide), "exceptcheck::stra_nonsense_base::final_run | the svm model of dimension 3001 is refused"},
      {"kernel_type = 9\nftrname = 1:f\nmax = 1:0\nmin = 1:1\nthreshold = 0\n1 1:1\n",
       "exceptcheck::stra_nonsense_base::final_run | the svm classifier failed"}};
  for (const auto& [text, line] : models) {
    pexapi_test::test_log log;
    nonsense_world<exceptcheck::stra_nonsense_base> w;
    w.m.svm("rej_svm", text);  // replaces the world's model
    ASSERT_EQ(w.s.init(), 0);
    ASSERT_EQ(w.evaluate(), 0);
    EXPECT_EQ(w.ex.code(), 0);
    EXPECT_EQ(w.t.text(w.t.rec_root(), "is_rejected"), "false");
    EXPECT_TRUE(w.s.svm_results().empty());
    EXPECT_EQ(w.svm_result_str(), "");
    EXPECT_NE(log.text().find(line), std::string::npos) << log.text();
  }
}

TEST(StraNonsense, ReadyNeedsThePapersAndTheFeatures) {
  struct row {
    const char* drop;
    const char* line;
  } rows[] = {
      {"rec_paper", "exceptcheck::stra_nonsense_base::ready rec_ppr_inst is NULL!"},
      {"NODE_PAPER", "exceptcheck::stra_nonsense_base::ready paper_inst is NULL!"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.drop);
    pexapi_test::test_log log;
    nonsense_world<exceptcheck::stra_nonsense_base> w;
    ASSERT_EQ(w.s.init(), 0);
    w.t.drop_node(r.drop);
    EXPECT_EQ(w.s.ready(), -1);
    EXPECT_NE(log.text().find(r.line), std::string::npos) << log.text();
  }
  nonsense_world<exceptcheck::stra_nonsense_base> w;
  ASSERT_EQ(w.s.init(), 0);
  w.t.drop_node("rec_paper");
  w.t.hang_tree("rec_paper");  // a recognised paper without rejection features
  EXPECT_EQ(w.s.ready(), -1);
}

}  // namespace
