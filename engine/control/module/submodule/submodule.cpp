// The parts of the sub-module scaffold that do not depend on a module's types.
#include <string_view>

#include "engine/control/module/submodule/submod_module.h"
#include "engine/control/module/submodule/submod_proxy.h"
#include "engine/framework/cfg_holder.h"
#include "engine/framework/getters.h"
#include "engine/framework/log.h"

namespace pexa {

void log_submod_failure(const submod_proxy_lines& lines, const char* step, const char* name) {
  if (lines.ready_warns && std::string_view(step) == "ready")
    log_warning("%s::%s %s execute failed!", lines.label, step, name);
  else
    log_error("%s::%s %s execute failed!", lines.label, step, name);
}

void log_submod_produce_failure(const submod_proxy_lines& lines, const char* list) {
  if (lines.produce_names_list)
    log_error("%s::submod_register produce sub module(%s) failed", lines.produce_label, list);
  else
    log_error("%s::submod_register produce sub module failed", lines.produce_label);
}

void find_holder_unit(const char* path, cfgunit** unit) {
  if (auto* holder = static_cast<cfg_holder*>(*get_cfg_holder())) *unit = holder->find(path);
}

}  // namespace pexa
