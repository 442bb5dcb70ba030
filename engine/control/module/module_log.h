#pragma once
// The log of a module library, opened from the configuration holder ("cfg_holder" of the module
// ring): the unit "pexa\<module path>\logger" (for a step module "architecture\module", else
// "architecture") names the log file in its item "file"; further logger keys are read from that
// section of the global configuration file "pexa.cfu". Without a holder or unit the library has
// no log of its own.
namespace pexa {

// Opens the library's log from the first of the two module paths that has a logger unit
// (fallback may be null). True when a log was opened by this call.
bool open_module_log(const char* module_path, const char* fallback_path);
// When the library has no log yet: opens "<name>.log" in the engine's log folder with the
// settings of section "logger" of the module's unit file "<name>.cfu" (path configuration
// "srconf" of the ring; nothing without one). True when a log was opened by this call.
bool open_own_module_log(const char* name);
// Closes a log open_module_log opened.
void close_module_log();

}  // namespace pexa
