/*
 * Binds an item's papers by handing the log prefix and two flags to the shared bind_paper_item.
 */
#include "engine/checks/detectcalc/sub_module_base.h"

#include "engine/checks/detectcalc/cfghelper_detectcalc.h"

namespace detectcalc {

int item_binding::bind_item() {
  static constexpr pexa::paper_item_lines k_lines{"detectcalc::sub_module_base::ready", true, true};
  return bind_paper_item(k_lines);
}

}  // namespace detectcalc
