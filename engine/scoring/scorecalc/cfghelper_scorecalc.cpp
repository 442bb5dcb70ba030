/*
 * Binds the configuration keys of the score-computation module to the fields of one
 * cfghelper_scorecalc object. register_keys walks the sections in reading order, and each
 * section's struct adds its own keys. Groups also pass a lambda that returns their items as pairs
 * of section path and record pointer, built from the group's item table when the lambda is called.
 * The pointers and lambdas refer to members of that object, so it has to stay at the same address
 * while the registrations are in use.
 */
#include "engine/scoring/scorecalc/cfghelper_scorecalc.h"

#include <utility>
#include <vector>

namespace {

// Serves as section name, as owner name and as the prefix of the item paths, so the three cannot
// drift apart.
constexpr const char* k_mapping = "score_mapping";
constexpr const char* k_flow = "flow_decision";
// Position links a name to its record: entry 0 here goes with percent_chpt_fixed[0]. The same
// holds for the lists below, so reordering one moves its items to other records.
constexpr const char* k_percent_items[] = {"perc_total_acc_score", "perc_total_integ_score"};
constexpr const char* k_sent_tree_items[] = {"perc_total_flu_score", "reverse"};
constexpr const char* k_sent_tree_1_items[] = {"perc_total_acc_1_score", "perc_total_flu_1_score",
                                               "perc_total_std_1_score"};
constexpr const char* k_muti_items[] = {"score_regression_muti_chpt_fc", "score_regression_muti_chpt_gra",
                                        "score_regression_muti_chpt_lr", "score_regression_muti_chpt_pron"};
constexpr const char* k_free_reading_items[] = {"score_subitem_free_reading_acc", "score_subitem_free_reading_flu",
                                                "score_subitem_free_reading_speed"};

// The item table filled with exactly the fixed items' records.
template <class R, std::size_t N>
void fill_items(cfg_items<R>& items, R (&records)[N], const char* const (&names)[N]) {
  // Clearing drops only pointers; the records and the values already read into them stay. N is
  // deduced from both arrays, so a name list and a record array of different lengths do not
  // compile.
  items.clear();
  for (std::size_t i = 0; i < N; ++i) items[names[i]] = &records[i];
}

// A group's items with their sections ("<parent>\<item>"), in byte order of the names.
template <class R>
std::vector<std::pair<std::string, R*>> items_below(const char* parent, const cfg_items<R>& items) {
  std::vector<std::pair<std::string, R*>> out;
  // The path hangs off the parent section, not the group's own: "score_mapping" and "reverse" give
  // "score_mapping\reverse". An empty table gives an empty list.
  for (const auto& [name, record] : items) out.emplace_back(std::string(parent) + "\\" + name, record);
  return out;
}

// What a score category reads of its own section itself (score_category_base::find_key, the
// category's group section or an item's): its models and how its partial scores join.
void category_notes(const cfg_keys& category) {
  // Notes take a name and a text but no field, so nothing read under these names lands in the
  // records here.
  category.note("score_itg_lr_res*", "the category's linear models, numbered from 1 (score_category_base)");
  category.note("score_itg_cart_res*", "the category's regression trees, numbered from 1");
  category.note("score_itg_smor_res*", "the category's SMO models, numbered from 1");
  category.note("score_itg_pw_res*", "the piecewise maps of the partial scores, numbered from 1");
  category.note("socre_itg_type", "how the partial scores join (score_itg_max without it)");
}

}  // namespace

void cfghelper_scorecalc::register_keys(cfg_keys k) {
  // The sections below are opened from keys, not k, so that they start from this reset mode.
  const cfg_keys keys = k.with_reset(cfg_reset::numbers);
  keys.in("sub_module")
      .add("value", &sub_module, "the sub-module chain, names separated by \"|\", in run order")
      .plain_name()
      .lists_owners();

  score_mapping_cfg& m = score_mapping;
  const cfg_keys map = keys.in(k_mapping).owned_by(k_mapping);
  m.register_keys(map);
  // Groups with fixed items rebuild their tables before each key; the others list what their
  // tables hold.
  category_notes(map.in("score_regression_chpt").add_group(&m.regression_chpt, [&m] {
    return items_below(k_mapping, m.regression_chpt_items);
  }));
  category_notes(map.in("score_regression_muti_chpt").add_group(&m.regression_muti_chpt, [&m] {
    fill_items(m.regression_muti_chpt_items, m.regression_muti_chpt_fixed, k_muti_items);
    return items_below(k_mapping, m.regression_muti_chpt_items);
  }));
  category_notes(map.in("score_percent_chpt").add_group(&m.percent_chpt, [&m] {
    // The table has to be filled before it is listed; on a first call the list would otherwise be
    // empty and neither item would be reached.
    fill_items(m.percent_chpt_items, m.percent_chpt_fixed, k_percent_items);
    return items_below(k_mapping, m.percent_chpt_items);
  }));
  category_notes(map.in("score_sent_tree_perc_chpt").add_group(&m.sent_tree_perc_chpt, [&m] {
    fill_items(m.sent_tree_perc_chpt_items, m.sent_tree_perc_chpt_fixed, k_sent_tree_items);
    return items_below(k_mapping, m.sent_tree_perc_chpt_items);
  }));
  category_notes(map.in("score_sent_rule_chpt").add_group(&m.sent_rule_chpt, [&m] {
    return items_below(k_mapping, m.sent_rule_chpt_items);
  }));
  category_notes(map.in("score_sent_tree_perc_chpt_1").add_group(&m.sent_tree_perc_chpt_1, [&m] {
    fill_items(m.sent_tree_perc_chpt_1_items, m.sent_tree_perc_chpt_1_fixed, k_sent_tree_1_items);
    return items_below(k_mapping, m.sent_tree_perc_chpt_1_items);
  }));
  category_notes(map.in("score_imitate_read_sent").add_group(&m.imitate_read_sent, [&m] {
    return items_below(k_mapping, m.imitate_read_sent_items);
  }));
  category_notes(map.in("score_subitem_free_reading").add_group(&m.subitem_free_reading, [&m] {
    fill_items(m.subitem_free_reading_items, m.subitem_free_reading_fixed, k_free_reading_items);
    return items_below(k_mapping, m.subitem_free_reading_items);
  }));

  score_sum.register_keys(keys.in("score_sum").owned_by("score_sum"));
  score_fusion.register_keys(keys.in("score_fusion").owned_by("score_fusion"));

  flow_decision_cfg& f = flow_decision;
  const cfg_keys flow = keys.in(k_flow).owned_by(k_flow);
  flow.add("flow_decision_strategy", &f.flow_decision_strategy, "the flow-decision strategy: fd_gd or fd_js")
      .one_of({"fd_gd", "fd_js"});
  // Both strategies are registered whichever one flow_decision_strategy names, so a configuration
  // that picks fd_gd still needs the fd_js keys.
  flow.in("fd_gd").add_group(&f.fd_gd, [&f] { return items_below(k_flow, f.fd_gd_items); });
  flow.in("fd_js").add_group(&f.fd_js, [&f] { return items_below(k_flow, f.fd_js_items); });
}
