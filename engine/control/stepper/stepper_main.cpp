// The step-procedure library (libstepper.so, module "stepper_eval_maker"): joins the module ring
// after its host and publishes its foundry of procedures and of the procedure maker.
#include "engine/control/module/module_library.h"
#include "engine/control/stepper/stepper_foundry.h"
#include "platform/base/export.h"

namespace {
struct module_of_stepper {
  static const char* name() { return "stepper_eval_maker"; }
};
}  // namespace

VEK_EXTERN_C scom::i_shdll_mod* shdll_get_mod(scom::i_shdll_mod* host, HMODULE handle) {
  static pcd::stepper_foundry foundry;
  return pexa::library_get_mod<module_of_stepper>(host, handle, static_cast<pcd::pcd_foundry_i*>(&foundry));
}
