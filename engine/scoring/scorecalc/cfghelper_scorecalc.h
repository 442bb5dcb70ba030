#pragma once
// The score-computation module's configuration: the sub-module list and the groups of the score
// mapping (with its eight score-category groups), score sum, score fusion and flow decision
// (with its two strategies). load_cfg_vars reads the 79 keys in a fixed order, then the shared
// keys of cfghelper_global; every key is looked up in the category unit, then the module unit,
// then the module's own unit.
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
};

struct score_sent_rule_chpt_cfg {
  float right_threshold = 0.0f, wrong_threshold = 0.0f;
};

struct score_percent_chpt_cfg {
  std::string score_eftr_list;
  bool is_defend_max = false;
  std::string score_name;
};

struct score_sent_tree_perc_chpt_cfg {
  std::string score_eftr_list;
  std::string aux_eftr_list;  // no key fills it
  bool is_defend_max = false;
  std::string score_name;
};

struct score_sent_tree_perc_chpt_1_cfg {
  std::string lr_globle_res_name, lr_high_res_name, lr_low_res_name;
  std::string score_name;
  std::string restrict_ftr_name, restrict_ftr_type, restrict_ftr_min, restrict_ftr_max;
  std::string rule_score_ftr_name;
};

struct score_regression_muti_chpt_cfg {
  std::string score_name;
  bool do_del_deduction = false;
  float del_deduction_thr = 0.0f;
  bool is_defend_max = false;
};

struct score_subitem_free_reading_cfg {
  std::string lr_res_default, score_name;
  float max_score = 0.0f;
};

struct score_imitate_read_sent_cfg {
  bool ftr_reject = false;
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
};

struct score_sum_cfg {
  bool do_score_pw = false;
  std::string pw_res_default, pw_ppr_res_name;
};

struct score_fusion_cfg {
  std::string rec_papers, score_fusion_strategy, score_fusion_type;
  bool do_lt_item_itg_except = false, do_lt_item_itg_score = false;
  float score_diff_threshold = 0.0f;
  std::string ref_result_list, ptr_result_list;
};

struct fd_gd_cfg {
  std::string decision_flow, rec_paper_flow1, rec_paper_flow2;
  float score_thrd_flow1 = 0.0f, score_thrd_flow2 = 0.0f;
};

struct fd_js_cfg {
  std::string decision_flow, rec_paper_flow1, rec_paper_flow2;
  float score_thrd_flow1 = 0.0f, score_thrd_flow2 = 0.0f;
  float listen_ratio_flow1 = 0.0f, listen_ratio_flow2 = 0.0f;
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

  // Own (global) unit, module unit, category unit (each may be null): 0 or 23.
  int load_cfg_vars(cfgunit* own, cfgunit* module, cfgunit* category) override;
  // One key of a section path from the category, module or own unit: true when found.
  template <class T>
  bool read(const char* path, const char* key, T* value) {
    return read_in_units(path, key, value);
  }
  // The missing key's line and 23.
  int fail(const char* path, const char* key) { return missing(path, key); }

  std::string sub_module;
  plain_items sub_module_items;
  score_mapping_cfg score_mapping;
  plain_items score_mapping_items;
  score_sum_cfg score_sum;
  plain_items score_sum_items;
  score_fusion_cfg score_fusion;
  plain_items score_fusion_items;
  flow_decision_cfg flow_decision;
  plain_items flow_decision_items;
};
