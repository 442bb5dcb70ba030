// The procedure-manager library (libprocmanage.so, module "pcd_mngr"): joins the module ring after
// its host and publishes its foundry, which serves the process's one procedure manager as
// "pcdmgmt" (made on first use; releasing it changes nothing).
#include <cstring>

#include "engine/control/module/module_library.h"
#include "engine/control/procmanage/pcd_mngr.h"
#include "platform/base/export.h"

namespace {

struct module_of_pcd_mngr {
  static const char* name() { return "pcd_mngr"; }
};

class foundry final : public pcd::pcd_foundry_i {
 public:
  int create(const char* name, void** out) override {
    if (!name || !out || std::strcmp(name, pcd::pcd_mngr_i::if_name()) != 0) return -1;
    *out = static_cast<pcd::pcd_mngr_i*>(&scom::singleton<pcd::pcd_mngr>::instance());
    return 0;
  }
  int release(const char* name, void*) override {
    return name && std::strcmp(name, pcd::pcd_mngr_i::if_name()) == 0 ? 0 : -1;
  }
};

}  // namespace

VEK_EXTERN_C scom::i_shdll_mod* shdll_get_mod(scom::i_shdll_mod* host, HMODULE handle) {
  static foundry f;
  return pexa::library_get_mod<module_of_pcd_mngr>(host, handle, static_cast<pcd::pcd_foundry_i*>(&f));
}
