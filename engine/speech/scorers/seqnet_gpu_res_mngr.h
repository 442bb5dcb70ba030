#pragma once
// The model manager of the GPU block-RNN scorers (dfseqnet_ns::seqnet_gpu_res_mngr): made by the
// process's first GPU load_res with that call's GPU number, and then shared by every GPU scorer
// whatever number it passes. It binds "res.dll", asks it for the manager of that GPU
// (createDFResMgrGpu; GPU number -1 selects the processor's manager, createDFResMgr), and adds
// the network of the resource "seqnet_res_gpu_fb" of package "en" to it under the name record
// "MLP_NNMODEL". No accelerator exists here: the manager of a GPU number >= 0 is null, and every
// GPU load_res of the process answers 48 with "seqnet_gpu::load_res no accelerator for gpu %d".
// At the process's end it removes the model, frees the manager and unloads the library.
#include "engine/nn/outside/outside_api.h"

namespace sres {
class dbn_res_i;
}

namespace dfseqnet_ns {

class seqnet_gpu_res_lib;

class seqnet_gpu_res_mngr {
 public:
  // The model resource (the engine's lookup of "seqnet_res_gpu_fb" in package "en"; null when
  // absent: the manager then holds no model).
  using model_finder = sres::dbn_res_i* (*)();

  // The process's manager, made with gpu on first use (the finder set last, below).
  static seqnet_gpu_res_mngr& instance(int gpu);
  // The engine's finder of the model resource, used when the process's manager is made.
  static void set_model_finder(model_finder find);

  // A manager over lib (tests; the process's one is made over the process's binding).
  seqnet_gpu_res_mngr(seqnet_gpu_res_lib* lib, int gpu, model_finder find);
  ~seqnet_gpu_res_mngr();
  seqnet_gpu_res_mngr(const seqnet_gpu_res_mngr&) = delete;
  seqnet_gpu_res_mngr& operator=(const seqnet_gpu_res_mngr&) = delete;

  bool loaded() const { return loaded_; }
  bool created() const { return created_; }
  int gpu() const { return gpu_; }
  const char* path() const;
  outside::DFResMgr* manager() const { return manager_; }
  const outside::model_name_record& name_record() const { return name_; }

 private:
  seqnet_gpu_res_lib* lib_;
  int gpu_;
  bool loaded_ = false;
  bool created_ = false;
  outside::DFResMgr* manager_ = nullptr;
  outside::model_name_record name_{};
};

}  // namespace dfseqnet_ns
