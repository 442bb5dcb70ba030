#pragma once
// A fixed set of worker threads taking queued jobs first in, first out (on the suite's one worker
// pool, platform/win/worker_pool.h): the pool of the paper acquisition and the cloud tasks, and
// the updater's request pool. Enqueue hands back the job's
// future (its result, or the exception it threw; callers may drop it). Stop (also the
// destructor's) lets the workers finish what is queued, then joins them; a job queued once the
// pool is stopping is refused with std::runtime_error("enqueue on stopped ThreadPool").
// Enqueue and Stopping may be called from any thread, the pool's own included; Stop from any
// thread but the pool's.
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "platform/win/worker_pool.h"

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
  void Stop();
  bool Stopping();

 private:
  // Queues the job; throws once the pool is stopping.
  void Push(std::function<void()> job);

  win::WorkerPool pool_;
};
