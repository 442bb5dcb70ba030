#include "engine/scoring/scorecalc/cfghelper_scorecalc.h"

#include <type_traits>

namespace {

// One group's record and item table, and how to rebuild the table before each key (null for a
// plain group, whose table stays empty).
template <class R>
struct group_ref {
  R* values;
  cfg_items<R>* items;
  void (*rebuild)(score_mapping_cfg&) = nullptr;
};

template <class R, std::size_t N>
void fill_items(cfg_items<R>& items, R (&records)[N], const char* const (&names)[N]) {
  items.clear();
  for (std::size_t i = 0; i < N; ++i) items[names[i]] = &records[i];
}

constexpr const char* k_percent_items[] = {"perc_total_acc_score", "perc_total_integ_score"};
constexpr const char* k_sent_tree_items[] = {"perc_total_flu_score", "reverse"};
constexpr const char* k_sent_tree_1_items[] = {"perc_total_acc_1_score", "perc_total_flu_1_score",
                                               "perc_total_std_1_score"};
constexpr const char* k_muti_items[] = {"score_regression_muti_chpt_fc", "score_regression_muti_chpt_gra",
                                        "score_regression_muti_chpt_lr", "score_regression_muti_chpt_pron"};
constexpr const char* k_free_reading_items[] = {"score_subitem_free_reading_acc", "score_subitem_free_reading_flu",
                                                "score_subitem_free_reading_speed"};

}  // namespace

// The reader of one setting: reg_cfg_var1 (no subsection) or reg_cfg_var2 (section\subsection).
class cfg_reader {
 public:
  cfg_reader(cfghelper_scorecalc& cfg, score_mapping_cfg& mapping) : cfg_(cfg), mapping_(mapping) {}

  template <class R, class T>
  int reg(const group_ref<R>& group, T R::*field, const char* section, const char* subsection, const char* key) {
    if (group.rebuild) group.rebuild(mapping_);
    const std::string path = subsection ? std::string(section) + "\\" + subsection : std::string(section);
    T& value = group.values->*field;
    if constexpr (!std::is_same_v<T, std::string>) value = T{};
    const bool group_found = cfg_.read(path.c_str(), key, &value);
    if (!group.items || group.items->empty()) return group_found ? 0 : cfg_.fail(path.c_str(), key);
    for (auto& [name, record] : *group.items) {
      record->*field = value;
      const std::string item_path = subsection ? std::string(section) + "\\" + name : name;
      const bool item_found = cfg_.read(item_path.c_str(), key, &(record->*field));
      if (!item_found && !group_found) return cfg_.fail(item_path.c_str(), key);
    }
    return 0;
  }

 private:
  cfghelper_scorecalc& cfg_;
  score_mapping_cfg& mapping_;
};

int cfghelper_scorecalc::load_cfg_vars(cfgunit* own, cfgunit* module, cfgunit* category) {
  set_units(own, module, category);
  cfg_reader r(*this, score_mapping);
  score_mapping_cfg& m = score_mapping;
  // The sub-module list sits in a record of its own for the reader; it is copied back below.
  struct sub_module_rec {
    std::string value;
  } sm{sub_module};
  const group_ref<sub_module_rec> g_sm{&sm, nullptr};
  const group_ref<score_mapping_cfg> g_map{&m, nullptr};
  const group_ref<score_regression_chpt_cfg> g_reg{&m.regression_chpt, &m.regression_chpt_items};
  const group_ref<score_regression_muti_chpt_cfg> g_muti{
      &m.regression_muti_chpt, &m.regression_muti_chpt_items,
      [](score_mapping_cfg& s) { fill_items(s.regression_muti_chpt_items, s.regression_muti_chpt_fixed, k_muti_items); }};
  const group_ref<score_percent_chpt_cfg> g_perc{
      &m.percent_chpt, &m.percent_chpt_items,
      [](score_mapping_cfg& s) { fill_items(s.percent_chpt_items, s.percent_chpt_fixed, k_percent_items); }};
  const group_ref<score_sent_tree_perc_chpt_cfg> g_tree{
      &m.sent_tree_perc_chpt, &m.sent_tree_perc_chpt_items,
      [](score_mapping_cfg& s) { fill_items(s.sent_tree_perc_chpt_items, s.sent_tree_perc_chpt_fixed, k_sent_tree_items); }};
  const group_ref<score_sent_rule_chpt_cfg> g_rule{&m.sent_rule_chpt, &m.sent_rule_chpt_items};
  const group_ref<score_sent_tree_perc_chpt_1_cfg> g_tree1{
      &m.sent_tree_perc_chpt_1, &m.sent_tree_perc_chpt_1_items, [](score_mapping_cfg& s) {
        fill_items(s.sent_tree_perc_chpt_1_items, s.sent_tree_perc_chpt_1_fixed, k_sent_tree_1_items);
      }};
  const group_ref<score_imitate_read_sent_cfg> g_imit{&m.imitate_read_sent, &m.imitate_read_sent_items};
  const group_ref<score_subitem_free_reading_cfg> g_free{
      &m.subitem_free_reading, &m.subitem_free_reading_items, [](score_mapping_cfg& s) {
        fill_items(s.subitem_free_reading_items, s.subitem_free_reading_fixed, k_free_reading_items);
      }};
  const group_ref<score_sum_cfg> g_sum{&score_sum, nullptr};
  const group_ref<score_fusion_cfg> g_fus{&score_fusion, nullptr};
  const group_ref<flow_decision_cfg> g_fd{&flow_decision, nullptr};
  const group_ref<fd_gd_cfg> g_gd{&flow_decision.fd_gd, &flow_decision.fd_gd_items};
  const group_ref<fd_js_cfg> g_js{&flow_decision.fd_js, &flow_decision.fd_js_items};

  const char* const SM = "score_mapping";
  const char* const REG = "score_regression_chpt";
  const char* const MUTI = "score_regression_muti_chpt";
  const char* const PERC = "score_percent_chpt";
  const char* const TREE = "score_sent_tree_perc_chpt";
  const char* const RULE = "score_sent_rule_chpt";
  const char* const TREE1 = "score_sent_tree_perc_chpt_1";
  const char* const IMIT = "score_imitate_read_sent";
  const char* const FREE = "score_subitem_free_reading";
  const char* const SUM = "score_sum";
  const char* const FUS = "score_fusion";
  const char* const FD = "flow_decision";
  using S = score_mapping_cfg;
  using RC = score_regression_chpt_cfg;
  using MC = score_regression_muti_chpt_cfg;
  using PC = score_percent_chpt_cfg;
  using TC = score_sent_tree_perc_chpt_cfg;
  using T1 = score_sent_tree_perc_chpt_1_cfg;
  using FR = score_subitem_free_reading_cfg;
  using FU = score_fusion_cfg;

  int rc = 0;
  // Each step runs only while every earlier one succeeded.
  auto step = [&rc](auto read) {
    if (rc == 0) rc = read();
  };
#define VEK_REG(group, field, section, subsection, key) step([&] { return r.reg(group, field, section, subsection, key); })
  VEK_REG(g_sm, &sub_module_rec::value, "sub_module", nullptr, "value");
  if (rc == 0) sub_module = sm.value;
  VEK_REG(g_map, &S::score_category, SM, nullptr, "score_category");
  VEK_REG(g_map, &S::min_score, SM, nullptr, "min_score");
  VEK_REG(g_map, &S::max_score, SM, nullptr, "max_score");
  VEK_REG(g_map, &S::do_final_pw, SM, nullptr, "do_final_pw");
  VEK_REG(g_map, &S::is_little_item_pw, SM, nullptr, "is_little_item_pw");
  VEK_REG(g_map, &S::final_pw_res_default, SM, nullptr, "final_pw_res_default");
  VEK_REG(g_map, &S::final_pw_ppr_res_name, SM, nullptr, "final_pw_ppr_res_name");
  VEK_REG(g_map, &S::do_final_scatter, SM, nullptr, "do_final_scatter");
  VEK_REG(g_map, &S::is_little_item_scatter, SM, nullptr, "is_little_item_scatter");
  VEK_REG(g_map, &S::final_scatter_res_default, SM, nullptr, "final_scatter_res_default");
  VEK_REG(g_map, &S::final_scatter_ppr_res_name, SM, nullptr, "final_scatter_ppr_res_name");
  VEK_REG(g_reg, &RC::use_ppr_res, SM, REG, "use_ppr_res");
  VEK_REG(g_reg, &RC::do_multi_pw, SM, REG, "do_multi_pw");
  VEK_REG(g_reg, &RC::do_final_pw, SM, REG, "do_final_pw");
  VEK_REG(g_reg, &RC::do_del_deduction, SM, REG, "do_del_deduction");
  VEK_REG(g_reg, &RC::del_deduction_thr, SM, REG, "del_deduction_thr");
  VEK_REG(g_reg, &RC::lr_res_default, SM, REG, "lr_res_default");
  VEK_REG(g_reg, &RC::cart_res_default, SM, REG, "cart_res_default");
  VEK_REG(g_reg, &RC::smor_res_default, SM, REG, "smor_res_default");
  VEK_REG(g_reg, &RC::lr_res_rbm_default, SM, REG, "lr_res_rbm_default");
  VEK_REG(g_reg, &RC::cart_res_rbm_default, SM, REG, "cart_res_rbm_default");
  VEK_REG(g_reg, &RC::smor_res_rbm_default, SM, REG, "smor_res_rbm_default");
  VEK_REG(g_reg, &RC::lr_ppr_res_type, SM, REG, "lr_ppr_res_type");
  VEK_REG(g_reg, &RC::cart_ppr_res_type, SM, REG, "cart_ppr_res_type");
  VEK_REG(g_reg, &RC::smor_ppr_res_type, SM, REG, "smor_ppr_res_type");
  VEK_REG(g_reg, &RC::simu_final_lr_res, SM, REG, "simu_final_lr_res");
  VEK_REG(g_reg, &RC::is_defend_max, SM, REG, "is_defend_max");
  VEK_REG(g_reg, &RC::score_name, SM, REG, "score_name");
  VEK_REG(g_reg, &RC::is_need_know_rbm, SM, REG, "is_need_know_rbm");
  VEK_REG(g_muti, &MC::score_name, SM, MUTI, "score_name");
  VEK_REG(g_muti, &MC::do_del_deduction, SM, MUTI, "do_del_deduction");
  VEK_REG(g_muti, &MC::del_deduction_thr, SM, MUTI, "del_deduction_thr");
  VEK_REG(g_muti, &MC::is_defend_max, SM, MUTI, "is_defend_max");
  VEK_REG(g_perc, &PC::score_eftr_list, SM, PERC, "score_eftr_list");
  VEK_REG(g_perc, &PC::is_defend_max, SM, PERC, "is_defend_max");
  VEK_REG(g_perc, &PC::score_name, SM, PERC, "score_name");
  VEK_REG(g_tree, &TC::score_eftr_list, SM, TREE, "score_eftr_list");
  VEK_REG(g_tree, &TC::is_defend_max, SM, TREE, "is_defend_max");
  VEK_REG(g_tree, &TC::score_name, SM, TREE, "score_name");
  VEK_REG(g_rule, &score_sent_rule_chpt_cfg::right_threshold, SM, RULE, "right_threshold");
  VEK_REG(g_rule, &score_sent_rule_chpt_cfg::wrong_threshold, SM, RULE, "wrong_threshold");
  VEK_REG(g_tree1, &T1::lr_globle_res_name, SM, TREE1, "lr_globle_res_name");
  VEK_REG(g_tree1, &T1::lr_high_res_name, SM, TREE1, "lr_high_res_name");
  VEK_REG(g_tree1, &T1::lr_low_res_name, SM, TREE1, "lr_low_res_name");
  VEK_REG(g_tree1, &T1::score_name, SM, TREE1, "score_name");
  VEK_REG(g_tree1, &T1::restrict_ftr_name, SM, TREE1, "restrict_ftr_name");
  VEK_REG(g_tree1, &T1::restrict_ftr_type, SM, TREE1, "restrict_ftr_type");
  VEK_REG(g_tree1, &T1::restrict_ftr_min, SM, TREE1, "restrict_ftr_min");
  VEK_REG(g_tree1, &T1::restrict_ftr_max, SM, TREE1, "restrict_ftr_max");
  VEK_REG(g_tree1, &T1::rule_score_ftr_name, SM, TREE1, "rule_score_ftr_name");
  VEK_REG(g_imit, &score_imitate_read_sent_cfg::ftr_reject, SM, IMIT, "ftr_reject");
  VEK_REG(g_free, &FR::lr_res_default, SM, FREE, "lr_res_default");
  VEK_REG(g_free, &FR::score_name, SM, FREE, "score_name");
  VEK_REG(g_free, &FR::max_score, SM, FREE, "max_score");
  VEK_REG(g_sum, &score_sum_cfg::do_score_pw, SUM, nullptr, "do_score_pw");
  VEK_REG(g_sum, &score_sum_cfg::pw_res_default, SUM, nullptr, "pw_res_default");
  VEK_REG(g_sum, &score_sum_cfg::pw_ppr_res_name, SUM, nullptr, "pw_ppr_res_name");
  VEK_REG(g_fus, &FU::rec_papers, FUS, nullptr, "rec_papers");
  VEK_REG(g_fus, &FU::score_fusion_strategy, FUS, nullptr, "score_fusion_strategy");
  VEK_REG(g_fus, &FU::score_fusion_type, FUS, nullptr, "score_fusion_type");
  VEK_REG(g_fus, &FU::do_lt_item_itg_except, FUS, nullptr, "do_lt_item_itg_except");
  VEK_REG(g_fus, &FU::do_lt_item_itg_score, FUS, nullptr, "do_lt_item_itg_score");
  VEK_REG(g_fus, &FU::score_diff_threshold, FUS, nullptr, "score_diff_threshold");
  VEK_REG(g_fus, &FU::ref_result_list, FUS, nullptr, "ref_result_list");
  VEK_REG(g_fus, &FU::ptr_result_list, FUS, nullptr, "ptr_result_list");
  VEK_REG(g_fd, &flow_decision_cfg::flow_decision_strategy, FD, nullptr, "flow_decision_strategy");
  VEK_REG(g_gd, &fd_gd_cfg::decision_flow, FD, "fd_gd", "decision_flow");
  VEK_REG(g_gd, &fd_gd_cfg::rec_paper_flow1, FD, "fd_gd", "rec_paper_flow1");
  VEK_REG(g_gd, &fd_gd_cfg::rec_paper_flow2, FD, "fd_gd", "rec_paper_flow2");
  VEK_REG(g_gd, &fd_gd_cfg::score_thrd_flow1, FD, "fd_gd", "score_thrd_flow1");
  VEK_REG(g_gd, &fd_gd_cfg::score_thrd_flow2, FD, "fd_gd", "score_thrd_flow2");
  VEK_REG(g_js, &fd_js_cfg::decision_flow, FD, "fd_js", "decision_flow");
  VEK_REG(g_js, &fd_js_cfg::rec_paper_flow1, FD, "fd_js", "rec_paper_flow1");
  VEK_REG(g_js, &fd_js_cfg::rec_paper_flow2, FD, "fd_js", "rec_paper_flow2");
  VEK_REG(g_js, &fd_js_cfg::score_thrd_flow1, FD, "fd_js", "score_thrd_flow1");
  VEK_REG(g_js, &fd_js_cfg::score_thrd_flow2, FD, "fd_js", "score_thrd_flow2");
  VEK_REG(g_js, &fd_js_cfg::listen_ratio_flow1, FD, "fd_js", "listen_ratio_flow1");
  VEK_REG(g_js, &fd_js_cfg::listen_ratio_flow2, FD, "fd_js", "listen_ratio_flow2");
#undef VEK_REG
  if (rc != 0) return rc;
  return cfghelper_global::load_cfg_vars(own, module, category);
}
