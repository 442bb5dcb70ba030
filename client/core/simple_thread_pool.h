#pragma once
// A fixed set of worker threads taking queued jobs first in, first out: the pool of the paper
// acquisition and the cloud tasks, and the updater's request pool. Enqueue hands back the job's
// future (its result, or the exception it threw; callers may drop it). Stop (also the
// destructor's) lets the workers finish what is queued, then joins them; a job queued once the
// pool is stopping is refused with std::runtime_error("enqueue on stopped ThreadPool").
// Enqueue and Stopping may be called from any thread, the pool's own included; Stop from any
// thread but the pool's.
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/mutex.h"

class SimpleThreadPool {
 public:
  explicit SimpleThreadPool(std::size_t workers);
  virtual ~SimpleThreadPool();
  SimpleThreadPool(const SimpleThreadPool&) = delete;
  SimpleThreadPool& operator=(const SimpleThreadPool&) = delete;

  template <class F>
  auto Enqueue(F&& job) -> std::future<std::invoke_result_t<std::decay_t<F>>> {
    using R = std::invoke_result_t<std::decay_t<F>>;
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(job));
    std::future<R> done = task->get_future();
    Push([task] { (*task)(); });
    return done;
  }
  // Stops taking jobs, lets the workers empty the queue and joins them. Later calls do nothing.
  void Stop() EXCLUDES(lock_, joinLock_);
  bool Stopping() EXCLUDES(lock_);

 private:
  // Queues the job; throws once the pool is stopping.
  void Push(std::function<void()> job) EXCLUDES(lock_);
  void Work() EXCLUDES(lock_);

  vek::Mutex lock_;
  vek::CondVar wake_;
  std::deque<std::function<void()>> queue_ GUARDED_BY(lock_);
  bool stop_ GUARDED_BY(lock_) = false;
  vek::Mutex joinLock_;  // one Stop joins the workers
  std::vector<std::thread> workers_ GUARDED_BY(joinLock_);
};
