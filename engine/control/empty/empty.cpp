#include "engine/control/empty/empty.h"

#include "engine/framework/cfg_holder.h"
#include "engine/framework/getters.h"

namespace ept {

int cfghelper_empty::load_cfg_vars(cfgunit* global, cfgunit* module, cfgunit* common) {
  set_units(global, module, common);
  return cfghelper_global::load_cfg_vars(global, module, common);
}

empty::empty() { set_name("empty"); }

empty::~empty() = default;

int empty::init() {
  if (auto* holder = static_cast<cfg_holder*>(*pexa::get_cfg_holder())) global_unit_ = holder->find("empty");
  return module_base::init();
}

}  // namespace ept
