#pragma once
// The updater's request thread pool: a few threads taking tasks first in, first out. Stopping
// runs what is still queued, then joins the threads; a task enqueued after the stop is refused
// with std::runtime_error("enqueue on stopped ThreadPool").
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <queue>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

namespace vekupdate {

class ThreadPool {
 public:
  explicit ThreadPool(std::size_t threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  template <class F>
  auto Enqueue(F&& f) -> std::future<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(f));
    std::future<R> result = task->get_future();
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (stop_) throw std::runtime_error("enqueue on stopped ThreadPool");
      tasks_.emplace([task] { (*task)(); });
    }
    wake_.notify_one();
    return result;
  }

  // Sets the stop flag, lets the threads empty the queue and joins them. Later calls do nothing.
  void Stop();

 private:
  void Work();

  std::vector<std::thread> threads_;
  std::queue<std::function<void()>> tasks_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool stop_ = false;
};

// The process-wide pool: started by the program before its window, stopped after its message
// loop. EnqueueRequest throws "enqueue on stopped ThreadPool" when no pool runs.
void StartRequestPool(std::size_t threads = 4);
void StopRequestPool();
// Enqueues on the process-wide pool.
void EnqueueRequest(std::function<void()> task);

}  // namespace vekupdate
