#pragma once
// The base of the exception-checking sub-modules and the plain sub-module
// "exceptcheck_sub_module" itself: every step succeeds and does nothing; ready only times itself
// ("exceptcheck::sub_module_base::ready").
#include "engine/checks/exceptcheck/submod_data.h"

namespace exceptcheck {

class item_binding : public pexa::sub_module_core<submod_data> {
 protected:
  ~item_binding() = default;
  int bind_item();
};

using sub_module_base = pexa::sub_module_base<submod_data, item_binding>;

}  // namespace exceptcheck
