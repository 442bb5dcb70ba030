/*
 * Gives sub-modules a binding step that only times itself and succeeds.
 */
#include "engine/checks/exceptcheck/sub_module_base.h"

#include "engine/framework/trace.h"

namespace exceptcheck {

int item_binding::bind_item() {
  perf_timer timer("exceptcheck::sub_module_base::ready");
  return 0;
}

}  // namespace exceptcheck
