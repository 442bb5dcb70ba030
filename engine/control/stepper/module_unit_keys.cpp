#include "engine/control/stepper/module_unit_keys.h"

#include <cstdlib>

namespace pcd {

void module_unit_keys::register_keys(cfg_keys k) {
  k.add_optional("pri", &pri, pri, "the module's place in the run order, lowest first (equal ones keep the list's order)");
}

std::int32_t module_unit_keys::priority() const {
  return pri.empty() ? 0 : static_cast<std::int32_t>(std::strtol(pri.c_str(), nullptr, 0));
}

}  // namespace pcd
