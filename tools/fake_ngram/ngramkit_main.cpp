// The stand-in toolkit as a library of the engine's bin folder: joins the module ring as
// "ngramkit" and publishes its toolkit record as "ngram_toolkit".
#include "engine/framework/module.h"
#include "platform/export.h"
#include "tools/fake_ngram/fake_ngram.h"

namespace {
struct module_of_ngramkit {
  static const char* name() { return "ngramkit"; }
};
}  // namespace

VEK_EXTERN_C scom::i_shdll_mod* shdll_get_mod(scom::i_shdll_mod* host, HMODULE handle) {
  if (!scom::this_module()) {
    scom::shdll_mod_base* self =
        scom::get_module<module_of_ngramkit>(handle, module_of_ngramkit::name(), host, host ? host->ns_name() : nullptr);
    self->add_if(ngram_toolkit::if_name(), const_cast<ngram_toolkit*>(fake_ngram::toolkit()), 1);
  }
  return scom::this_module();
}
