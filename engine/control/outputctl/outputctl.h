#pragma once
// The output-control module ("outputctl"): decides the shape of the result XML. Its configured
// strategy, one line of text, becomes at the final run a list of output rules that it hands to the
// evaluation's data manager; the result-XML writer then writes only the elements and values the
// rules select. The module changes no score and no node.
//
// Strategy: groups separated by '&'; in a group, items separated by '<' or '>'; in an item,
// fields separated by ','. Field 0 of an item is the rule's element, the other fields its value
// names. The rule's scope is field 0 of item 0 of its group, except in group 0, where item 0 is
// its own scope and the later items take field 0 of item 1. Every piece is trimmed of bytes
// 0x01-0x20 and cut to 5119 bytes; empty pieces are dropped.
#include <string>

#include "engine/control/module/module_base.h"
#include "engine/control/module/module_mngr_base.h"
#include "engine/data/datatrees/output_rule.h"
#include "engine/framework/cfghelper.h"

namespace outputctl {

// Reads the strategy (from the common, module or global unit, the first that has it; emptied
// first) and then the common module variables: 0, the common variables' code, or 23 after the log
// line when no unit has the strategy.
class cfghelper_outputctl : public cfghelper_global {
 public:
  cfghelper_outputctl() { module_name = "outputctl"; }
  void register_keys(cfg_keys k) override {
    k.with_reset(cfg_reset::texts)
        .in("strategy")
        .add("xml_result_type", &strategy,
             "the output strategy: the rules of the result XML (see above; every text parses, an item naming no "
             "element is skipped with a warning)")
        .free_text();
  }

  std::string strategy;
};

// Appends the rules of a strategy text to rules (malformed items are skipped with a warning).
void parse_strategy(const std::string& strategy, output_rule_list* rules);

class outputctl : public pexa::module_base {
 public:
  outputctl();
  ~outputctl() override;
  // The default init, the holder's unit "outputctl" as the global unit, the configuration read
  // (its failure returned), the rules emptied and the strategy taken.
  int init() override;
  // Empties the rules.
  int reset() override;
  // Parses the strategy into the rules (appending) and hands the list to the data manager: 0, 6
  // without a data manager.
  int final_run(int amount) override;

  const output_rule_list& rules() const { return rules_; }
  const std::string& strategy() const { return strategy_; }

 private:
  cfghelper_outputctl config_;
  output_rule_list rules_;
  std::string strategy_;
};

class outputctl_mngr final : public pexa::module_mngr_base<outputctl> {};

}  // namespace outputctl
