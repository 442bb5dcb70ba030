/*
 * Turns the configured strategy text into output rules and gives the data manager a pointer to
 * them. init loads the text, final_run parses it, and reset empties the list for the next run.
 * Because parsing appends, a second final_run without a reset or init between would hold the rules
 * twice.
 */
#include "engine/control/outputctl/outputctl.h"

#include <vector>

#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/framework/cfg_holder.h"
#include "engine/framework/getters.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "engine/framework/trace.h"

namespace outputctl {

// For "a,x<b,y>c&d<e" group 0 gives a with scope a, then b and c with scope b; group 1 gives d and
// e, both with scope d.
void parse_strategy(const std::string& strategy, output_rule_list* rules) {
  std::vector<std::string> groups;
  scom::split_str("&", strategy.c_str(), &groups, true, true);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    std::vector<std::string> items;
    scom::split_str("<>", groups[g].c_str(), &items, true, true);
    std::vector<std::vector<std::string>> fields(items.size());
    for (std::size_t k = 0; k < items.size(); ++k) scom::split_str(",", items[k].c_str(), &fields[k], true, true);
    // Yields an empty scope when the wanted item is absent or has no fields, instead of reading
    // past the end.
    auto first_field = [&](std::size_t k) { return k < fields.size() && !fields[k].empty() ? fields[k][0] : std::string(); };
    for (std::size_t k = 0; k < items.size(); ++k) {
      // An item such as "," survives the item split but has no fields. Its index still counts, so
      // later items keep their positions.
      if (fields[k].empty()) {
        log_warning("outputctl::final_run skips item %zu of group %zu of the strategy: it names no element.", k, g);
        continue;
      }
      output_rule rule;
      rule.element = fields[k][0];
      rule.attributes.assign(fields[k].begin() + 1, fields[k].end());
      if (g == 0)
        rule.scope = k == 0 ? rule.element : first_field(1);
      else
        rule.scope = first_field(0);
      rules->push_back(std::move(rule));
    }
  }
}

outputctl::outputctl() { set_name("outputctl"); }

outputctl::~outputctl() = default;

int outputctl::init() {
  module_base::init();
  if (auto* holder = static_cast<cfg_holder*>(*pexa::get_cfg_holder())) global_unit_ = holder->find("outputctl");
  // A failed load returns here, before the rules and strategy_ are replaced.
  if (const int rc = config_.load_cfg_vars(global_unit_, module_unit_, common_unit_)) return rc;
  rules_.clear();
  strategy_ = config_.strategy;
  return 0;
}

int outputctl::reset() {
  // The data manager may hold a pointer to this list, so it must have written its result before
  // the list is emptied.
  rules_.clear();
  return 0;
}

int outputctl::final_run(int) {
  func_trace trace("outputctl::final_run");
  perf_timer timer("outputctl::final_run");
  if (!data_) {
    log_error("outputctl::final_run has no data manager to hand the output rules to.");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  parse_strategy(strategy_, &rules_);
  // The list stays this instance's; the data manager reads it when it writes the result.
  static_cast<eva_data_mgr_i*>(data_)->set_output_rules(&rules_);
  return 0;
}

}  // namespace outputctl
