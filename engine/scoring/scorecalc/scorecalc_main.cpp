// The score-computation module library (libscorecalc.so, module "scorecalc"): publishes its
// module manager as "module_mngr". It leaves the C locale alone: the host owns it.
#include "engine/scoring/scorecalc/scoring_computing.h"
#include "platform/base/export.h"

namespace {
struct module_of_scorecalc {
  static const char* name() { return "scorecalc"; }
};
}  // namespace

VEK_EXTERN_C scom::i_shdll_mod* shdll_get_mod(scom::i_shdll_mod* host, HMODULE handle) {
  return pexa::step_module_get_mod<module_of_scorecalc, scorecalc::scorecalc_mngr>(host, handle);
}
