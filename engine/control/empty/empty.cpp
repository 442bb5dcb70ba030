/*
 * Names a step module and gives it optional configuration at init.
 */
#include "engine/control/empty/empty.h"

#include "engine/framework/cfg_holder.h"
#include "engine/framework/getters.h"

namespace ept {

empty::empty() { set_name("empty"); }

empty::~empty() = default;

int empty::init() {
  // With no holder, global_unit_ keeps its previous value.
  if (auto* holder = static_cast<cfg_holder*>(*pexa::get_cfg_holder())) global_unit_ = holder->find("empty");
  return module_base::init();
}

}  // namespace ept
