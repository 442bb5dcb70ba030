// The data-manager module library (libdatatrees.so, module "data_mngr"): joins the module ring
// after its host and publishes its interface foundry as "shmod_if_foundry".
#include "engine/data/datatrees/datatrees_foundry.h"
#include "engine/framework/module.h"
#include "platform/base/export.h"

namespace {
struct module_of_data_mngr {
  static const char* name() { return "data_mngr"; }
};
}  // namespace

VEK_EXTERN_C scom::i_shdll_mod* shdll_get_mod(scom::i_shdll_mod* host, HMODULE handle) {
  static datatrees::foundry foundry;
  if (!scom::this_module()) {
    scom::shdll_mod_base* self = scom::get_module<module_of_data_mngr>(handle, module_of_data_mngr::name(), host,
                                                                        host ? host->ns_name() : nullptr);
    self->add_if(scom::k_foundry_name, static_cast<scom::data_mngr_foundry_i*>(&foundry), 1);
  }
  return scom::this_module();
}
