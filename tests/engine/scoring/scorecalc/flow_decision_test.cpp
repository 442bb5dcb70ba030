// The flow decision on real evaluation trees: both strategies, what they clear, missing papers
// and scores, and repeated evaluations of one loaded instance.
#include "engine/scoring/scorecalc/flow_decision.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/data/inner/tree_values.h"
#include "tests/engine/scoring/scorecalc/testutil/scorecalc_world.h"

namespace {

using scorecalc_test::tree_world;
using scorecalc_test::units;

// A loaded configuration, an item with flagged children ("a" with a flagged child "a\g", "b"
// without a flag) and a flow decision over them.
struct world {
  // The world holds the configuration, tree and heap by value and hands fd only pointers to them
  // through d. A test can therefore still change u.cfg or d after construction and the flow
  // decision sees it. fd is declared last and so destroyed first, while everything it points to is
  // still alive.
  world() {
    EXPECT_EQ(u.load(), 0);
    d.cfg = &u.cfg;
    d.data_mgr = &t.tree;
    d.attr_pools = &t.heap;
    fd.set_submod_data(&d);
    t.set_flag(t.item(), true);
    t.set_flag(t.make_node("a"), true);
    t.set_flag(t.make_node("a\\g"), true);
    t.make_node("b");
  }
  fd_gd_cfg& gd() { return u.cfg.flow_decision.fd_gd; }
  fd_js_cfg& js() { return u.cfg.flow_decision.fd_js; }
  // Flags of item, a, a\g and b (1, 0, or -1 for none).
  std::vector<int> flags() {
    return {t.flag(t.item()), t.flag(t.node("a")), t.flag(t.node("a\\g")), t.flag(t.node("b"))};
  }
  // One evaluation: ready, final_run, clear; the final_run's code.
  int evaluate() {
    // ready has to succeed in every test that evaluates, even where the final run is expected to
    // fail. clear also runs after a failed final run, so the flags are read from the tree once the
    // strategy is gone.
    EXPECT_EQ(fd.ready(), 0);
    const int rc = fd.final_run(0);
    EXPECT_EQ(fd.clear(), 0);
    return rc;
  }

  units u;
  tree_world t;
  scorecalc::submod_data d;
  scorecalc::flow_decision fd;
};

// These are the flags the constructor sets, in the order of flags(). A row expecting them says
// that nothing was cleared; "b" stays -1 because clearing must not give a flag to a child that had
// none.
const std::vector<int> k_untouched{1, 1, 1, -1};

TEST(FlowDecision, Decisions) {
  using setup = std::function<void(world&)>;
  struct row {
    const char* what;
    setup prepare;
    int rc;
    std::vector<int> flags;
  } rows[] = {
      {"gd flow1: 60 is not above 20 x 3.0",
       [](world& w) {
         // The gd rows leave flow_decision_strategy as load() set it. 20 x 3.0 = 60 and the
         // threshold 60 is not above it, so equality already clears the item and its child "a".
         // The grandchild "a\g" keeps its flag under gd.
         w.gd().decision_flow = "pld_flow1";
         w.gd().score_thrd_flow1 = 60;
         w.t.rec_paper("rec_paper", {{"total_score", 3.0f}});
       },
       0, {0, 0, 1, -1}},
      {"gd flow1: 60 is above 20 x 2.9",
       [](world& w) {
         // 20 x 2.9 = 58 lies below the threshold 60, so the same setup with a slightly lower
         // total leaves every flag alone.
         w.gd().decision_flow = "pld_flow1";
         w.gd().score_thrd_flow1 = 60;
         w.t.rec_paper("rec_paper", {{"total_score", 2.9f}});
       },
       0, k_untouched},
      {"gd flow1: a missing total counts 0",
       [](world& w) {
         w.gd().decision_flow = "pld_flow1";
         w.gd().score_thrd_flow1 = 1;
         w.t.rec_paper("rec_paper", {});
       },
       0, k_untouched},
      {"gd flow2: 10 is not below 20 x |3.0 - 3.5|",
       [](world& w) {
         // Flow 2 compares two papers that keep their totals in different places: the first in
         // word 0 of its score_struct record, the second in the total_score attribute. 20 x 0.5 =
         // 10 equals the threshold, and equality clears.
         w.gd().decision_flow = "pld_flow2";
         w.gd().rec_paper_flow2 = "other_paper";
         w.gd().score_thrd_flow2 = 10;
         paper_info_mgr* p = w.t.rec_paper("rec_paper", {});
         tagPXEScoreResult r;
         r.words[0] = 3.0f;
         put_private_value(&w.t.heap, p->get_root(), "score_struct", r, k_attr_kind_output);
         w.t.rec_paper("other_paper", {{"total_score", 3.5f}});
       },
       0, {0, 0, 1, -1}},
      {"gd flow2: 10 is below 20 x |3.0 - 3.6|",
       [](world& w) {
         // The gap of 0.6 gives about 12, which the threshold 10 is below, so the flags stay.
         w.gd().decision_flow = "pld_flow2";
         w.gd().rec_paper_flow2 = "other_paper";
         w.gd().score_thrd_flow2 = 10;
         paper_info_mgr* p = w.t.rec_paper("rec_paper", {});
         tagPXEScoreResult r;
         r.words[0] = 3.0f;
         put_private_value(&w.t.heap, p->get_root(), "score_struct", r, k_attr_kind_output);
         w.t.rec_paper("other_paper", {{"total_score", 3.6f}});
       },
       0, k_untouched},
      {"gd: another flow decides nothing",
       [](world& w) {
         // An unknown flow name is not an error: the run returns 0. No rec paper is hung here
         // either, so the row also shows that none is asked for.
         w.gd().decision_flow = "pld_flow3";
         w.gd().score_thrd_flow1 = -100;
       },
       0, k_untouched},
      {"gd: a missing rec paper tree",
       [](world& w) {
         // The node exists but has no paper tree hung on it. That is an error, unlike a paper that
         // merely lacks its total, which counts as 0.
         w.gd().decision_flow = "pld_flow1";
         w.t.make_node("rec_paper");
       },
       2055, k_untouched},
      {"js flow1: a listening score equal to the ratio",
       [](world& w) {
         // The listening score sits on the tree's root, not on the item. The total could not clear
         // anything here, since 20 x 1.0 = 20 is far under 100; the score of 50, not above the
         // ratio 50, does it alone. Under js the grandchild "a\g" is cleared too.
         w.u.cfg.flow_decision.flow_decision_strategy = "fd_js";
         w.js().decision_flow = "pld_flow1";
         w.js().listen_ratio_flow1 = 50;
         w.js().score_thrd_flow1 = 100;
         set_ref_attr(w.t.root, "listening_score", 50.0f, k_attr_kind_output, &w.t.heap);
         w.t.rec_paper("rec_paper", {{"total_score", 1.0f}});
       },
       0, {0, 0, 0, -1}},
      {"js flow1: a listening score above the ratio and a low total",
       [](world& w) {
         w.u.cfg.flow_decision.flow_decision_strategy = "fd_js";
         w.js().decision_flow = "pld_flow1";
         w.js().listen_ratio_flow1 = 50;
         w.js().score_thrd_flow1 = 100;
         set_ref_attr(w.t.root, "listening_score", 51.0f, k_attr_kind_output, &w.t.heap);
         w.t.rec_paper("rec_paper", {{"total_score", 1.0f}});
       },
       0, k_untouched},
      {"js flow2: the second paper's total",
       [](world& w) {
         // No listening score is set for flow 2; the total of the second paper decides, with 20 x
         // 2.0 = 40 just reaching the threshold.
         w.u.cfg.flow_decision.flow_decision_strategy = "fd_js";
         w.js().decision_flow = "pld_flow2";
         w.js().rec_paper_flow2 = "other_paper";
         w.js().score_thrd_flow2 = 40;
         w.t.rec_paper("other_paper", {{"total_score", 2.0f}});
       },
       0, {0, 0, 0, -1}},
      {"js: a missing rec paper node",
       [](world& w) {
         // Here even the node is absent, and the code is the same 2055 as for a node without a
         // tree.
         w.u.cfg.flow_decision.flow_decision_strategy = "fd_js";
         w.js().decision_flow = "pld_flow2";
         w.js().rec_paper_flow2 = "missing_paper";
       },
       2055, k_untouched},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Log and world are new for each row, so a failure message found below can only come from this
    // row.
    pexapi_test::test_log log;
    world w;
    r.prepare(w);
    ASSERT_EQ(w.fd.init(), 0);
    EXPECT_EQ(w.evaluate(), r.rc);
    EXPECT_EQ(w.flags(), r.flags);
    const bool failed = log.text().find("scorecalc::flow_decision::final_run fd_stg_ do_decision failed!") !=
                        std::string::npos;
    EXPECT_EQ(failed, r.rc != 0);
  }
}

TEST(FlowDecision, EveryEvaluationOfALoadedInstanceDecides) {
  world w;
  w.gd().decision_flow = "pld_flow1";
  // The missing total counts 0, and -1 is not above 0, so each evaluation must clear the flags.
  w.gd().score_thrd_flow1 = -1;
  w.t.rec_paper("rec_paper", {});
  ASSERT_EQ(w.fd.init(), 0);
  EXPECT_EQ(w.evaluate(), 0);
  EXPECT_EQ(w.flags(), (std::vector<int>{0, 0, 1, -1}));
  EXPECT_EQ(w.fd.strategy(), nullptr);  // clear destroyed it
  // Only the two flags that gd clears are set again. The second evaluation follows without another
  // init, so it has to work although clear removed the strategy.
  w.t.set_flag(w.t.item(), true);
  w.t.set_flag(w.t.node("a"), true);
  EXPECT_EQ(w.evaluate(), 0);
  EXPECT_EQ(w.flags(), (std::vector<int>{0, 0, 1, -1}));
  EXPECT_EQ(w.fd.fini(), 0);
}

TEST(FlowDecision, AnUnsupportedStrategyFailsTheFinalRun) {
  pexapi_test::test_log log;
  world w;
  // The strategy name is matched with its case. init still returns 0 and leaves no strategy
  // behind; the error surfaces as 513 in the final run.
  w.u.cfg.flow_decision.flow_decision_strategy = "FD_GD";
  EXPECT_EQ(w.fd.init(), 0);
  EXPECT_EQ(w.fd.strategy(), nullptr);
  EXPECT_EQ(w.evaluate(), 513);
  EXPECT_EQ(w.flags(), k_untouched);
  const std::string text = log.text();
  EXPECT_NE(text.find("decision_strategy::decision_strategy this decision strategy FD_GD is unsupport!"),
            std::string::npos);
  EXPECT_NE(text.find("scorecalc::decision_strategy new flow decision strategy failed!"), std::string::npos);
  EXPECT_NE(text.find("scorecalc::flow_decision::final_run fd_stg_ init failed!"), std::string::npos);
}

TEST(FlowDecision, AChildsFlagThatCannotBeStoredFailsTheDecision) {
  pexapi_test::test_log log;
  world w;
  w.d.attr_pools = nullptr;  // no pools: the children carry no heap of their own
  w.gd().decision_flow = "pld_flow1";
  // 60 is not above 20 x 3.0, so the run takes the clearing path and has to store a flag, which is
  // the step meant to fail.
  w.gd().score_thrd_flow1 = 60;
  w.t.rec_paper("rec_paper", {{"total_score", 3.0f}});
  ASSERT_EQ(w.fd.init(), 0);
  EXPECT_EQ(w.evaluate(), static_cast<int>(0x80000000u));
  const std::string text = log.text();
  EXPECT_NE(text.find("fd_gd::do_decision set FLOW_FLAG is failed"), std::string::npos) << text;
  EXPECT_NE(text.find("scorecalc::flow_decision::final_run fd_stg_ do_decision failed!"), std::string::npos) << text;
}

TEST(FlowDecision, ReadyNeedsTheCurrentItemOnly) {
  pexapi_test::test_log log;
  world w;
  EXPECT_EQ(w.fd.ready(), 0);  // no paper, no result node: still ready
  w.d.data_mgr = nullptr;
  EXPECT_EQ(w.fd.ready(), -1);
  EXPECT_NE(log.text().find("scorecalc::flow_decision::ready current eval item is NULL!"), std::string::npos);
  // These three return 0 even with no data manager and no init before them.
  for (int rc : {w.fd.reset(), w.fd.run(1), w.fd.first_run(1)}) EXPECT_EQ(rc, 0);
}

}  // namespace
