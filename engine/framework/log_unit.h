#pragma once
// Opening the global logger from a module's logger unit ("pexa\<module>\logger" of the unit
// holder) and the section of the same name in the settings file.
#include <string>

#include "engine/framework/cfg_keys.h"

class cfgunit;

// The logger unit's keys, registered once with their defaults (cfg_keys.h).
struct log_unit_keys {
  std::string file;  // the log file; empty: the settings file's or the logger's own
  void register_keys(cfg_keys k);
};

// Reads unit's keys (a null unit: none), then opens the global logger titled "Logging" with that
// file over the section of cfg_file (log_cfg_read_section); answers what that answers.
int log_open_from_unit(cfgunit* unit, const std::string& cfg_file, const std::string& section);
