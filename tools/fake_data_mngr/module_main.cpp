// The module library "data_mngr" of the tests: joins the module ring after its host and
// publishes the foundry of paper information objects, evaluation data managers and path trees as
// "shmod_if_foundry".
#include <xercesc/util/PlatformUtils.hpp>

#include "engine/framework/module.h"
#include "platform/export.h"
#include "tools/fake_data_mngr/fake_data_mngr.h"

namespace {
struct module_of_data_mngr {
  static const char* name() { return "data_mngr"; }
};
}  // namespace

// The XML library this module started is stopped again when the module is unloaded, so a host
// that unloads the engine's modules keeps nothing of it.
struct xml_library_user {
  xml_library_user() { fake_dm::xml_init(); }
  ~xml_library_user() { XERCES_CPP_NAMESPACE::XMLPlatformUtils::Terminate(); }
};

VEK_EXTERN_C scom::i_shdll_mod* shdll_get_mod(scom::i_shdll_mod* host, HMODULE handle) {
  static fake_dm::foundry foundry;
  if (!scom::this_module()) {
    static xml_library_user xml;
    scom::shdll_mod_base* self = scom::get_module<module_of_data_mngr>(handle, module_of_data_mngr::name(), host,
                                                                        host ? host->ns_name() : nullptr);
    self->add_if(scom::k_foundry_name, static_cast<scom::data_mngr_foundry_i*>(&foundry), 1);
  }
  return scom::this_module();
}

// Paper information objects alive in this library.
VEK_EXTERN_C int fake_data_mngr_live_papers() { return fake_dm::paper_info::live_count(); }
