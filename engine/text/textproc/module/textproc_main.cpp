// The text-processing module library (libtextproc.so, module "textproc"): publishes its module
// manager as "module_mngr".
#include "engine/text/textproc/module/text_proc.h"
#include "platform/base/export.h"

namespace {
struct module_of_textproc {
  static const char* name() { return "textproc"; }
};
}  // namespace

VEK_EXTERN_C scom::i_shdll_mod* shdll_get_mod(scom::i_shdll_mod* host, HMODULE handle) {
  return pexa::step_module_get_mod<module_of_textproc, textproc::textproc_mngr>(host, handle);
}
