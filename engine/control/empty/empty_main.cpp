// The empty module library (libempty.so, module "empty"): publishes its module manager as
// "module_mngr".
#include "engine/control/empty/empty.h"
#include "platform/base/export.h"

namespace {
struct module_of_empty {
  static const char* name() { return "empty"; }
};
}  // namespace

VEK_EXTERN_C scom::i_shdll_mod* shdll_get_mod(scom::i_shdll_mod* host, HMODULE handle) {
  return pexa::step_module_get_mod<module_of_empty, ept::empty_mngr>(host, handle);
}
