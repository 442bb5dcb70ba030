#include "client/core/simple_thread_pool.h"

#include <memory>
#include <stdexcept>

SimpleThreadPool::SimpleThreadPool(std::size_t workers) {
  for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

SimpleThreadPool::~SimpleThreadPool() {
  {
    std::lock_guard<std::mutex> lock(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  for (auto& t : workers_) t.join();
}

std::future<void> SimpleThreadPool::Enqueue(std::function<void()> job) {
  auto task = std::make_shared<std::packaged_task<void()>>(std::move(job));
  std::future<void> done = task->get_future();
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (stop_) throw std::runtime_error("enqueue on stopped ThreadPool");
    queue_.push_back([task] { (*task)(); });
  }
  wake_.notify_one();
  return done;
}

bool SimpleThreadPool::Stopping() {
  std::lock_guard<std::mutex> lock(lock_);
  return stop_;
}

void SimpleThreadPool::Work() {
  while (true) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(lock_);
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping and nothing left
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job();
  }
}
