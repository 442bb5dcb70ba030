#include "engine/control/module/module_log.h"

#include <string>

#include "engine/framework/cfg_holder.h"
#include "engine/framework/getters.h"
#include "engine/framework/log.h"
#include "engine/framework/log_impl.h"
#include "engine/framework/log_unit.h"
#include "engine/framework/srconf.h"

namespace pexa {

bool open_module_log(const char* module_path, const char* fallback_path) {
  auto* holder = static_cast<cfg_holder*>(*get_cfg_holder());
  if (!holder || scom::module_logger()) return false;
  std::string section;
  cfgunit* unit = nullptr;
  for (const char* path : {module_path, fallback_path}) {
    if (!path) continue;
    section = std::string(path) + "\\logger";
    unit = holder->find(("pexa\\" + section).c_str());
    if (unit) break;
  }
  if (!unit) return false;
  auto* conf = static_cast<cfg::srconf_i*>(*get_srconf());
  const std::string cfg_file = conf ? conf->cfg_file("pexa.cfu") : cfg::srconf::instance().cfg_file("pexa.cfu");
  log_open_from_unit(unit, cfg_file, section);
  return scom::module_logger() != nullptr;
}

bool open_own_module_log(const char* name) {
  if (!name || scom::module_logger()) return false;
  auto* conf = static_cast<cfg::srconf_i*>(*get_srconf());
  if (!conf) return false;
  const std::string base_name = name;
  const std::string file = conf->log_file((base_name + ".log").c_str());
  Log_Cfg_T base(file.c_str(), "Pexa Engine logging");
  log_cfg_read_section(&base, conf->cfg_file((base_name + ".cfu").c_str()).c_str(), "logger");
  return scom::module_logger() != nullptr;
}

void close_module_log() { log_release(); }

}  // namespace pexa
