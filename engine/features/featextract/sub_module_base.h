#pragma once
// The base of every feature-extraction sub-module, and the plain sub-module "sub_module_base"
// itself: ready binds the item's paper, recognition, re-split and amplitude data and its result
// node (pexa::paper_item, with debug lines "featextract::sub_module_base::ready ..."); every other
// step succeeds and does nothing.
#include "engine/control/module/submodule/paper_item.h"
#include "engine/features/featextract/submod_data.h"

namespace featextract {

class item_binding : public pexa::paper_item<submod_data> {
 public:
  // Two further steps the proxy never calls; the feature sub-module binds the user model in the
  // second.
  virtual int update_data() { return 0; }      // 11
  virtual int bind_user_model() { return 0; }  // 12

  paper_info_mgr_i* extra_tree() const { return extra_tree_; }

 protected:
  ~item_binding() = default;
  int bind_item();

  paper_info_mgr_i* extra_tree_ = nullptr;  // a derived sub-module's own
};

using sub_module_base = pexa::sub_module_base<submod_data, item_binding>;

}  // namespace featextract
