#pragma once
// The bindings of the outside block-RNN pair: the network library ("mlp.dll", libmlp.so; thirteen
// DFMLP* entry points by name in this order; DFMLPInitialize(0) once it loaded,
// DFMLPUninitialize when the process ends) and its resource manager library ("res.dll",
// libres.so; createDFResMgr, createDFResMgrGpu, destroyDFResMgr). Both from the engine's bin
// folder, once per process.
#include "engine/nn/outside/outside_api.h"
#include "engine/speech/bindings/bound_library.h"

namespace dfseqnet_ns {

class seqnet_gpu_lib : public sp::library_binding {
 public:
  enum proc {
    initialize, uninitialize, create, destroy, flush_task, get_output_feature_size, get_parameter, set_parameter,
    push_task, start, stop, reset, wait_complete, entry_total
  };

  seqnet_gpu_lib();
  ~seqnet_gpu_lib() override;
  // The process's binding (seqnet_gpu_mngr).
  static seqnet_gpu_lib& instance();

  bool initialised() const { return initialised_; }
  template <class F>
  F fn(proc p) const {
    return reinterpret_cast<F>(entry(p));
  }

 protected:
  void after_load(const std::string& folder) override;

 private:
  bool initialised_ = false;
};

class seqnet_gpu_res_lib : public sp::library_binding {
 public:
  enum proc { create_mgr, create_mgr_gpu, destroy_mgr, entry_total };

  seqnet_gpu_res_lib();
  static seqnet_gpu_res_lib& instance();

  template <class F>
  F fn(proc p) const {
    return reinterpret_cast<F>(entry(p));
  }
};

using seqnet_gpu_mngr = sp::bound_library<seqnet_gpu_lib>;

}  // namespace dfseqnet_ns
