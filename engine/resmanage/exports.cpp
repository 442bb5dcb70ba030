// The four entry points of the resource manager library. The engine interface loads the library,
// opens resource management (which opens the logger, creates the package manager and binds the
// resource loaders of the engine's bin folder), publishes the manager as "SRes_Pack_Mngr" and
// initialises it; at shutdown it uninitialises the manager and closes resource management.
#include <cstddef>
#include <string>

#include "engine/framework/cfg_read_unit.h"
#include "engine/framework/cfgunit.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/log_impl.h"
#include "engine/framework/module.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/srconf.h"
#include "engine/resmanage/res_mgmt.h"
#include "engine/resmanage/res_pack.h"
#include "engine/resmanage/res_pack_keys.h"
#include "engine/resmanage/resmanage_api.h"
#include "engine/resmanage/resmanage_log.h"

// C linkage keeps the entry point names unmangled so they can be looked up by name, and default
// visibility exports them even in a build that hides its symbols.
#define RESMANAGE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {


// The result is cached in a function static, so the configuration object is offered to the module
// ring and asked back by name only until one is held. The fallback to the local instance means
// callers need no null check.
cfg::srconf_i* path_config() {
  static void* holder = nullptr;
  if (holder) return static_cast<cfg::srconf_i*>(holder);
  scom::shdll_mod_base* self = scom::this_module();
  if (!self) self = scom::get_module<scom::module_of_resmanage>(nullptr, "resmanage", nullptr, "sr");
  self->add_if(cfg::srconf_i::if_name(), static_cast<cfg::srconf_i*>(&cfg::srconf::instance()), 1);
  scom::acquire_if_by_name(cfg::srconf_i::if_name(), &holder, self, nullptr);
  if (!holder) holder = static_cast<cfg::srconf_i*>(&cfg::srconf::instance());
  return static_cast<cfg::srconf_i*>(holder);
}

}  // namespace

RESMANAGE_EXPORT int sres_mgmt_open(sres::SRes_Pack_Mngr** out_mngr, const char* /*cfg_name*/,
                                    const sres_mgmt_param* param) {
  // The caller states the size of its own parameter block, and a field is read only when that size
  // reaches past the field's offset. A caller with a shorter block therefore gets defaults for the
  // trailing fields: tag 0, an empty install path and no shared log.
  if (!param || param->size <= offsetof(sres_mgmt_param, cfg_unit) || !param->cfg_unit) {
    log_error("sres_mgmt_open error");
    return scom::ret_code(scom::ec::fail);
  }
  const std::int32_t tag = param->size > offsetof(sres_mgmt_param, tag) ? param->tag : 0;
  std::string install;
  if (param->size > offsetof(sres_mgmt_param, install_path) && param->install_path) install = param->install_path;
  Log_IO_FILE* shared = param->size > offsetof(sres_mgmt_param, log_output) ? param->log_output : nullptr;

  cfg::srconf_i* paths = path_config();
  Log_Cfg_T settings(paths->log_file("resmanage.log").c_str(), "Resource Management for zimra");
  if (shared && shared->owner()) settings = *shared->owner();
  // The settings file is always the one of the configuration folder, never one of the working folder.
  const std::string settings_file = paths->cfg_file("resmanage.cfg");
  open_module_logger(&settings, shared, settings_file.c_str());

  // This is tested only after the logger is open, so the message reaches the module log. Each
  // early return from here on releases the log again.
  if (!out_mngr) {
    log_error("sres_mgmt_open | invalid pack_mngr para.");
    log_release();
    return -1;
  }
  *out_mngr = nullptr;
  auto* mngr = new (std::nothrow) sr_res_pack_mngr();
  if (!mngr) {
    log_error("sres_mgmt_open | cannot create sr_res_pack_mngr object.");
    log_release();
    return -1;
  }
  *out_mngr = mngr;
  mngr->set_unit(param->cfg_unit);
  mngr->set_res_path(install.c_str());
  sr_res_mgmt& mgmt = sr_res_mgmt::instance();
  mgmt.set_pack_mngr(mngr);
  res_mngr_keys keys;
  if (const std::string bad = cfg_read_record(param->cfg_unit, &keys); !bad.empty())
    log_error("sres_mgmt_open | bad cfg \"%s\" - %s", param->cfg_unit->path(), bad.c_str());
  // The name fragments must be set before open, which splits them to choose the loaders; with none
  // set, no library is loaded.
  mgmt.set_res_dll_names(keys.res_dll_name);
  const int rc = mgmt.open(paths->bin_folder());
  if (rc != 0) {
    log_error("sres_mgmt_open | sr_res_mgmt::instance().open(0, 0, %d) failed, ret %d(0x%x).", tag, rc,
              static_cast<unsigned>(rc));
    return rc;
  }
  log_info("sres_mgmt_open | init ok.");
  return 0;
}

RESMANAGE_EXPORT int sres_mgmt_close(sres::SRes_Pack_Mngr* mngr) {
  sr_res_mgmt& mgmt = sr_res_mgmt::instance();
  if (mngr) {
    // The singleton outlives the manager, so its pointer is cleared before the delete.
    if (mgmt.pack_mngr() == mngr) mgmt.set_pack_mngr(nullptr);
    delete mngr;
  }
  // The libraries go after the manager, because deleting it destroys resources and interfaces
  // through functions that live in those libraries. A null manager still closes them.
  mgmt.close();
  log_info("sres_mgmt_close | fini ok.");
  log_release();
  return 0;
}

RESMANAGE_EXPORT int sres_mgmt_add_entry(const char* name, void* fn) {
  // An unknown entry name is ignored, and the caller still gets 0.
  if (name) sr_res_mgmt::instance().add_entry(name, fn);
  return 0;
}

RESMANAGE_EXPORT scom::i_shdll_mod* shdll_get_mod(scom::i_shdll_mod* host, HMODULE handle) {
  const char* ns = host ? host->ns_name() : nullptr;
  return scom::get_module<scom::module_of_resmanage>(handle, "resmanage", host, ns);
}
