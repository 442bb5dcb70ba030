// The error-detection module library (libdetectcalc.so, module "detectcalc"): publishes its
// module manager as "module_mngr".
#include "engine/checks/detectcalc/detected_computing.h"
#include "platform/base/export.h"

namespace {
struct module_of_detectcalc {
  static const char* name() { return "detectcalc"; }
};
}  // namespace

VEK_EXTERN_C scom::i_shdll_mod* shdll_get_mod(scom::i_shdll_mod* host, HMODULE handle) {
  return pexa::step_module_get_mod<module_of_detectcalc, detectcalc::detectcalc_mngr>(host, handle);
}
