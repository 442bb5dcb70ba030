#include "engine/nn/w2v/worker_pool.h"

namespace w2v {

worker_pool::worker_pool(int threads) {
  try {
    for (int i = 1; i < threads; ++i) workers_.emplace_back([this, i] { work(i); });
  } catch (...) {  // a thread that could not start: the started ones end before the error leaves
    stop_workers();
    throw;
  }
}

worker_pool::~worker_pool() { stop_workers(); }

void worker_pool::stop_workers() {
  {
    vek::MutexLock lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (auto& t : workers_) t.join();
  workers_.clear();
}

void worker_pool::take_items(int thread) {
  for (;;) {
    int i = next_.fetch_add(1, std::memory_order_relaxed);
    if (i >= count_) return;
    try {
      (*job_)(i, thread);
    } catch (...) {
      vek::MutexLock lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
      next_.store(count_, std::memory_order_relaxed);
      return;
    }
  }
}

void worker_pool::run(int count, const std::function<void(int, int)>& f) {
  if (count <= 0) return;
  if (workers_.empty() || count == 1) {
    for (int i = 0; i < count; ++i) f(i, 0);  // an exception goes straight to the caller
    return;
  }
  {
    vek::MutexLock lock(mutex_);
    job_ = &f;
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
    busy_ = static_cast<int>(workers_.size());
    ++generation_;
  }
  wake_.notify_all();
  take_items(0);
  std::exception_ptr failure;
  {
    vek::MutexLock lock(mutex_);
    while (busy_ > 0) done_.wait(lock);
    job_ = nullptr;
    failure = failure_;
    failure_ = nullptr;
  }
  if (failure) std::rethrow_exception(failure);
}

void worker_pool::work(int index) {
  std::uint64_t seen = 0;
  for (;;) {
    {
      vek::MutexLock lock(mutex_);
      while (!stop_ && generation_ == seen) wake_.wait(lock);
      if (stop_) return;
      seen = generation_;
    }
    take_items(index);
    bool last = false;
    {
      vek::MutexLock lock(mutex_);
      last = --busy_ == 0;
    }
    if (last) done_.notify_one();
  }
}

}  // namespace w2v
