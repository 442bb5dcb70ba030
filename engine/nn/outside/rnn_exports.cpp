// librnn.so: the block RNN over one window of frames per call, computed on the calling thread.
#include <cstdint>
#include <map>
#include <memory>

#include "engine/nn/outside/blob_extent.h"
#include "engine/nn/outside/blob_network.h"
#include "engine/nn/outside/float_window.h"
#include "engine/nn/outside/outside_api.h"
#include "platform/base/mutex.h"

namespace {

// window is started on net's holder, so the two live and die together; as the later member, window
// is destroyed before net.
struct rnn_instance {
  outside::blob_network net;
  outside::float_window window;
};

vek::Mutex g_lock;
std::map<std::uint64_t, std::shared_ptr<rnn_instance>> g_instances GUARDED_BY(g_lock);
std::uint64_t g_next GUARDED_BY(g_lock) = 1;

// The shared reference is copied under the lock, so a running call keeps its instance even if its
// handle is destroyed meanwhile. Null for an unknown handle, 0 among them, since numbering begins
// at 1.
std::shared_ptr<rnn_instance> find(std::uint64_t handle) {
  vek::MutexLock lock(g_lock);
  const auto it = g_instances.find(handle);
  return it == g_instances.end() ? nullptr : it->second;
}

}  // namespace

extern "C" {

int RNNDecodeModuleCreate(std::uint64_t* handle, const void* blob) {
  if (!handle || !blob) return 1;
  *handle = 0;
  const auto* bytes = static_cast<const unsigned char*>(blob);
  // The caller vouched for the blob's extent; nothing past it is read.
  const std::size_t head = outside::blob_head_bytes(bytes, 2);
  const std::size_t extent = outside::blob_extent(bytes, head);
  if (extent == 0) return 2;
  auto inst = std::make_shared<rnn_instance>();
  // start needs the holder that parse fills, hence the order. Both run before the lock is taken,
  // so a long parse holds up no other handle, and a failure uses up no number.
  if (inst->net.parse(blob, extent) != 0 || inst->window.start(inst->net.holder()) != 0) return 2;
  vek::MutexLock lock(g_lock);
  *handle = g_next++;
  g_instances[*handle] = std::move(inst);
  return 0;
}

int RNNDecodeModuleTransform(std::uint64_t handle, const float* input, float* output, int flag) {
  const auto inst = find(handle);
  if (!inst || !input || !output) return 1;
  // Status 1 means a bad argument or handle, 2 a failed run.
  return inst->window.run(input, inst->window.window_size(), output, flag != 0) == 0 ? 0 : 2;
}

int RNNDecodeModuleDestroy(std::uint64_t handle) {
  // Declared outside the locked block so that the last reference is dropped after the lock is
  // released; if a transform still holds one, the instance is freed when that call ends.
  std::shared_ptr<rnn_instance> inst;
  {
    vek::MutexLock lock(g_lock);
    const auto it = g_instances.find(handle);
    if (it == g_instances.end()) return 1;
    inst = std::move(it->second);
    g_instances.erase(it);
  }
  return 0;
}

int RNNDecodeModuleGetHead(std::uint64_t handle, std::int32_t* fea_dim, std::int32_t* output_size, std::int32_t* window_size) {
  const auto inst = find(handle);
  if (!inst) return 1;
  if (fea_dim) *fea_dim = inst->window.fea_dim();
  if (output_size) *output_size = inst->window.output_size();
  if (window_size) *window_size = inst->window.window_size();
  return 0;
}

}  // extern "C"
