#pragma once
// A fixed set of worker threads taking queued jobs (functions without arguments) in order.
// Queuing after the pool started stopping throws std::runtime_error; the destructor stops the
// pool, lets the workers finish the queue and joins them.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

class SimpleThreadPool {
 public:
  explicit SimpleThreadPool(std::size_t workers);
  virtual ~SimpleThreadPool();
  SimpleThreadPool(const SimpleThreadPool&) = delete;
  SimpleThreadPool& operator=(const SimpleThreadPool&) = delete;

  // Throws std::runtime_error("enqueue on stopped ThreadPool") once the pool is stopping.
  // The future completes when the job has run (callers may drop it).
  std::future<void> Enqueue(std::function<void()> job);
  bool Stopping();

 private:
  void Work();

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> workers_;
  bool stop_ = false;
};
