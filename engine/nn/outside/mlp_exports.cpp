// libmlp.so: the block RNN over pushed blocks of frames, computed on one worker thread per handle
// in pushing order, the history carried from block to block until a reset or stop.
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <exception>
#include <memory>
#include <system_error>

#include "engine/nn/outside/float_window.h"
#include "engine/nn/outside/outside_api.h"
#include "engine/res/models/network_record.h"
#include "platform/base/mutex.h"
#include "platform/win/worker_pool.h"

namespace {

// One pushed block. The sample buffers are the caller's and are not copied, so both must stay in
// place until done is set; done is read and written under the handle's lock_.
struct mlp_task {
  const float* input;
  int frames;
  float* output;
  bool done = false;
};

// push puts a task in queue_, the worker running work() takes tasks from the front and computes
// them, and wait blocks on done_ until its task is marked. lock_ guards the bookkeeping but is
// released during the computation, so blocks can be pushed and waited for meanwhile.
class mlp_handle {
 public:
  mlp_handle() {
    if (!worker_.Start(1) || !worker_.Post([this] { work(); }))
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "the handle's worker");
  }
  ~mlp_handle() {
    {
      // quit_ changes under the lock, so the worker cannot miss it between testing its condition
      // and going to sleep.
      vek::MutexLock lock(lock_);
      quit_ = true;
    }
    wake_.notify_all();
    worker_.Stop(true);
  }

  int start(const outside::resource_pair* pair) {
    if (!pair) return 1;
    auto* holder = static_cast<sres::nnblob::network_holder*>(pair->model);
    if (pair->kind != outside::k_managed_model_kind || !holder || holder->kind != sres::nnblob::k_holder_kind_network) return 2;
    // The worker uses window_ without holding the lock, so queued work is finished before the
    // window is touched.
    wait_all();
    vek::MutexLock lock(lock_);
    // A handle that is already running keeps its first network: another Start answers 0 and
    // ignores the new model.
    if (window_.started()) return 0;
    return window_.start(holder) == 0 ? 0 : 2;
  }

  int push(const float* input, int bytes, float* output, void** task) {
    if (task) *task = nullptr;
    vek::MutexLock lock(lock_);
    const int frame_bytes = window_.fea_dim() * static_cast<int>(sizeof(float));
    // Before Start fea_dim is 0 and so is frame_bytes; testing that first keeps the remainder from
    // dividing by zero. With 40 features a frame is 160 bytes, so 480 bytes make 3 frames and 500
    // are refused.
    if (!window_.started() || !input || !output || !task || bytes <= 0 || frame_bytes <= 0 || bytes % frame_bytes != 0) return 1;
    auto t = std::make_unique<mlp_task>(mlp_task{input, bytes / frame_bytes, output});
    *task = t.get();
    queue_.push_back(t.get());
    // The map owns the task and the queue merely points to it. The key is taken before t is
    // emptied, as std::move by itself moves nothing.
    tasks_[t.get()] = std::move(t);
    wake_.notify_all();
    return 0;
  }

  int wait(void* task, int timeout_ms) {
    vek::MutexLock lock(lock_);
    // The identifier is looked up as a key before anything is read through it, so one already
    // collected gives 0. After a time-out the task stays in the map and can be waited for again.
    const auto it = tasks_.find(static_cast<mlp_task*>(task));
    if (it == tasks_.end()) return 0;
    mlp_task* t = it->second.get();
    auto done = [t] { return t->done; };
    if (timeout_ms < 0)
      done_.wait(lock, done);
    else if (!done_.wait_for(lock, std::chrono::milliseconds(timeout_ms), done))
      return 0;
    tasks_.erase(it);
    return 1;
  }

  // Waits until every pushed block is computed.
  void wait_all() {
    vek::MutexLock lock(lock_);
    // An empty queue is not enough: the worker removes a block before computing it, and busy_
    // covers that interval.
    done_.wait(lock, [this]() REQUIRES(lock_) { return queue_.empty() && !busy_; });
  }

  void reset() {
    wait_all();
    vek::MutexLock lock(lock_);
    // Only a note for the worker, which clears the history as it starts the next block. Two resets
    // with no block between them clear it once.
    reset_next_ = true;
  }

  int output_size() {
    vek::MutexLock lock(lock_);
    return window_.started() ? window_.output_size() : 0;
  }

 private:
  void work() {
    vek::MutexLock lock(lock_);
    for (;;) {
      wake_.wait(lock, [this]() REQUIRES(lock_) { return quit_ || !queue_.empty(); });
      // quit_ alone does not end the loop: blocks still queued are computed first, and the thread
      // leaves once the queue is empty.
      if (queue_.empty()) return;
      mlp_task* t = queue_.front();
      queue_.pop_front();
      busy_ = true;
      // Taken and cleared in one locked step, so a reset requested during this block's computation
      // applies to the following one.
      const bool reset = reset_next_;
      reset_next_ = false;
      lock.unlock();
      window_.run(t->input, t->frames, t->output, reset);
      lock.lock();
      t->done = true;
      busy_ = false;
      done_.notify_all();
    }
  }

  vek::Mutex lock_;
  vek::CondVar wake_, done_;
  std::deque<mlp_task*> queue_ GUARDED_BY(lock_);
  std::map<mlp_task*, std::unique_ptr<mlp_task>> tasks_ GUARDED_BY(lock_);
  outside::float_window window_;
  bool quit_ GUARDED_BY(lock_) = false, busy_ = false, reset_next_ = false;
  // The handle's worker: one thread running work() until quit_, last so that it ends first.
  win::WorkerPool worker_;
};

vek::Mutex g_lock;
std::map<void*, std::shared_ptr<mlp_handle>> g_handles GUARDED_BY(g_lock);

// Hands out a shared reference, so a handle removed by DFMLPDestroy in another thread lives until
// the call using it returns.
std::shared_ptr<mlp_handle> find(void* handle) {
  vek::MutexLock lock(g_lock);
  const auto it = g_handles.find(handle);
  return it == g_handles.end() ? nullptr : it->second;
}

}  // namespace

extern "C" {

int DFMLPInitialize(int) { return 0; }
int DFMLPUninitialize() { return 0; }

int DFMLPCreate(void** handle) {
  if (!handle) return 1;
  *handle = nullptr;
  // Nothing may leave a C interface as an exception: a handle whose worker thread cannot start,
  // or no memory for it, is a failure code and no handle.
  try {
    auto h = std::make_shared<mlp_handle>();
    vek::MutexLock lock(g_lock);
    g_handles[h.get()] = h;
    *handle = h.get();
    return 0;
  } catch (const std::exception&) {  // std::system_error, std::bad_alloc
    return 2;
  }
}

int DFMLPDestroy(void* handle) {
  std::shared_ptr<mlp_handle> h;
  {
    vek::MutexLock lock(g_lock);
    const auto it = g_handles.find(handle);
    if (it == g_handles.end()) return 1;
    h = std::move(it->second);
    g_handles.erase(it);
  }
  // Waiting happens after g_lock is released, so a long computation here does not hold up calls on
  // other handles.
  h->wait_all();
  return 0;
}

int DFMLPFlushTask(void*) { return 0; }

int DFMLPGetOutputFeatureSize(void* handle) {
  const auto h = find(handle);
  return h ? h->output_size() : 0;
}

int DFMLPGetParameter(void*, const char*, char*, int) { return 1; }
int DFMLPSetParameter(void*, const char*, const char*) { return 1; }

int DFMLPPushTask(void* handle, const float* input, int bytes, float* output, void** task) {
  const auto h = find(handle);
  if (!h) {
    if (task) *task = nullptr;
    return 1;
  }
  return h->push(input, bytes, output, task);
}

int DFMLPStart(void* handle, const outside::resource_pair* pair, int count) {
  const auto h = find(handle);
  if (!h) return 1;
  // A count above 1 is accepted, but just the first pair is used.
  return count < 1 ? 1 : h->start(pair);
}

int DFMLPStop(void* handle) {
  const auto h = find(handle);
  if (!h) return 1;
  // The same work as Reset: the network stays loaded, so blocks can be pushed again without
  // another Start.
  h->reset();
  return 0;
}

int DFMLPReset(void* handle) {
  const auto h = find(handle);
  if (!h) return 1;
  h->reset();
  return 0;
}

int DFMLPWaitComplete(void* handle, void* task, int timeout_ms) {
  const auto h = find(handle);
  // Here 1 means success, unlike the neighbouring calls, so an unknown handle gives 0, the same
  // answer as a time-out.
  return h ? h->wait(task, timeout_ms) : 0;
}

}  // extern "C"
