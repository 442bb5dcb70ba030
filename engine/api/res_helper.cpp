/*
 * Brings the resource manager up and down in step with the configuration it reads. Opening finds
 * or publishes a configuration holder, loads the manager library from the engine home, lets it
 * create the manager, then publishes and initialises that manager. Closing undoes this, and also
 * clears up after an opening that stopped halfway. Both work on the members of one shared object,
 * so they must not run at the same time.
 */
#include "engine/api/res_helper.h"

#include "engine/api/published.h"
#include "engine/framework/cfg_holder.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/path.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/srconf.h"
#include "engine/resmanage/res_pack_if.h"

namespace sres {
namespace {

using pxe::published_name;

cfg_holder_ini& own_holder() {
  static cfg_holder_ini holder;
  return holder;
}

// May be null; the callers then fall back to the folder names "cfg" and "bin".
cfg::srconf_i* path_config() { return static_cast<cfg::srconf_i*>(pxe::lookup(published_name::srconf)); }

}  // namespace

res_helper& res_helper::instance() {
  static res_helper object;
  return object;
}

int res_helper::open(const char* home) {
  // A start-up that stopped after this step left the manager open: it is used again as it is.
  if (opened_) return 0;
  owned_elsewhere_ = false;
  if (pxe::lookup(published_name::res_pack_mngr)) {
    owned_elsewhere_ = true;
    log_info("res_helper::open res_mngr already inited.");
    return 0;
  }
  const char* dll_name = "resmanage.dll";
  bool created_holder = false;
  if (!pxe::lookup(published_name::cfg_holder)) {
    // The cast to cfg_holder matters: the ring keeps a plain void pointer, and lookups cast it
    // back to cfg_holder, not to the derived type.
    pxe::publish(published_name::cfg_holder, static_cast<cfg_holder*>(&own_holder()));
    created_holder = true;
  }
  // Kept in a member, so the character pointer given to the manager library below does not depend
  // on the caller's string.
  home_ = home && *home ? home : scom::path_parent(nullptr);
  cfg::srconf_i* paths = path_config();
  auto* holder = static_cast<cfg_holder*>(pxe::lookup(published_name::cfg_holder));
  // Only a holder published by this call is opened; one found in the ring is used as it stands. A
  // failed open is just logged, and the unit lookup below decides whether to go on.
  if (created_holder && holder) {
    const int rc = holder->open(home_.c_str(), false, paths ? paths->cfg_name() : "cfg", true);
    if (rc != 0) log_error("res_helper::open cfg_holder open %s failed, ret = %d.", home_.c_str(), rc);
  }
  cfgunit* unit = holder ? holder->find("pexares\\resource") : nullptr;
  if (!unit) {
    log_error("res_helper::open config unit cannot open, install_path is %s.", home_.c_str());
    return scom::ret_code(scom::ec::cfg_item_missing);
  }
  const std::string path =
      scom::path_join(scom::path_join(home_, paths ? paths->bin_name() : "bin"), dll_name);
  if (!load_module_dll(&library_, path.c_str())) {
    log_error("res_helper::open mgmt_lib_ open failed, code = %s.", library_.last_error().c_str());
    return scom::ret_code(scom::ec::load_module_failed);
  }
  open_ = reinterpret_cast<sres_mgmt_open_fn>(get_proc(&library_, "sres_mgmt_open"));
  close_ = reinterpret_cast<sres_mgmt_close_fn>(get_proc(&library_, "sres_mgmt_close"));
  add_entry_ = reinterpret_cast<sres_mgmt_add_entry_fn>(get_proc(&library_, "sres_mgmt_add_entry"));
  if (!open_) {
    // A library without the entry cannot open anything.
    log_error("res_helper::open mgmt_lib_ open config failed, code = %s.", library_.last_error().c_str());
    return scom::ret_code(scom::ec::load_module_failed);
  }
  words_ = manager_words{};
  const sres_mgmt_param param{sizeof(sres_mgmt_param), 0, home_.c_str(), unit, nullptr, 0};
  // Success needs both a zero code and a manager written to words_; a zero code without a manager
  // is turned into a failure below.
  const int rc = open_(&words_.manager, "res.cfu", &param);
  if (rc != 0) {
    log_error("res_helper::open mgmt_lib_ open config failed, code = %s.", library_.last_error().c_str());
    return rc;
  }
  if (!words_.manager) return scom::ret_code(scom::ec::fail);
  // Publishing comes before initialize, so a lookup by name made during initialisation can already
  // find the manager. opened_ is set first too, so close releases the manager even when initialize
  // fails.
  pxe::publish(published_name::res_pack_mngr, words_.manager);
  opened_ = true;
  return words_.manager->initialize(nullptr, static_cast<int>(words_.word), nullptr);
}

int res_helper::close() {
  if (owned_elsewhere_) {
    log_info("res_helper::close res_mngr will closed by initer.");
    return 0;
  }
  // The manager has to go before its library is unloaded, since uninitialize and close_ run code
  // from that library.
  if (opened_ && words_.manager) {
    words_.manager->uninitialize();
    if (close_) close_(words_.manager);
    words_.manager = nullptr;
  }
  opened_ = false;
  // Tested apart from opened_, because an open that failed after loading leaves a library without
  // a manager.
  if (library_.state() != sp::lib_loader::empty) unload_module_dll(&library_);
  open_ = nullptr;
  close_ = nullptr;
  add_entry_ = nullptr;
  // The lookup also refills an empty cache slot, which withdraw needs to know the object.
  if (pxe::lookup(published_name::res_pack_mngr)) pxe::withdraw(published_name::res_pack_mngr);
  if (auto* holder = static_cast<cfg_holder*>(pxe::lookup(published_name::cfg_holder))) {
    holder->close();
    pxe::withdraw(published_name::cfg_holder);
  }
  return 0;
}

}  // namespace sres
