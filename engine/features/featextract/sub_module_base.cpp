/*
 * Supplies the shared paper binding with the line prefix for this step and passes its code back
 * unchanged.
 */
#include "engine/features/featextract/sub_module_base.h"

#include "engine/features/featextract/cfghelper_featextract.h"

namespace featextract {

int item_binding::bind_item() {
  static constexpr pexa::paper_item_lines k_lines{"featextract::sub_module_base::ready", false, true};
  return bind_paper_item(k_lines);
}

}  // namespace featextract
