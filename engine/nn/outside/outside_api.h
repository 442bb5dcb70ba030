#pragma once
// The entry points and records of the three recurrent-network libraries the speech module loads
// when they are present: librnn.so (the block RNN computed on the calling thread, one window of
// frames per call), libmlp.so (the block RNN computed on a worker thread of its own, one task per
// pushed block) and libres.so (the resource manager that holds the network model libmlp.so runs).
// This header is the one definition both the libraries and the speech module's scorers compile
// against; docs/architecture.md describes the layouts.
//
// The network data both sides pass is a block-RNN weight blob (the raw data of a "seqnet_res_gpu"
// resource: u16 descriptor offset at 0, the "norvane" tag at 44, the descriptor, the variables).
// RNNDecodeModuleCreate gets the blob without its size: the caller has checked that the blob holds
// blob_extent() bytes (engine/nn/outside/blob_extent.h) and the library reads no further.
#include <cstddef>
#include <cstdint>

#include "platform/base/export.h"

namespace outside {

// The name record of the model in the resource manager: "MLP_NNMODEL" and zeros, then 0.
struct model_name_record {
  char name[16];
  std::int32_t id;
};
static_assert(sizeof(model_name_record) == 20);

// What DFMLPStart is given: the manager's model reference and its kind (13: a managed model).
struct resource_pair {
  void* model;
  std::int32_t kind;
};
constexpr std::int32_t k_managed_model_kind = 13;

// The resource object the manager's find answers: a general resource link whose model reference
// (pointer-sized) lies at byte 1144; the bytes before it are the link's name and bookkeeping.
struct IDFRes {
  virtual ~IDFRes() = default;
};
constexpr std::size_t k_model_reference_offset = 1144;

// The resource manager. Its operations by their slot in the table (the destructor takes slots 0
// and 1): 2 add a model under a name (blob and its size in bytes; the two trailing arguments are
// 0), 3 the number of models, 4 whether the manager computes on an accelerator, 5 find by name
// (null when none), 6 remove by name. add and remove answer 0 or -1.
class DFResMgr {
 public:
  virtual ~DFResMgr() = default;
  virtual int add_model(const model_name_record* name, const void* blob, std::int64_t bytes, int reserved1, int reserved2) = 0;
  virtual int model_count() const = 0;
  virtual int on_accelerator() const = 0;
  virtual IDFRes* find_model(const model_name_record* name) = 0;
  virtual int remove_model(const model_name_record* name) = 0;
};

// The model reference of a found resource (null for a null one).
inline void* model_reference(const IDFRes* res) {
  if (!res) return nullptr;
  void* ref = nullptr;
  __builtin_memcpy(&ref, reinterpret_cast<const unsigned char*>(res) + k_model_reference_offset, sizeof ref);
  return ref;
}

}  // namespace outside

extern "C" {

// librnn.so. Create: 0 with a non-zero handle, 1 for a null argument, 2 for a blob that is not a
// block-RNN network the library runs. Transform: one window of the network's window_size frames
// (fea_dim floats each) in, as many rows of output_size floats out, row i at i x output_size; a
// non-zero flag starts the window from a cleared history, else the history of the handle's
// earlier windows carries on. 0, or 1 for a null argument or unknown handle. Destroy: 0, or 1 for
// an unknown handle. GetHead: fea_dim, output_size and window_size of the handle's network.
VEK_EXPORT int RNNDecodeModuleCreate(std::uint64_t* handle, const void* blob);
VEK_EXPORT int RNNDecodeModuleTransform(std::uint64_t handle, const float* input, float* output, int flag);
VEK_EXPORT int RNNDecodeModuleDestroy(std::uint64_t handle);
VEK_EXPORT int RNNDecodeModuleGetHead(std::uint64_t handle, std::int32_t* fea_dim, std::int32_t* output_size,
                                      std::int32_t* window_size);

// libmlp.so. Handles compute the blocks pushed to them on one worker thread of their own, in
// pushing order, with the network's history carried from block to block until Reset or Stop.
// Initialize/Uninitialize: 0. Create: 0 with a handle, 1 for a null argument, 2 (no handle) when
// the handle's worker thread cannot start or there is no memory for it. Start (handle, the
// model pair, count 1): 0, 1 without a handle or pair, 2 for a pair that is not a managed model or
// a network the library cannot run. PushTask (handle, block of frames, its size in bytes, output
// block, out: task identifier): 0, or 1 (no task made) when the handle is not started or the size
// is not a whole number of the network's frames; the output block gets output_size floats per
// frame. WaitComplete (handle, task, time-out in ms, -1 none): 1 when the task completed, 0 on
// time-out or an unknown task; a completed task is forgotten. FlushTask: 0. Stop: waits for every
// pushed task, then 0 (1 without a handle). Reset: clears the history. Destroy: stops, frees.
// GetOutputFeatureSize: output_size of the started network (0 before). Get/SetParameter: no
// parameters are known, 1.
VEK_EXPORT int DFMLPInitialize(int reserved);
VEK_EXPORT int DFMLPUninitialize();
VEK_EXPORT int DFMLPCreate(void** handle);
VEK_EXPORT int DFMLPDestroy(void* handle);
VEK_EXPORT int DFMLPFlushTask(void* handle);
VEK_EXPORT int DFMLPGetOutputFeatureSize(void* handle);
VEK_EXPORT int DFMLPGetParameter(void* handle, const char* name, char* value, int length);
VEK_EXPORT int DFMLPSetParameter(void* handle, const char* name, const char* value);
VEK_EXPORT int DFMLPPushTask(void* handle, const float* input, int bytes, float* output, void** task);
VEK_EXPORT int DFMLPStart(void* handle, const outside::resource_pair* pair, int count);
VEK_EXPORT int DFMLPStop(void* handle);
VEK_EXPORT int DFMLPReset(void* handle);
VEK_EXPORT int DFMLPWaitComplete(void* handle, void* task, int timeout_ms);

// libres.so. createDFResMgr: the manager that computes on the processor. createDFResMgrGpu(n):
// the manager of accelerator n; no accelerator exists here, so null for every n. destroyDFResMgr:
// frees a manager and its models (null is ignored).
VEK_EXPORT outside::DFResMgr* createDFResMgr();
VEK_EXPORT outside::DFResMgr* createDFResMgrGpu(int gpu);
VEK_EXPORT void destroyDFResMgr(outside::DFResMgr* mgr);
}
