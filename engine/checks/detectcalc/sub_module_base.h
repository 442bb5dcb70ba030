#pragma once
// The base of every error-detection sub-module, and the plain sub-module "detectcalc_sub_module"
// itself: ready binds the item's task paper, recognised paper (flow_msg\rec_paper_name) and result
// node (pexa::paper_item, error lines "detectcalc::sub_module_base::ready ...", timed); every other
// step succeeds and does nothing.
#include "engine/control/module/submodule/paper_item.h"
#include "engine/checks/detectcalc/submod_data.h"

namespace detectcalc {

class item_binding : public pexa::paper_item<submod_data> {
 public:
  // Two further steps the proxy never calls.
  virtual int hook() { return 0; }                // 11
  virtual int update_worked_data() { return 0; }  // 12

 protected:
  ~item_binding() = default;
  int bind_item();
};

using sub_module_base = pexa::sub_module_base<submod_data, item_binding>;

}  // namespace detectcalc
