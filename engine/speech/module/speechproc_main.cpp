// The speech-processing module library (libspeechproc.so, module "speechproc"): publishes its
// module manager as "module_mngr". It leaves the C locale alone: the host owns it.
#include "engine/speech/module/speech_processing.h"
#include "platform/base/export.h"

namespace {
struct module_of_speechproc {
  static const char* name() { return "speechproc"; }
};
}  // namespace

VEK_EXTERN_C scom::i_shdll_mod* shdll_get_mod(scom::i_shdll_mod* host, HMODULE handle) {
  return pexa::step_module_get_mod<module_of_speechproc, speechproc::speechproc_mngr>(host, handle);
}
