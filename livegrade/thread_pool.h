#pragma once
// The library's worker pool with timed tasks. One of its threads runs the timer task, which
// hands every timed task to the pool at its due time.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "platform/hpsocket/hpsocket.h"
#include "platform/base/mutex.h"

namespace livegrade {

class CThreadPoolEx {
 public:
  using Task = std::function<void()>;

  CThreadPoolEx();
  virtual ~CThreadPoolEx();
  CThreadPoolEx(const CThreadPoolEx&) = delete;
  CThreadPoolEx& operator=(const CThreadPoolEx&) = delete;

  // Starts the pool and its timer task; true when started (also when it already was).
  virtual bool Start(unsigned threadCount);
  // Drops the timed tasks, ends the timer task and waits for the pool's threads.
  virtual bool Stop();
  // Runs the task on the pool once `delayMs` have passed; nothing when stopped.
  virtual void Schedule(std::uint32_t delayMs, Task task);
  virtual bool Submit(Task task);
  // Runs the task every `periodMs` (the first run one period from now) while it returns true.
  virtual void Repeat(std::uint32_t periodMs, std::function<bool()> task);

 private:
  using Clock = std::chrono::steady_clock;
  void TimerTask();

  IHPThreadPool* pool_;
  bool started_ GUARDED_BY(mu_) = false;  // guarded by mu_
  vek::Mutex mu_;
  vek::CondVar cv_;
  std::uint64_t wakeCount_ GUARDED_BY(mu_) = 0;  // guarded by mu_: wake-ups seen by the timer task
  // Due time (monotonic clock, 64-bit nanoseconds: the order holds across any wrap) to task;
  // equal due times keep their insertion order.
  std::multimap<Clock::time_point, std::shared_ptr<Task>> timed_ GUARDED_BY(mu_);
};

}  // namespace livegrade
