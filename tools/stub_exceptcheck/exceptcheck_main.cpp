// The stand-in exception-checking library (libexceptcheck.so, module "exceptcheck"): publishes
// its module manager as "module_mngr".
#include "platform/export.h"
#include "tools/stub_exceptcheck/stub_exceptcheck.h"

namespace {
struct module_of_exceptcheck {
  static const char* name() { return "exceptcheck"; }
};
}  // namespace

VEK_EXTERN_C scom::i_shdll_mod* shdll_get_mod(scom::i_shdll_mod* host, HMODULE handle) {
  return pexa::step_module_get_mod<module_of_exceptcheck, stub_exc::exceptcheck_mngr>(host, handle);
}
