/*
 * Supplies bind_item, which passes paper_item a fixed error-line prefix and two switches.
 */
#include "engine/scoring/scorecalc/sub_module_base.h"

#include "engine/scoring/scorecalc/cfghelper_scorecalc.h"

namespace scorecalc {

int item_binding::bind_item() {
  static constexpr pexa::paper_item_lines k_lines{"scorecalc::sub_module_base::ready", true, false};
  return bind_paper_item(k_lines);
}

}  // namespace scorecalc
