// The exception-checking module library (libexceptcheck.so, module "exceptcheck"): publishes its
// module manager as "module_mngr".
#include "engine/checks/exceptcheck/exception_checking.h"
#include "platform/base/export.h"

namespace {
struct module_of_exceptcheck {
  static const char* name() { return "exceptcheck"; }
};
}  // namespace

VEK_EXTERN_C scom::i_shdll_mod* shdll_get_mod(scom::i_shdll_mod* host, HMODULE handle) {
  return pexa::step_module_get_mod<module_of_exceptcheck, exceptcheck::exceptcheck_mngr>(host, handle);
}
