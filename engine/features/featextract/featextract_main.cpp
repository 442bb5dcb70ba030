// The feature-extraction module library (libfeatextract.so, module "featextract"): publishes its
// module manager as "module_mngr". It leaves the C locale alone: the host owns it.
#include "engine/features/featextract/feature_extracting.h"
#include "platform/base/export.h"

namespace {
struct module_of_featextract {
  static const char* name() { return "featextract"; }
};
}  // namespace

VEK_EXTERN_C scom::i_shdll_mod* shdll_get_mod(scom::i_shdll_mod* host, HMODULE handle) {
  return pexa::step_module_get_mod<module_of_featextract, featextract::featextract_mngr>(host, handle);
}
