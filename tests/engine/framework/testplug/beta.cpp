// A module library that uses the controller service of another library.
#include "tests/engine/framework/testplug/common.h"

namespace {
struct module_of_beta {
  static const char* name() { return "beta"; }
};
using beta_foundry = scom::if_foundry_impl<>;
}  // namespace

VEK_EXTERN_C scom::i_shdll_mod* shdll_get_mod(scom::i_shdll_mod* host, HMODULE h) {
  return scom::module_get_mod<module_of_beta, beta_foundry>(host, h);
}

TEST_MODULE_EXPORTS(module_of_beta)
