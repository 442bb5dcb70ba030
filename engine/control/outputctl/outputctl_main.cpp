// The output-control module library (liboutputctl.so, module "outputctl"): publishes its module
// manager as "module_mngr".
#include "engine/control/outputctl/outputctl.h"
#include "platform/base/export.h"

namespace {
struct module_of_outputctl {
  static const char* name() { return "outputctl"; }
};
}  // namespace

VEK_EXTERN_C scom::i_shdll_mod* shdll_get_mod(scom::i_shdll_mod* host, HMODULE handle) {
  return pexa::step_module_get_mod<module_of_outputctl, outputctl::outputctl_mngr>(host, handle);
}
