// Tests only: a module file that joins the ring under the name given at build time and hands out
// the process's user HMM helper as its own copy of the sub-modules' code finds it.
#include "engine/decode/submods/user_hmm_helper.h"
#include "engine/framework/module.h"
#include "platform/base/export.h"

namespace {
struct module_of_probe {};
}  // namespace

VEK_EXTERN_C void* vek_user_hmm_probe() {
  scom::get_module<module_of_probe>(nullptr, VEK_PROBE_NAME, nullptr, "sr");
  return submods::get_user_hmm_helper();
}
