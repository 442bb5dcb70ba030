#pragma once
// The score-computation module's configuration: the sub-module list and the groups of the score
// mapping (with its eight score-category groups), score sum, score fusion and flow decision
// (with its two strategies), one options record a section registered below (the groups by
// cfghelper_scorecalc::register_keys, as cfg_keys groups). load_cfg_vars reads the 80 keys in
// that order, then the shared keys of cfghelper_global; every key is looked up in the category
// unit, then the module unit, then the module's own unit.
//
// A bool or float is reset to false or 0 before it is read; a text keeps its content until its
// key is found. An empty value counts as found (a text becomes empty, a bool or float stays 0).
// The first missing key ends the call with 23 "无效配置" and one error line
// ("scorecalc::cfghelper::reg_cfg_var1|2 cannot find cfg "<path>" - "<key>""); the keys read
// before it keep their new values, the later ones and the shared keys their old ones.
//
// Groups with fixed items (percent_chpt, sent_tree_perc_chpt, sent_tree_perc_chpt_1,
// regression_muti_chpt, subitem_free_reading) also fill one record per item: before each of the
// group's keys the item table is rebuilt with exactly its items; the group's value is copied into
// each item's record, then the item's own section ("score_mapping\<item>") may override it. A key
// may be missing from the group's section only when every item's section has it. The other
// groups' item tables stay empty. A score category finds its item's record by name in the table.
#include <cmath>
#include <map>
#include <string>

#include "engine/framework/cfghelper.h"

struct score_regression_chpt_cfg {
  bool use_ppr_res = false, do_multi_pw = false, do_final_pw = false;
  std::string lr_res_default, cart_res_default, smor_res_default;
  std::string lr_res_rbm_default, cart_res_rbm_default, smor_res_rbm_default;
  std::string lr_ppr_res_type, cart_ppr_res_type, smor_ppr_res_type;
  std::string simu_final_lr_res;
  bool do_del_deduction = false;
  float del_deduction_thr = 0.0f;
  bool is_defend_max = false;
  std::string score_name;
  bool is_need_know_rbm = false;
  bool del_deduction_by_words = false;

  void register_keys(cfg_keys k) {
    k.add("use_ppr_res", &use_ppr_res, "the paper's own regression models replace the defaults");
    k.add_optional("del_deduction_by_words", &del_deduction_by_words, false,
                   "the deduction's share is of the recognised paper's words coded as read right (else \"correct_value\")");
    k.add("do_multi_pw", &do_multi_pw, "each partial score goes through its piecewise map");
    k.add("do_final_pw", &do_final_pw, "the total goes through the final piecewise map");
    k.add("do_del_deduction", &do_del_deduction, "a deletion ratio above del_deduction_thr lowers the score");
    k.add("del_deduction_thr", &del_deduction_thr, "the deletion ratio from which the score is lowered").within(0, 1);
    k.add("lr_res_default", &lr_res_default, "the linear-regression model (resource)").plain_name();
    k.add("cart_res_default", &cart_res_default, "the regression-tree model (resource)").plain_name();
    k.add("smor_res_default", &smor_res_default, "the SMO regression model (resource)").plain_name();
    k.add("lr_res_rbm_default", &lr_res_rbm_default, "the linear model over the RBM features (is_need_know_rbm)")
        .plain_name();
    k.add("cart_res_rbm_default", &cart_res_rbm_default, "the tree model over the RBM features").plain_name();
    k.add("smor_res_rbm_default", &smor_res_rbm_default, "the SMO model over the RBM features").plain_name();
    k.add("lr_ppr_res_type", &lr_ppr_res_type, "the paper element holding its own linear model").plain_name();
    k.add("cart_ppr_res_type", &cart_ppr_res_type, "the paper element holding its own tree model").plain_name();
    k.add("smor_ppr_res_type", &smor_ppr_res_type, "the paper element holding its own SMO model").plain_name();
    k.add("simu_final_lr_res", &simu_final_lr_res, "kept; not used (a resource, empty in the shipped units)").plain_name();
    k.add("is_defend_max", &is_defend_max, "the score never exceeds the maximum");
    k.add("score_name", &score_name, "the result name the score is written under").plain_name();
    k.add("is_need_know_rbm", &is_need_know_rbm, "the RBM models serve when the RBM features are there");
  }
};

struct score_sent_rule_chpt_cfg {
  float right_threshold = 0.0f, wrong_threshold = 0.0f;

  void register_keys(cfg_keys k) {
    k.add("right_threshold", &right_threshold, "a sentence posterior above it is right").within(-1000, 1000);
    k.add("wrong_threshold", &wrong_threshold, "a sentence posterior below it is wrong").within(-1000, 1000);
  }
};

struct score_percent_chpt_cfg {
  std::string score_eftr_list;
  bool is_defend_max = false;
  std::string score_name;

  void register_keys(cfg_keys k) {
    k.add("score_eftr_list", &score_eftr_list, "the features the percentage is of, names separated by \"|\"")
        .each_plain_name();
    k.add("is_defend_max", &is_defend_max, "the score never exceeds the maximum");
    k.add("score_name", &score_name, "the result name the score is written under").plain_name();
  }
};

struct score_sent_tree_perc_chpt_cfg {
  std::string score_eftr_list;
  std::string aux_eftr_list;  // no key fills it
  bool is_defend_max = false;
  std::string score_name;

  void register_keys(cfg_keys k) {
    k.add("score_eftr_list", &score_eftr_list, "the features the percentage is of, names separated by \"|\"")
        .each_plain_name();
    k.add("is_defend_max", &is_defend_max, "the score never exceeds the maximum");
    k.add("score_name", &score_name, "the result name the score is written under").plain_name();
  }
};

struct score_sent_tree_perc_chpt_1_cfg {
  std::string lr_globle_res_name, lr_high_res_name, lr_low_res_name;
  std::string score_name;
  std::string restrict_ftr_name, restrict_ftr_type, restrict_ftr_min, restrict_ftr_max;
  std::string rule_score_ftr_name;

  void register_keys(cfg_keys k) {
    k.add("lr_globle_res_name", &lr_globle_res_name, "the linear model of every sentence (resource)").plain_name();
    k.add("lr_high_res_name", &lr_high_res_name, "the linear model of the sentences above the restriction")
        .plain_name();
    k.add("lr_low_res_name", &lr_low_res_name, "the linear model of the sentences below it").plain_name();
    k.add("score_name", &score_name, "the result name the score is written under").plain_name();
    k.add("restrict_ftr_name", &restrict_ftr_name, "the features whose scores are bounded, names separated by \"|\"")
        .each_plain_name();
    k.add("restrict_ftr_type", &restrict_ftr_type, "each one's bounds: 0 none, 1 floor at its min, 2 ceiling at its max, 3 both")
        .numbers(0, 3)
        .whole()
        .or_empty();
    k.add("restrict_ftr_min", &restrict_ftr_min, "each one's floor").numbers(-HUGE_VAL, HUGE_VAL).or_empty();
    k.add("restrict_ftr_max", &restrict_ftr_max, "each one's ceiling").numbers(-HUGE_VAL, HUGE_VAL).or_empty();
    k.add("rule_score_ftr_name", &rule_score_ftr_name, "the feature of the rule score").plain_name();
  }
};

struct score_regression_muti_chpt_cfg {
  std::string score_name;
  bool do_del_deduction = false;
  float del_deduction_thr = 0.0f;
  bool is_defend_max = false;
  bool del_deduction_by_words = false;

  void register_keys(cfg_keys k) {
    k.add("score_name", &score_name, "the result name the score is written under").plain_name();
    k.add("do_del_deduction", &do_del_deduction, "a share of words read right below del_deduction_thr lowers the score");
    k.add("del_deduction_thr", &del_deduction_thr, "the share of words read right below which the score is lowered")
        .within(0, 1);
    k.add("is_defend_max", &is_defend_max, "the score never exceeds the maximum");
    k.add_optional("del_deduction_by_words", &del_deduction_by_words, false,
                   "the share is of the recognised paper's words coded as read right (else \"correct_value\")");
  }
};

struct score_subitem_free_reading_cfg {
  std::string lr_res_default, score_name;
  float max_score = 0.0f;

  void register_keys(cfg_keys k) {
    k.add("lr_res_default", &lr_res_default, "the linear-regression model (resource)").plain_name();
    k.add("score_name", &score_name, "the result name the score is written under").plain_name();
    k.add("max_score", &max_score, "the score's maximum").at_least(0);
  }
};

struct score_imitate_read_sent_cfg {
  bool ftr_reject = false;

  void register_keys(cfg_keys k) { k.add("ftr_reject", &ftr_reject, "a rejected answer writes no score"); }
};

// An item table: item name to its record (records are members of the same object).
template <class R>
using cfg_items = std::map<std::string, R*>;

struct score_mapping_cfg {
  std::string score_category;
  float min_score = 0.0f, max_score = 0.0f;
  bool do_final_pw = false, is_little_item_pw = false;
  std::string final_pw_res_default, final_pw_ppr_res_name;
  bool do_final_scatter = false, is_little_item_scatter = false;
  std::string final_scatter_res_default, final_scatter_ppr_res_name;

  score_regression_chpt_cfg regression_chpt;
  cfg_items<score_regression_chpt_cfg> regression_chpt_items;
  score_sent_rule_chpt_cfg sent_rule_chpt;
  cfg_items<score_sent_rule_chpt_cfg> sent_rule_chpt_items;
  // Fixed items: "perc_total_acc_score", "perc_total_integ_score".
  cfg_items<score_percent_chpt_cfg> percent_chpt_items;
  score_percent_chpt_cfg percent_chpt;
  score_percent_chpt_cfg percent_chpt_fixed[2];
  // Fixed items: "perc_total_flu_score", "reverse".
  cfg_items<score_sent_tree_perc_chpt_cfg> sent_tree_perc_chpt_items;
  score_sent_tree_perc_chpt_cfg sent_tree_perc_chpt;
  score_sent_tree_perc_chpt_cfg sent_tree_perc_chpt_fixed[2];
  // Fixed items: "perc_total_acc_1_score", "perc_total_flu_1_score", "perc_total_std_1_score".
  cfg_items<score_sent_tree_perc_chpt_1_cfg> sent_tree_perc_chpt_1_items;
  score_sent_tree_perc_chpt_1_cfg sent_tree_perc_chpt_1;
  score_sent_tree_perc_chpt_1_cfg sent_tree_perc_chpt_1_fixed[3];
  // Fixed items: "score_regression_muti_chpt_fc", "_gra", "_lr", "_pron".
  cfg_items<score_regression_muti_chpt_cfg> regression_muti_chpt_items;
  score_regression_muti_chpt_cfg regression_muti_chpt;
  score_regression_muti_chpt_cfg regression_muti_chpt_fixed[4];
  // Fixed items: "score_subitem_free_reading_acc", "_flu", "_speed".
  cfg_items<score_subitem_free_reading_cfg> subitem_free_reading_items;
  score_subitem_free_reading_cfg subitem_free_reading;
  score_subitem_free_reading_cfg subitem_free_reading_fixed[3];
  score_imitate_read_sent_cfg imitate_read_sent;
  cfg_items<score_imitate_read_sent_cfg> imitate_read_sent_items;

  // The mapping's own keys (the groups are registered by cfghelper_scorecalc).
  void register_keys(cfg_keys k) {
    k.add("score_category", &score_category, "the category's scoring strategy").not_empty();
    k.add("min_score", &min_score, "the score's minimum").at_least(0);
    k.add("max_score", &max_score, "the score's maximum").at_least(0);
    k.add("do_final_pw", &do_final_pw, "the total goes through the final piecewise map");
    k.add("is_little_item_pw", &is_little_item_pw, "the map applies to each small item rather than its parent");
    k.add("final_pw_res_default", &final_pw_res_default, "the final piecewise map (empty: the step is skipped)")
        .plain_name();
    k.add("final_pw_ppr_res_name", &final_pw_ppr_res_name, "the paper element holding its own final map").plain_name();
    k.add("do_final_scatter", &do_final_scatter, "the total goes through the final scatter map");
    k.add("is_little_item_scatter", &is_little_item_scatter, "the scatter applies to each small item");
    k.add("final_scatter_res_default", &final_scatter_res_default, "the final scatter map (resource)").plain_name();
    k.add("final_scatter_ppr_res_name", &final_scatter_ppr_res_name, "the paper element holding its own scatter map")
        .plain_name();
  }
};

struct score_sum_cfg {
  bool do_score_pw = false;
  std::string pw_res_default, pw_ppr_res_name;

  void register_keys(cfg_keys k) {
    k.add("do_score_pw", &do_score_pw, "the average goes through the standard paper's piecewise map");
    k.add("pw_res_default", &pw_res_default, "the piecewise map without the paper's own (resource)").plain_name();
    k.add("pw_ppr_res_name", &pw_ppr_res_name, "the paper element holding its own piecewise map").plain_name();
  }
};

struct score_fusion_cfg {
  std::string rec_papers, score_fusion_strategy, score_fusion_type;
  bool do_lt_item_itg_except = false, do_lt_item_itg_score = false;
  float score_diff_threshold = 0.0f;
  std::string ref_result_list, ptr_result_list;

  void register_keys(cfg_keys k) {
    k.add("rec_papers", &rec_papers, "the recognised papers whose scores are fused, names separated by \"|\"")
        .each_plain_name();
    k.add("score_fusion_strategy", &score_fusion_strategy, "the fusion strategy").one_of({"fusion_item_stg"});
    k.add("score_fusion_type", &score_fusion_type, "how the scores are fused (score_itg_max, score_itg_avg, ...)")
        .plain_name();
    k.add("do_lt_item_itg_except", &do_lt_item_itg_except, "the child items' exceptions are fused too");
    k.add("do_lt_item_itg_score", &do_lt_item_itg_score, "the child items' scores are fused too");
    k.add("score_diff_threshold", &score_diff_threshold, "totals further apart than this are an exception (28705)")
        .at_least(0);
    k.add("ref_result_list", &ref_result_list, "the result texts a one-item tree copies, names separated by \"|\"")
        .each_plain_name();
    k.add("ptr_result_list", &ptr_result_list, "the result data a one-item tree copies, names separated by \"|\"")
        .each_plain_name();
  }
};

struct fd_gd_cfg {
  std::string decision_flow, rec_paper_flow1, rec_paper_flow2;
  float score_thrd_flow1 = 0.0f, score_thrd_flow2 = 0.0f;

  void register_keys(cfg_keys k) {
    k.add("decision_flow", &decision_flow, "the flow the strategy judges: pld_flow1, pld_flow2 or none")
        .one_of({"pld_flow1", "pld_flow2", "none"});
    k.add("rec_paper_flow1", &rec_paper_flow1, "the first flow's recognised paper (a path below the item)").not_empty();
    k.add("rec_paper_flow2", &rec_paper_flow2, "the second flow's recognised paper").not_empty();
    k.add("score_thrd_flow1", &score_thrd_flow1, "the first flow's score threshold").within(-1000, 1000);
    k.add("score_thrd_flow2", &score_thrd_flow2, "the second flow's score threshold").within(-1000, 1000);
  }
};

struct fd_js_cfg {
  std::string decision_flow, rec_paper_flow1, rec_paper_flow2;
  float score_thrd_flow1 = 0.0f, score_thrd_flow2 = 0.0f;
  float listen_ratio_flow1 = 0.0f, listen_ratio_flow2 = 0.0f;

  void register_keys(cfg_keys k) {
    k.add("decision_flow", &decision_flow, "the flow the strategy judges: pld_flow1, pld_flow2 or none")
        .one_of({"pld_flow1", "pld_flow2", "none"});
    k.add("rec_paper_flow1", &rec_paper_flow1, "the first flow's recognised paper (a path below the item)").not_empty();
    k.add("rec_paper_flow2", &rec_paper_flow2, "the second flow's recognised paper").not_empty();
    k.add("score_thrd_flow1", &score_thrd_flow1, "the first flow's score threshold").within(-1000, 1000);
    k.add("score_thrd_flow2", &score_thrd_flow2, "the second flow's score threshold").within(-1000, 1000);
    k.add("listen_ratio_flow1", &listen_ratio_flow1, "the first flow's listening ratio").within(0, 1);
    k.add("listen_ratio_flow2", &listen_ratio_flow2, "the second flow's listening ratio").within(0, 1);
  }
};

struct flow_decision_cfg {
  std::string flow_decision_strategy;
  fd_gd_cfg fd_gd;
  cfg_items<fd_gd_cfg> fd_gd_items;
  fd_js_cfg fd_js;
  cfg_items<fd_js_cfg> fd_js_items;
};

// A plain group's empty item table (nothing adds to it).
struct plain_items {
  std::map<std::string, void*> items;
};

class cfghelper_scorecalc : public cfghelper_global {
 public:
  cfghelper_scorecalc() { module_name = "scorecalc"; }

  void register_keys(cfg_keys k) override;

  std::string sub_module;  // [sub_module]
  plain_items sub_module_items;
  score_mapping_cfg score_mapping;  // [score_mapping] and its groups
  plain_items score_mapping_items;
  score_sum_cfg score_sum;  // [score_sum]
  plain_items score_sum_items;
  score_fusion_cfg score_fusion;  // [score_fusion]
  plain_items score_fusion_items;
  flow_decision_cfg flow_decision;  // [flow_decision] and its two strategies
  plain_items flow_decision_items;
};
