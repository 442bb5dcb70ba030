#pragma once
// The base of every score-computation sub-module, and the plain sub-module "sub_module_base"
// itself: ready binds the item's paper, recognition, re-split and amplitude data and its result
// node (pexa::paper_item, with error lines "scorecalc::sub_module_base::ready ..."); every other
// step succeeds and does nothing.
#include "engine/control/module/submodule/paper_item.h"
#include "engine/scoring/scorecalc/submod_data.h"

namespace scorecalc {

class item_binding : public pexa::paper_item<submod_data> {
 public:
  // Two further steps the proxy never calls; derived sub-modules write their results in them.
  virtual int output_to_tree() { return 0; }      // 11
  virtual int update_worked_data() { return 0; }  // 12

 protected:
  ~item_binding() = default;
  int bind_item();
};

using sub_module_base = pexa::sub_module_base<submod_data, item_binding>;

}  // namespace scorecalc
