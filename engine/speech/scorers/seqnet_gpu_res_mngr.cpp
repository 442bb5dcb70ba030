/*
 * Keeps one model manager for the whole process and registers a single network with it under a
 * fixed name. The first call of instance fixes both the GPU number and the finder, so
 * set_model_finder has an effect on it only when called earlier.
 */
#include "engine/speech/scorers/seqnet_gpu_res_mngr.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "engine/res/models/dbn_res.h"
#include "engine/speech/bindings/seqnet_gpu_lib.h"

namespace dfseqnet_ns {

namespace {
std::atomic<seqnet_gpu_res_mngr::model_finder> g_finder{nullptr};
}

void seqnet_gpu_res_mngr::set_model_finder(model_finder find) { g_finder = find; }

seqnet_gpu_res_mngr& seqnet_gpu_res_mngr::instance(int gpu) {
  static seqnet_gpu_res_mngr* mngr = nullptr;
  static std::once_flag once;
  // Concurrent first callers wait here until the object is complete; later calls ignore their gpu
  // argument.
  std::call_once(once, [gpu] {
    static seqnet_gpu_res_mngr made(&seqnet_gpu_res_lib::instance(), gpu, g_finder.load());
    mngr = &made;
  });
  return *mngr;
}

seqnet_gpu_res_mngr::seqnet_gpu_res_mngr(seqnet_gpu_res_lib* lib, int gpu, model_finder find) : lib_(lib), gpu_(gpu) {
  // The size includes the terminating zero. The record must be filled before add_model, and the
  // destructor passes the same record to remove the model.
  std::memcpy(name_.name, "MLP_NNMODEL", sizeof "MLP_NNMODEL");
  name_.id = 0;
  loaded_ = lib_ && lib_->complete();
  if (loaded_) {
    manager_ = gpu < 0 ? lib_->fn<decltype(&createDFResMgr)>(seqnet_gpu_res_lib::create_mgr)()
                       : lib_->fn<decltype(&createDFResMgrGpu)>(seqnet_gpu_res_lib::create_mgr_gpu)(gpu);
    sres::dbn_res_i* res = find ? find() : nullptr;
    if (manager_ && res && res->get_data() && res->get_data_size() > 0)
      manager_->add_model(&name_, res->get_data(), res->get_data_size(), 0, 0);
  }
  created_ = true;
}

seqnet_gpu_res_mngr::~seqnet_gpu_res_mngr() {
  if (!created_ || !manager_) return;
  // The model is removed while the manager still exists, then the manager is destroyed.
  manager_->remove_model(&name_);
  if (lib_ && lib_->entry(seqnet_gpu_res_lib::destroy_mgr))
    lib_->fn<decltype(&destroyDFResMgr)>(seqnet_gpu_res_lib::destroy_mgr)(manager_);
  manager_ = nullptr;
}

const char* seqnet_gpu_res_mngr::path() const { return lib_ ? lib_->path().c_str() : ""; }

}  // namespace dfseqnet_ns
