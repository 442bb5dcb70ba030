#pragma once
// The threads of one forward pass: the caller and threads - 1 workers run the items of a step
// together, each item once; run() returns when all are done. The matrix library itself runs
// single-threaded (see w2v_blas.h), so a pass never uses more threads than its caller asked for,
// however many passes run at once in the process.
#include <atomic>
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
  // of the thread that runs it (for per-thread scratch). f must not throw.
  void run(int count, const std::function<void(int, int)>& f);

 private:
  void work(int index);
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
  std::vector<std::thread> workers_;
};

}  // namespace w2v
