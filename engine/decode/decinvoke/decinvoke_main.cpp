// The decoding module library (libdecinvoke.so, module "decinvoke"): publishes its module manager
// as "module_mngr". It leaves the C locale alone: the host owns it.
#include "engine/decode/decinvoke/decoder_invoking.h"
#include "engine/decode/submods/fa_install.h"
#include "platform/base/export.h"

namespace {
struct module_of_decinvoke {
  static const char* name() { return "decinvoke"; }
};
}  // namespace

VEK_EXTERN_C scom::i_shdll_mod* shdll_get_mod(scom::i_shdll_mod* host, HMODULE handle) {
  decinvoke::install_fa_submods();
  decinvoke::install_rec_submods();
  decinvoke::install_trc_submod();
  decinvoke::install_search_submod();
  decinvoke::install_sfr_submod();
  decinvoke::install_adapt_submods();
  return pexa::step_module_get_mod<module_of_decinvoke, decinvoke::decinvoke_mngr>(host, handle);
}
