// A module library that provides the controller service through its foundry.
#include "tests/engine/framework/testplug/common.h"

namespace {
struct module_of_alpha {
  static const char* name() { return "alpha"; }
};
class alpha_ctl final : public test_ctl_i {
 public:
  int id() override { return 1; }
};
using alpha_foundry = scom::if_foundry_impl<scom::if_singleton<test_ctl_i, alpha_ctl>>;
}  // namespace

VEK_EXTERN_C scom::i_shdll_mod* shdll_get_mod(scom::i_shdll_mod* host, HMODULE h) {
  return scom::module_get_mod<module_of_alpha, alpha_foundry>(host, h);
}

TEST_MODULE_EXPORTS(module_of_alpha)
