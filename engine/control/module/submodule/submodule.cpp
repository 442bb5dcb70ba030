// The parts of the sub-module scaffold that do not depend on a module's types.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/control/module/submodule/submod_factory.h"
#include "engine/control/module/submodule/submod_module.h"
#include "engine/control/module/submodule/submod_proxy.h"
#include "engine/framework/cfg_holder.h"
#include "engine/framework/getters.h"
#include "engine/framework/log.h"
#include "engine/framework/text.h"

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

std::string names_listed_once(const char* names, const char* factory_name) {
  std::vector<std::string> pieces;
  scom::split_str("|", names ? names : "", &pieces, true, true);
  std::set<std::string> seen;
  std::string once;
  for (std::string& piece : pieces) {
    scom::trim_gbk(piece, ' ', true);
    if (piece.empty()) continue;
    if (!seen.insert(piece).second) {
      log_warning("%s::produce \"%s\" is listed again, made once", factory_name, piece.c_str());
      continue;
    }
    if (!once.empty()) once += '|';
    once += piece;
  }
  return once;
}

}  // namespace pexa
