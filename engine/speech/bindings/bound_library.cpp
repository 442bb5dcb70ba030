/*
 * Finds the configuration object, and loads a library from a given folder with a fixed list of its
 * functions. open builds the path and runs before_load, load and, on success, after_load; complete
 * is true only if the load succeeded and each name was bound.
 */
#include "engine/speech/bindings/bound_library.h"

#include "engine/framework/getters.h"
#include "engine/framework/log.h"
#include "engine/framework/module.h"
#include "engine/framework/path.h"
#include "engine/framework/srconf.h"

namespace sp {

cfg::srconf_i* srconf_acquire() {
  if (auto* conf = static_cast<cfg::srconf_i*>(*pexa::get_srconf())) return conf;
  cfg::srconf_i* own = &cfg::srconf::instance();
  // If publishing yields null, the local instance is used.
  if (cfg::srconf_i* published = scom::publish_if<cfg::srconf_i>(own)) return published;
  return own;
}

std::string engine_bin_folder() { return srconf_acquire()->bin_folder(); }

library_binding::library_binding(const char* file_name, std::vector<const char*> names)
    : su_lib(file_name), names_(std::move(names)), procs_(names_.size(), nullptr), path_(file_name) {}

library_binding::~library_binding() { unload(); }

int library_binding::bind_procs() {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    procs_[i] = get_proc(names_[i]);
    // A missing function only warns, and the answer stays 0; complete reveals it.
    if (!procs_[i]) log_warning("load proc %s failed.", names_[i]);
  }
  return 0;
}

int library_binding::unload() {
  // Cleared before the library goes, so no pointer into it remains.
  for (void*& p : procs_) p = nullptr;
  loaded_ = false;
  return su_lib::unload();
}

void library_binding::open(const std::string& folder) {
  path_ = scom::path_join(folder, file_name());
  before_load();
  loaded_ = load(path_.c_str()) == 0;
  if (loaded_) after_load(folder);
}

bool library_binding::complete() const {
  for (void* p : procs_)
    if (!p) return false;
  return loaded_;
}

}  // namespace sp
