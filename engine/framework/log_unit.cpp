#include "engine/framework/log_unit.h"

#include "engine/framework/cfg_read_unit.h"
#include "engine/framework/log_impl.h"

void log_unit_keys::register_keys(cfg_keys k) {
  k.add_optional("file", &file, file, "the log file (empty: the one the settings file's section names)");
}

int log_open_from_unit(cfgunit* unit, const std::string& cfg_file, const std::string& section) {
  log_unit_keys keys;
  cfg_read_record(unit, &keys);  // one text key: nothing to refuse
  Log_Cfg_T base(keys.file.c_str(), "Logging");
  return log_cfg_read_section(&base, cfg_file.c_str(), section.c_str());
}
