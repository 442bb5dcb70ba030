#include "engine/nn/w2v/worker_pool.h"

#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "engine/nn/w2v/w2v_model.h"

namespace w2v {

worker_pool::worker_pool(int threads) : threads_(threads) {
  if (threads != pass_threads(threads))
    throw std::invalid_argument("worker_pool: " + std::to_string(threads) + " threads, not from 1 to " +
                                std::to_string(k_max_pass_threads));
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

void worker_pool::work(int thread, std::uint64_t step) {
  {
    vek::MutexLock lock(mutex_);
    if (!open_ || step != step_) return;  // late: the step was done without it
    ++busy_;
  }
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
  std::uint64_t step;
  {
    vek::MutexLock lock(mutex_);
    step = ++step_;
    busy_ = 0;
    open_ = true;
  }
  for (int thread = 1; thread < threads_; ++thread) {
    try {
      // Not queued (no memory for the job): the other threads take its share of the items.
      (void)workers_.Post([this, thread, step] { work(thread, step); });
    } catch (const std::bad_alloc&) {
    }
  }
  take_items(0);
  std::exception_ptr failure;
  {
    vek::MutexLock lock(mutex_);
    open_ = false;  // no item is left to begin: a worker that has not joined stays out
    while (busy_ > 0) done_.wait(lock);
    job_ = nullptr;
    failure = failure_;
    failure_ = nullptr;
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace w2v
