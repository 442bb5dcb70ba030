#pragma once
// The task system between the exports and the decoders: the task manager (one controller tree, a
// scheduler thread, a 4096-slot batch buffer), the decode products (one per batch), the worker
// pool that runs them and the decoder set of a worker.
//
// A decoder computes every non-null task of its batch, reports through the callback it is given
// (DNN: once, with no report; recurrent: once with the first task's callback_phase 1 and the
// batch's (use type, window), once more with phase 0) and then signals every task's record
// (finish_task). A batch whose decoder fails or is missing, and a product the pool leaves unrun
// when it stops, is reported finished to the controllers as the decoder would have and its tasks
// end failed: their waits answer 0 at once and the scheduler goes on.
//
// Locks: the manager's mutex (controllers, stop, batches in flight), the pool's, each product's
// and each record's; no thread holds two at once.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/nn/seqnet/kernels/kernels.h"
#include "engine/nn/seqnet/task_control.h"
#include "platform/base/mutex.h"
#include "platform/win/worker_pool.h"

namespace seqnet {

constexpr int k_batch_slots = 4096;

using task_callback = void (*)(void* param, const void* report);

// A decoder of one network kind (the feed-forward and the recurrent decoders).
class mlp_decoder_i {
 public:
  virtual ~mlp_decoder_i() = default;
  virtual int decode(MlpTask** tasks, int count, task_callback callback, void* param) = 0;
};
using decoder_factory = std::function<std::unique_ptr<mlp_decoder_i>(int device_kind)>;
// The decoder factories (tests install scripted decoders; empty: the built-in ones).
void set_decoder_factories(decoder_factory dnn, decoder_factory rnn);

class MlpDecoders {
 public:
  std::unique_ptr<mlp_decoder_i> dnn_decoder;
  std::unique_ptr<mlp_decoder_i> rnn_decoder;
  virtual ~MlpDecoders() = default;
  // By the first task's type: 0 or 2 the DNN decoder, 1 the recurrent one, else 17016 (also for a
  // decoder that is not there); errors logged.
  virtual int decode(MlpTask** tasks, int count, task_callback callback, void* param);
};

class Tsk_i {
 public:
  virtual ~Tsk_i() = default;
  virtual int svc(MlpDecoders* decoders, int index, task_callback callback, void* param) = 0;
  virtual int third() { return 0; }
  // svc, then done under the task's mutex.
  int run(MlpDecoders* decoders, int index);
  // A task the pool stopped before running it.
  virtual void abandon() {}

  bool done = false;
  vek::Mutex mutex;
  vek::CondVar cond;
  task_callback callback = nullptr;
  void* callback_param = nullptr;
};

class MlpTaskMgr;

class CMlpTaskProduct final : public Tsk_i {
 public:
  CMlpTaskProduct(MlpTaskMgr* mgr, MlpTask* const* tasks, int count);
  ~CMlpTaskProduct() override;  // deletes every task
  int svc(MlpDecoders* decoders, int index, task_callback callback, void* param) override;
  void abandon() override { fail(); }

  int count = 0;
  std::unique_ptr<MlpTask*[]> tasks;
  // The phases the decoder reported (1 intermediate, 0 final).
  bool reported_intermediate = false, reported_final = false;
  MlpTask* first() const;
  MlpTaskMgr* mgr() const { return mgr_; }

 private:
  // Reports what the decoder did not, and fails every task not yet finished.
  void fail();
  MlpTaskMgr* mgr_;
  rnn_batch_info info_{0, 0};
};

// The callback products hand to the decoders.
void ProductTaskCallBack(void* param, const void* report);

// A pool of workers over the suite's worker pool (win::WorkerPool): each worker has an index
// (0 .. count - 1) that its tasks run with, and may be bound to processors when it starts.
template <class T>
class Thread_pool {
 public:
  using runner = std::function<void(T* task, int index)>;
  ~Thread_pool() { stop_and_join(); }
  // count workers, each bound to its mask (0: no binding) unless bind is false, each running
  // run(task, index) on what is pushed; delete_after_run deletes each task afterwards. Tasks left
  // when the pool stops, and tasks pushed while it does not run, get abandon() (and are deleted
  // when delete_after_run).
  void init(int count, runner run, std::function<std::uint64_t(int index)> mask, bool bind, bool delete_after_run);
  void push(T* task);
  void stop_and_join();
  int thread_count() const { return threads_.load(std::memory_order_acquire); }

 private:
  // A pushed task in the worker pool's queue: run once, or abandoned when its job is dropped.
  class held_task;
  std::atomic<int> threads_{0};
  // Set by init before the workers start, read by them.
  runner run_;
  bool delete_after_run_ = true;
  win::WorkerPool workers_;
};

// The shared mask of the decode workers: k = trunc(processors x 0.625), (1 << (k mod 32)) - 1.
std::uint64_t shared_mask(int processors);
// A mask applied to the calling thread, intersected with the process's allowed processors (none
// left: nothing is changed). True when a binding was made.
bool bind_thread(std::uint64_t mask);

class MlpTaskMgr {
 public:
  using sink = std::function<void(Tsk_i*)>;
  ~MlpTaskMgr();
  // Builds the controller tree of the mask for the device and starts the scheduler; products go to
  // sink. 0.
  int init(int net_mask, bool heterogeneous, sink to_pool);
  int start(SeqnetHandleRec* handle);
  // Queues a task (a task no controller takes ends failed at once). 0.
  int push(MlpTask* task);
  bool flush(SeqnetHandleRec* handle);
  void TaskCallBack(MlpTask** tasks, int count, const void* report);
  // Stops the scheduler; tasks still queued end failed. 0.
  int unInit();

  int doing() {
    vek::MutexLock g(mutex_);
    return tsk_doing_count_;
  }
  bool running() { return scheduler_.Running(); }
  // Runs f on the controller tree under the lock (tests).
  void with_tree(const std::function<void(CMlpTaskControler&)>& f);

 private:
  void run();
  int net_mask_ GUARDED_BY(mutex_) = 0;
  std::unique_ptr<CMlpTaskControler> controler_ GUARDED_BY(mutex_);
  std::unique_ptr<MlpTask*[]> batch_buf_ GUARDED_BY(mutex_);
  vek::Mutex mutex_;
  vek::CondVar cond_;
  bool stop_ GUARDED_BY(mutex_) = false;
  int tsk_doing_count_ GUARDED_BY(mutex_) = 0;
  sink to_pool_;
  // The scheduler's thread (one worker running run() until stop_), last: it ends first.
  win::WorkerPool scheduler_;
};

// The library's task manager, decoder sets and decode worker pool.
MlpTaskMgr& G_Mlp_Task_Mgr();
Thread_pool<Tsk_i>& G_Mlp_Thr_Pool();

// The library's start-up and shutdown of the task system (initialise and uninitialise steps 7-9
// and 2-4). avx2 tells the build (its shared-mask count is 40 instead of 20); kernels are the
// build's, for the recurrent decoders (null: none is built unless a factory is installed).
void start_task_system(int net_mask, bool avx2, const kernel_set* kernels = nullptr);
void stop_task_system();

}  // namespace seqnet
