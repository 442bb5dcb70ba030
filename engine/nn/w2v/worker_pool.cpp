#include "engine/nn/w2v/worker_pool.h"

#include <new>
#include <system_error>

namespace w2v {

worker_pool::worker_pool(int threads) : threads_(threads > 1 ? threads : 1) {
  if (threads_ > 1 && !workers_.Start(static_cast<std::size_t>(threads_ - 1)))
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                            "the pass's worker threads");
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

void worker_pool::work(int thread) {
  take_items(thread);
  vek::MutexLock lock(mutex_);
  if (--busy_ == 0) done_.notify_one();
}

void worker_pool::run(int count, const std::function<void(int, int)>& f) {
  if (count <= 0) return;
  if (threads_ == 1 || count == 1) {
    for (int i = 0; i < count; ++i) f(i, 0);  // an exception goes straight to the caller
    return;
  }
  job_ = &f;
  count_ = count;
  next_.store(0, std::memory_order_relaxed);
  {
    vek::MutexLock lock(mutex_);
    busy_ = threads_ - 1;
  }
  for (int thread = 1; thread < threads_; ++thread) {
    bool posted = false;
    try {
      posted = workers_.Post([this, thread] { work(thread); });
    } catch (const std::bad_alloc&) {
    }
    if (posted) continue;
    // Not queued (no memory for the job): the other threads take its share of the items.
    vek::MutexLock lock(mutex_);
    --busy_;
  }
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

}  // namespace w2v
