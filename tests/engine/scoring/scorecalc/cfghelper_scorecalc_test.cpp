// The score-computation configuration: the shipped unit, lookup order, the fixed items of the
// groups and the first missing key.
#include "engine/scoring/scorecalc/cfghelper_scorecalc.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/engine/framework/testutil/test_log.h"
#include "tests/engine/scoring/scorecalc/testutil/scorecalc_world.h"

namespace {

using scorecalc_test::units;

TEST(ScorecalcCfg, TheShippedUnitLoadsEveryKey) {
  units u;
  ASSERT_EQ(u.load(), 0);
  // A reference, not a copy: the checks after the second load see the reloaded values through it.
  const cfghelper_scorecalc& c = u.cfg;
  EXPECT_EQ(c.sub_module, "flow_decision");
  EXPECT_EQ(c.flow_decision.flow_decision_strategy, "fd_gd");
  EXPECT_EQ(c.flow_decision.fd_gd.decision_flow, "none");
  EXPECT_EQ(c.flow_decision.fd_gd.rec_paper_flow1, "rec_paper");
  EXPECT_EQ(c.score_mapping.max_score, 100.0f);
  EXPECT_EQ(c.score_fusion.score_fusion_strategy, "fusion_item_stg");
  EXPECT_EQ(c.score_fusion.score_fusion_type, "score_itg_max");
  EXPECT_EQ(c.flow.rec_paper_name, "rec_paper");  // the shared keys come last
  EXPECT_EQ(c.res.package, "en");
  const score_mapping_cfg& m = c.score_mapping;
  EXPECT_EQ(m.percent_chpt_items.size(), 2u);
  EXPECT_EQ(m.sent_tree_perc_chpt_items.size(), 2u);
  EXPECT_EQ(m.sent_tree_perc_chpt_1_items.size(), 3u);
  EXPECT_EQ(m.regression_muti_chpt_items.size(), 4u);
  EXPECT_EQ(m.subitem_free_reading_items.size(), 3u);
  EXPECT_TRUE(m.regression_chpt_items.empty());
  EXPECT_TRUE(c.flow_decision.fd_gd_items.empty());
  EXPECT_EQ(m.percent_chpt_items.begin()->first, "perc_total_acc_score");
  // The items of a group are told apart by their key, while score_name holds the name of the score
  // they work on.
  EXPECT_EQ(m.regression_muti_chpt_items.at("score_regression_muti_chpt_pron")->score_name, "total_score");
  EXPECT_EQ(m.subitem_free_reading_items.at("score_subitem_free_reading_speed")->max_score, 100.0f);
  EXPECT_TRUE(m.sent_tree_perc_chpt.aux_eftr_list.empty());
  // A second load reads everything again: the tables keep exactly their items.
  ASSERT_EQ(u.load(), 0);
  EXPECT_EQ(m.percent_chpt_items.size(), 2u);
  EXPECT_EQ(m.regression_muti_chpt_items.size(), 4u);
  // The table entry is the address of a record inside the configuration itself, so it must not be
  // used after that configuration is gone. Loading again has to lead to the same record, not to a
  // new one.
  EXPECT_EQ(m.percent_chpt_items.at("perc_total_integ_score"), &m.percent_chpt_fixed[1]);
}

TEST(ScorecalcCfg, Cases) {
  using edit = std::function<void(units&)>;
  using check = std::function<void(const cfghelper_scorecalc&)>;
  // One case: change edits the units or presets fields before the load, and then looks at the
  // configuration afterwards, also when the load failed.
  struct row {
    const char* what;
    edit change;
    int rc;
    const char* line;  // the error line, or null for none
    check then;
  } rows[] = {
      {"min_score missing everywhere",
       [](units& u) {
         units::drop(u.own, "score_mapping", "min_score");
         // Loading stops at the first missing key and does not roll back. These two fields are
         // read after min_score, so their preset values must survive, while sub_module, read
         // earlier, already has its new value.
         u.cfg.score_mapping.max_score = 7.0f;
         u.cfg.flow.rec_paper_name = "before";
       },
       23, "scorecalc::cfghelper::reg_cfg_var1 cannot find cfg \"score_mapping\" - \"min_score\"",
       [](const cfghelper_scorecalc& c) {
         EXPECT_EQ(c.score_mapping.max_score, 7.0f);
         EXPECT_EQ(c.flow.rec_paper_name, "before");
         EXPECT_EQ(c.sub_module, "flow_decision");  // read before it
       }},
      {"the category unit beats the module and own units",
       [](units& u) {
         // The own unit has max_score too (100), so 55 shows that the category unit wins over both
         // others. min_score is put only into the module unit, where 3 beats the own unit's value:
         // the order is category, module, own.
         units::put(u.category, "score_mapping", "max_score", "55");
         units::put(u.module, "score_mapping", "max_score", "66");
         units::put(u.module, "score_mapping", "min_score", "3");
       },
       0, nullptr,
       [](const cfghelper_scorecalc& c) {
         EXPECT_EQ(c.score_mapping.max_score, 55.0f);
         EXPECT_EQ(c.score_mapping.min_score, 3.0f);
       }},
      {"score_eftr_list only in the item sections",
       [](units& u) {
         // A key absent from the group section is no error as long as each item section has it.
         // The group's own field then stays empty and each item keeps its own text.
         units::drop(u.own, "score_mapping\\score_percent_chpt", "score_eftr_list");
         units::put(u.own, "score_mapping\\perc_total_acc_score", "score_eftr_list", "a|b");
         units::put(u.own, "score_mapping\\perc_total_integ_score", "score_eftr_list", "c");
       },
       0, nullptr,
       [](const cfghelper_scorecalc& c) {
         const score_mapping_cfg& m = c.score_mapping;
         EXPECT_EQ(m.percent_chpt.score_eftr_list, "");
         EXPECT_EQ(m.percent_chpt_items.at("perc_total_acc_score")->score_eftr_list, "a|b");
         EXPECT_EQ(m.percent_chpt_items.at("perc_total_integ_score")->score_eftr_list, "c");
       }},
      {"is_defend_max TRUE in the group serves both items",
       [](units& u) { units::put(u.own, "score_mapping\\score_percent_chpt", "is_defend_max", "TRUE"); }, 0, nullptr,
       [](const cfghelper_scorecalc& c) {
         const score_mapping_cfg& m = c.score_mapping;
         EXPECT_TRUE(m.percent_chpt.is_defend_max);
         for (const auto& [name, rec] : m.percent_chpt_items) EXPECT_TRUE(rec->is_defend_max) << name;
       }},
      {"is_defend_max only for the acc item",
       [](units& u) {
         // With the group's value gone, each item must supply its own. The acc item does and is
         // read first, so it is already true when the integ item fails the load with 23.
         units::drop(u.own, "score_mapping\\score_percent_chpt", "is_defend_max");
         units::put(u.own, "score_mapping\\perc_total_acc_score", "is_defend_max", "true");
       },
       23,
       "scorecalc::cfghelper::reg_cfg_var2 cannot find cfg \"score_mapping\\perc_total_integ_score\" - "
       "\"is_defend_max\"",
       [](const cfghelper_scorecalc& c) {
         EXPECT_TRUE(c.score_mapping.percent_chpt_items.at("perc_total_acc_score")->is_defend_max);
       }},
      {"an empty float is found and 0",
       [](units& u) {
         units::put(u.own, "score_mapping\\score_regression_chpt", "del_deduction_thr", "");
         // The preset 5 makes the difference visible: an empty value overwrites it with 0, whereas
         // a key that was not found would end the load with 23.
         u.cfg.score_mapping.regression_chpt.del_deduction_thr = 5.0f;
       },
       0, nullptr,
       [](const cfghelper_scorecalc& c) { EXPECT_EQ(c.score_mapping.regression_chpt.del_deduction_thr, 0.0f); }},
      {"yes is false",
       [](units& u) {
         units::put(u.own, "score_mapping", "do_final_pw", "yes");
         // Preset to true so that the check proves a write: text that is not recognised as true
         // sets the flag to false instead of leaving it alone.
         u.cfg.score_mapping.do_final_pw = true;
       },
       0, nullptr, [](const cfghelper_scorecalc& c) { EXPECT_FALSE(c.score_mapping.do_final_pw); }},
      {"a float's leading number",
       [](units& u) { units::put(u.category, "flow_decision\\fd_gd", "score_thrd_flow1", "-1.5abc"); }, 0, nullptr,
       [](const cfghelper_scorecalc& c) { EXPECT_EQ(c.flow_decision.fd_gd.score_thrd_flow1, -1.5f); }},
      {"the last key missing",
       [](units& u) { units::drop(u.own, "flow_decision\\fd_js", "listen_ratio_flow2"); }, 23,
       "scorecalc::cfghelper::reg_cfg_var2 cannot find cfg \"flow_decision\\fd_js\" - \"listen_ratio_flow2\"",
       [](const cfghelper_scorecalc& c) { EXPECT_EQ(c.flow.rec_paper_name, ""); }},
      {"a shared key missing", [](units& u) { units::drop(u.category, "flow_msg", "rec_paper_name"); }, 23,
       "scorecalc::cfghelper::reg_cfg_var1 cannot find cfg \"flow_msg\" - \"rec_paper_name\"",
       [](const cfghelper_scorecalc& c) { EXPECT_EQ(c.flow_decision.fd_js.rec_paper_flow1, "rec_paper"); }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Made before the load so that it catches the error line, and anew for each row so that a line
    // from an earlier row cannot match.
    pexapi_test::test_log log;
    // Fresh units for each row keep the edits of one case out of the next.
    units u;
    r.change(u);
    EXPECT_EQ(u.load(), r.rc);
    const std::string text = log.text();
    // Rows without a line also check that no missing key was reported, which a return code of 0
    // alone would not show.
    if (r.line)
      EXPECT_NE(text.find(r.line), std::string::npos) << text;
    else
      EXPECT_EQ(text.find("cannot find cfg"), std::string::npos) << text;
    r.then(u.cfg);
  }
}

}  // namespace
