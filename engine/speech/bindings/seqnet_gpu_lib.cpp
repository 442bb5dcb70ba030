#include "engine/speech/bindings/seqnet_gpu_lib.h"

namespace dfseqnet_ns {

seqnet_gpu_lib::seqnet_gpu_lib()
    : library_binding("mlp.dll", {"DFMLPInitialize", "DFMLPUninitialize", "DFMLPCreate", "DFMLPDestroy", "DFMLPFlushTask",
                                  "DFMLPGetOutputFeatureSize", "DFMLPGetParameter", "DFMLPSetParameter", "DFMLPPushTask",
                                  "DFMLPStart", "DFMLPStop", "DFMLPReset", "DFMLPWaitComplete"}) {}

seqnet_gpu_lib::~seqnet_gpu_lib() {
  if (initialised_ && entry(uninitialize)) fn<decltype(&DFMLPUninitialize)>(uninitialize)();
  initialised_ = false;
}

seqnet_gpu_lib& seqnet_gpu_lib::instance() { return seqnet_gpu_mngr::instance(); }

void seqnet_gpu_lib::after_load(const std::string&) {
  if (!entry(initialize)) return;
  fn<decltype(&DFMLPInitialize)>(initialize)(0);
  initialised_ = true;
}

seqnet_gpu_res_lib::seqnet_gpu_res_lib() : library_binding("res.dll", {"createDFResMgr", "createDFResMgrGpu", "destroyDFResMgr"}) {}

seqnet_gpu_res_lib& seqnet_gpu_res_lib::instance() { return sp::bound_library<seqnet_gpu_res_lib>::instance(); }

}  // namespace dfseqnet_ns
