#include "engine/resmanage/resmanage_log.h"

#include <cstdint>
#include <string>

#include "engine/framework/log.h"
#include "engine/framework/log_impl.h"

namespace {
// Engine paths are in the backslash form, so an absolute path begins with either separator.
bool is_relative(const std::string& f) {
  return !(f.rfind("/", 0) == 0 || f.rfind("\\", 0) == 0 || f.find(':') != std::string::npos);
}
std::string folder_of(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}
}  // namespace

int open_module_logger(const Log_Cfg_T* cfg, Log_IO_FILE* shared, const char* settings_file) {
  Log_Cfg_T s("norv.log", "Running Information");
  s.output_ = 1;
  if (shared && shared->owner()) s = *shared->owner();
  if (cfg) s.assign(*cfg);
  Log_Cfg_T::read_settings("logger", settings_file, &s);
  s.module_ = reinterpret_cast<HMODULE>(static_cast<std::intptr_t>(-1));
  return open_global_logger(&s, shared);
}

int open_global_logger(const Log_Cfg_T* cfg, Log_IO_FILE* shared) {
  if (scom::module_logger()) return 0;
  Log_Cfg_T copy;
  if (cfg) copy.assign(*cfg);
  if (is_relative(copy.file_)) copy.file_ = folder_of(copy.cfg_file_) + copy.file_;
  log_acquire();
  return scom::module_logger()->open(&copy, shared, 0);
}
