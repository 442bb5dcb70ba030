#include "client/core/simple_thread_pool.h"

SimpleThreadPool::SimpleThreadPool(std::size_t workers) {
  vek::MutexLock join(joinLock_);
  for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

SimpleThreadPool::~SimpleThreadPool() { Stop(); }

void SimpleThreadPool::Stop() {
  {
    vek::MutexLock lock(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  vek::MutexLock join(joinLock_);
  for (std::thread& t : workers_) {
    if (t.joinable()) t.join();
  }
  workers_.clear();
}

void SimpleThreadPool::Push(std::function<void()> job) {
  {
    vek::MutexLock lock(lock_);
    if (stop_) throw std::runtime_error("enqueue on stopped ThreadPool");
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

bool SimpleThreadPool::Stopping() {
  vek::MutexLock lock(lock_);
  return stop_;
}

void SimpleThreadPool::Work() {
  while (true) {
    std::function<void()> job;
    {
      vek::MutexLock lock(lock_);
      while (!stop_ && queue_.empty()) wake_.wait(lock);
      if (queue_.empty()) return;  // stopping and nothing left
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job();
  }
}
