#pragma once
// The threads of one forward pass: the caller and threads - 1 workers run the items of a step
// together, each item once; run() returns when all are done. The matrix library itself runs
// single-threaded (w2v_net.cpp), so a pass never uses more threads than its caller asked for,
// however many passes run at once in the process.
#include <atomic>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

#include "platform/mutex.h"

namespace w2v {

class worker_pool {
 public:
  explicit worker_pool(int threads);
  ~worker_pool();
  worker_pool(const worker_pool&) = delete;
  worker_pool& operator=(const worker_pool&) = delete;

  int threads() const { return static_cast<int>(workers_.size()) + 1; }
  // Runs f(item, thread) for every item in [0, count); thread is 0 .. threads() - 1, the index
  // of the thread that runs it (for per-thread scratch). When an item throws (memory exhausted),
  // the items not yet begun are skipped and run() rethrows the first exception once all are done.
  void run(int count, const std::function<void(int, int)>& f);

 private:
  void work(int index);
  void stop_workers();
  void take_items(int thread);

  vek::Mutex mutex_;
  vek::CondVar wake_, done_;
  std::uint64_t generation_ GUARDED_BY(mutex_) = 0;
  int busy_ GUARDED_BY(mutex_) = 0;
  bool stop_ GUARDED_BY(mutex_) = false;
  // The current step, set before the generation changes and read by the workers after they see it.
  const std::function<void(int, int)>* job_ = nullptr;
  int count_ = 0;
  std::atomic<int> next_{0};
  std::exception_ptr failure_ GUARDED_BY(mutex_);
  std::vector<std::thread> workers_;
};

}  // namespace w2v
