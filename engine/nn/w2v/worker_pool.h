#pragma once
// The threads of one forward pass: the caller and threads - 1 workers of the suite's worker pool
// (win::WorkerPool) run the items of a step together, each item once; run() returns when all are
// done. The matrix library itself runs single-threaded (matrix_library.h), so a pass never uses more
// threads than its caller asked for, however many passes run at once in the process.
//
// A step posts one job a worker (its thread index 1 .. threads - 1) and the caller takes items as
// index 0; the items are shared out by one counter, so which thread computes an item never
// changes what it computes. Once the caller finds no item left it closes the step and waits only
// for the workers that joined it before then: a worker whose job runs late (its core busy with
// another process) finds the step closed, or a later one, and returns at once, so the pass never
// waits for a thread that did no work.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>

#include "platform/base/mutex.h"
#include "platform/win/worker_pool.h"

namespace w2v {

class worker_pool {
 public:
  // threads: the caller and threads - 1 workers, from 1 to k_max_pass_threads (a pass's count is
  // bounded before: pass_threads); std::invalid_argument outside it. Throws std::system_error when
  // the workers cannot start.
  explicit worker_pool(int threads);
  ~worker_pool() = default;  // the workers end (and are joined) before the step's state goes
  worker_pool(const worker_pool&) = delete;
  worker_pool& operator=(const worker_pool&) = delete;

  int threads() const { return threads_; }
  // Runs f(item, thread) for every item in [0, count); thread is 0 .. threads() - 1, the index
  // of the thread that runs it (for per-thread scratch). When an item throws (memory exhausted),
  // the items not yet begun are skipped and run() rethrows the first exception once all are done.
  void run(int count, const std::function<void(int, int)>& f);

 private:
  void take_items(int thread);
  // A worker's job of step `step`: its items when the step is still open, then one fewer worker
  // busy in it.
  void work(int thread, std::uint64_t step);

  int threads_ = 1;
  vek::Mutex mutex_;
  vek::CondVar done_;
  int busy_ GUARDED_BY(mutex_) = 0;           // workers in the open step
  std::uint64_t step_ GUARDED_BY(mutex_) = 0;  // the step's number
  bool open_ GUARDED_BY(mutex_) = false;       // workers may still join it
  // The current step, set before its jobs are posted and read by the workers that run them.
  const std::function<void(int, int)>* job_ = nullptr;
  int count_ = 0;
  std::atomic<int> next_{0};
  std::exception_ptr failure_ GUARDED_BY(mutex_);
  // Last, so that it is destroyed first: its workers are joined while the step's state lives.
  win::WorkerPool workers_;
};

}  // namespace w2v
