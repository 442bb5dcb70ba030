#include "livegrade/thread_pool.h"

#include <algorithm>
#include <chrono>

namespace livegrade {

CThreadPoolEx::CThreadPoolEx() : pool_(HP_Create_ThreadPool()) {}

CThreadPoolEx::~CThreadPoolEx() {
  Stop();
  {
    vek::MutexLock lk(mu_);
    timed_.clear();
  }
  HP_Destroy_ThreadPool(pool_);
}

bool CThreadPoolEx::Start(unsigned threadCount) {
  {
    vek::MutexLock lk(mu_);
    if (started_) return true;
  }
  if (!pool_ || !pool_->Start(threadCount, 0, TRP_CALL_FAIL, 0)) return false;
  {
    vek::MutexLock lk(mu_);
    started_ = true;
  }
  if (!Submit([this] { TimerTask(); })) {
    Stop();
    return false;
  }
  return true;
}

bool CThreadPoolEx::Stop() {
  {
    vek::MutexLock lk(mu_);
    if (!started_) return true;
    started_ = false;
    timed_.clear();
    ++wakeCount_;
  }
  cv_.notify_all();
  return pool_->Stop(INFINITE) != FALSE;
}

void CThreadPoolEx::Schedule(std::uint32_t delayMs, Task task) {
  {
    vek::MutexLock lk(mu_);
    if (!started_) return;
    // Due by the monotonic clock at its full resolution: a task never runs before its delay
    // has passed by that clock.
    timed_.emplace(Clock::now() + std::chrono::milliseconds(delayMs), std::make_shared<Task>(std::move(task)));
    ++wakeCount_;
  }
  cv_.notify_all();
}

bool CThreadPoolEx::Submit(Task task) {
  auto* copy = new Task(std::move(task));
  auto runner = [](void* arg) {
    std::unique_ptr<Task> t(static_cast<Task*>(arg));
    (*t)();
  };
  if (!pool_->Submit(runner, copy, INFINITE)) {
    delete copy;
    return false;
  }
  return true;
}

void CThreadPoolEx::Repeat(std::uint32_t periodMs, std::function<bool()> task) {
  Schedule(periodMs, [this, periodMs, task] {
    if (task()) Repeat(periodMs, task);
  });
}

void CThreadPoolEx::TimerTask() {
  vek::MutexLock lk(mu_);
  while (started_) {
    if (timed_.empty()) {
      std::uint64_t seen = wakeCount_;
      // Bounded wait; the loop looks again after it.
      cv_.wait_for(lk, std::chrono::seconds(1), [&]() REQUIRES(mu_) { return wakeCount_ != seen; });
      continue;
    }
    auto it = timed_.begin();
    const Clock::time_point due = it->first;
    const Clock::time_point now = Clock::now();
    if (due > now) {
      // Woken early (an earlier task, Stop) or not: the entry stays in place, so an earlier
      // task inserted meanwhile is looked at first.
      std::uint64_t seen = wakeCount_;
      cv_.wait_until(lk, std::min(due, now + std::chrono::seconds(1)), [&]() REQUIRES(mu_) { return wakeCount_ != seen; });
      continue;
    }
    std::shared_ptr<Task> task = it->second;
    timed_.erase(it);
    lk.unlock();
    Submit([task] { (*task)(); });
    lk.lock();
  }
}

}  // namespace livegrade
