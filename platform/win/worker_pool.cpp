#include "platform/win/worker_pool.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <system_error>

namespace win {

namespace {

using PoolClock = std::chrono::steady_clock;

PoolClock::time_point PoolDeadline(long waitMs) {
  return waitMs < 0 ? PoolClock::time_point::max() : PoolClock::now() + std::chrono::milliseconds(waitMs);
}

// The pool a worker thread works for, and its index there (a thread works for one pool only).
struct CurrentWorker {
  const WorkerPool* pool = nullptr;
  std::size_t index = WorkerPool::kNoWorker;
};
thread_local CurrentWorker t_worker;
// Set by LeaveAfterJob during a job of a growing pool.
thread_local bool t_leaveAfterJob = false;

}  // namespace

WorkerPool::~WorkerPool() {
  Stop(true, kForever);
  Join();
}

bool WorkerPool::IsWorker() {
  const std::thread::id me = std::this_thread::get_id();
  return std::any_of(threads_.begin(), threads_.end(), [me](const std::thread& t) { return t.get_id() == me; });
}

bool WorkerPool::OnWorker() {
  vek::MutexLock lock(lock_);
  return IsWorker();
}

void WorkerPool::Join() {
  std::vector<std::thread> threads;
  {
    vek::MutexLock lock(lock_);
    // A running pool's workers wait for jobs and never end: only a stopped pool's are joined (a
    // Start racing another Start would otherwise take the new workers and wait on them for ever).
    if (IsWorker() || running_) return;
    threads.swap(threads_);
    left_.clear();
  }
  for (std::thread& t : threads) {
    if (t.joinable()) t.join();
  }
}

std::size_t WorkerPool::WorkerIndex() const { return t_worker.pool == this ? t_worker.index : kNoWorker; }

void WorkerPool::LeaveAfterJob() {
  if (t_worker.pool != nullptr) t_leaveAfterJob = true;
}

void WorkerPool::Worker(std::size_t index, const WorkerStart& onStart) {
  t_worker = {this, index};
  if (onStart) {
    try {
      onStart(index);
    } catch (...) {
      // A start step's failure is its own: the worker takes jobs all the same.
    }
  }
  Work();
}

bool WorkerPool::Start(std::size_t threads, std::size_t maxQueue, WorkerStart onStart) {
  if (threads == 0) return false;
  {
    vek::MutexLock lock(lock_);
    if (running_ || IsWorker()) return false;
  }
  Join();  // the workers of an earlier stop that ran out on their own
  vek::MutexLock lock(lock_);
  if (running_ || !threads_.empty()) return false;  // another Start came first
  running_ = true;
  maxQueue_ = maxQueue;
  growTo_ = 0;
  idleMs_ = kForever;
  try {
    for (std::size_t i = 0; i < threads; ++i) {
      threads_.emplace_back([this, i, onStart] { Worker(i, onStart); });
      ++workers_;
    }
  } catch (const std::system_error&) {
    // The threads made so far leave at once; a later Start or the destructor joins them.
    running_ = false;
    wake_.notify_all();
    return false;
  }
  return true;
}

bool WorkerPool::StartGrowing(std::size_t maxThreads, long idleMs) {
  if (maxThreads == 0) return false;
  {
    vek::MutexLock lock(lock_);
    if (running_ || IsWorker()) return false;
  }
  Join();
  vek::MutexLock lock(lock_);
  if (running_ || !threads_.empty()) return false;
  running_ = true;
  maxQueue_ = 0;
  growTo_ = maxThreads;
  idleMs_ = idleMs;
  nextIndex_ = 0;
  pid_ = static_cast<int>(::getpid());
  return true;
}

void WorkerPool::ForgetWorkersAfterFork() {
  // The threads' objects stand for threads of the parent: never joined nor destroyed here.
  static auto* forgotten = new std::vector<std::thread>;
  for (std::thread& t : threads_) forgotten->push_back(std::move(t));
  threads_.clear();
  left_.clear();
  runningTags_.clear();
  workers_ = 0;
  pid_ = static_cast<int>(::getpid());
}

bool WorkerPool::Grow() {
  if (growTo_ == 0 || workers_ >= growTo_ || queue_.size() + runningTags_.size() <= workers_) return true;
  try {
    const std::size_t index = nextIndex_++;
    threads_.emplace_back([this, index] { Worker(index, nullptr); });
    ++workers_;
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

std::vector<std::thread> WorkerPool::TakeLeft() {
  std::vector<std::thread> out;
  if (left_.empty()) return out;
  for (auto it = threads_.begin(); it != threads_.end();) {
    if (std::find(left_.begin(), left_.end(), it->get_id()) != left_.end()) {
      out.push_back(std::move(*it));
      it = threads_.erase(it);
    } else {
      ++it;
    }
  }
  left_.clear();
  return out;
}

bool WorkerPool::IsQueued(const void* tag) {
  return tag != nullptr &&
         std::any_of(queue_.begin(), queue_.end(), [tag](const Entry& e) { return e.tag == tag; });
}

bool WorkerPool::Queue(Job job, const void* tag, long waitMs, bool once) {
  if (!job) return false;
  std::vector<std::thread> left;  // joined once the lock is given back: they have ended their work
  bool queued = false;
  {
    vek::MutexLock lock(lock_);
    if (growTo_ != 0 && pid_ != static_cast<int>(::getpid())) ForgetWorkersAfterFork();
    left = TakeLeft();
    if (once && running_ && IsQueued(tag)) return true;
    const PoolClock::time_point deadline = PoolDeadline(waitMs);
    while (running_ && maxQueue_ != 0 && queue_.size() >= maxQueue_) {
      if (waitMs < 0) {
        room_.wait(lock);
      } else if (room_.wait_until(lock, deadline) == std::cv_status::timeout) {
        break;
      }
    }
    if (running_ && (maxQueue_ == 0 || queue_.size() < maxQueue_)) {
      queue_.push_back({std::move(job), tag});
      if (!Grow() && workers_ == 0) {
        // No worker to run it, and none could start: the job is not taken.
        Entry refused = std::move(queue_.back());
        queue_.pop_back();
        lock.unlock();
        refused.job = nullptr;
      } else {
        wake_.notify_one();
        queued = true;
      }
    }
  }
  for (std::thread& t : left) t.join();
  return queued;
}

bool WorkerPool::Remove(const void* tag) {
  if (tag == nullptr) return false;
  std::deque<Entry> taken;  // freed outside the lock: a job's captures may be anything
  vek::MutexLock lock(lock_);
  for (auto it = queue_.begin(); it != queue_.end();) {
    if (it->tag == tag) {
      taken.push_back(std::move(*it));
      it = queue_.erase(it);
    } else {
      ++it;
    }
  }
  if (!taken.empty()) {
    room_.notify_all();
    lock.unlock();
    return true;
  }
  // The job's own waits are bounded (its requests time out), so this wait ends.
  while (std::find(runningTags_.begin(), runningTags_.end(), tag) != runningTags_.end()) ended_.wait(lock);
  return false;
}

bool WorkerPool::WaitWorkersLeft(long waitMs, vek::MutexLock& lock) {
  const PoolClock::time_point deadline = PoolDeadline(waitMs);
  while (workers_ > 0) {
    if (waitMs < 0) {
      ended_.wait(lock);
    } else if (ended_.wait_until(lock, deadline) == std::cv_status::timeout && workers_ > 0) {
      return false;
    }
  }
  return true;
}

bool WorkerPool::Stop(bool finishQueued, long waitMs) {
  std::deque<Entry> dropped;
  {
    vek::MutexLock lock(lock_);
    if (!running_) return false;
    running_ = false;
    if (!finishQueued) dropped.swap(queue_);
    wake_.notify_all();
    room_.notify_all();
    if (IsWorker()) return false;
    if (!WaitWorkersLeft(waitMs, lock)) return false;
  }
  Join();
  return true;
}

bool WorkerPool::JoinStopped(long waitMs) {
  {
    vek::MutexLock lock(lock_);
    if (running_ || IsWorker()) return false;
    if (!WaitWorkersLeft(waitMs, lock)) return false;
  }
  Join();
  return true;
}

bool WorkerPool::WaitIdle(long waitMs) {
  vek::MutexLock lock(lock_);
  if (IsWorker()) return false;
  const PoolClock::time_point deadline = PoolDeadline(waitMs);
  while (!queue_.empty() || !runningTags_.empty()) {
    if (waitMs < 0) {
      ended_.wait(lock);
    } else if (ended_.wait_until(lock, deadline) == std::cv_status::timeout &&
               (!queue_.empty() || !runningTags_.empty())) {
      return false;
    }
  }
  return true;
}

bool WorkerPool::Running() {
  vek::MutexLock lock(lock_);
  return running_;
}

bool WorkerPool::Idle() {
  vek::MutexLock lock(lock_);
  return queue_.empty() && runningTags_.empty();
}

std::size_t WorkerPool::Active() {
  vek::MutexLock lock(lock_);
  return runningTags_.size();
}

void WorkerPool::Work() {
  vek::MutexLock lock(lock_);
  for (;;) {
    bool idleTooLong = false;
    while (running_ && queue_.empty() && !idleTooLong) {
      if (growTo_ != 0 && idleMs_ >= 0) {
        idleTooLong = wake_.wait_for(lock, std::chrono::milliseconds(idleMs_)) == std::cv_status::timeout &&
                      running_ && queue_.empty();
      } else {
        wake_.wait(lock);
      }
    }
    if (queue_.empty()) {
      // Stopping with nothing left to run, or a growing pool's worker that idled its time out:
      // a later call joins its thread.
      if (idleTooLong) left_.push_back(std::this_thread::get_id());
      break;
    }
    Entry entry = std::move(queue_.front());
    queue_.pop_front();
    runningTags_.push_back(entry.tag);
    room_.notify_one();
    lock.unlock();
    try {
      entry.job();
    } catch (...) {
      // A job's failure is its own: the worker goes on with the next.
    }
    entry.job = nullptr;  // its captures are freed before the job counts as ended
    lock.lock();
    runningTags_.erase(std::find(runningTags_.begin(), runningTags_.end(), entry.tag));
    ended_.notify_all();
    const bool leave = t_leaveAfterJob && growTo_ != 0;
    t_leaveAfterJob = false;
    if (leave) {
      // A worker starts for what it leaves queued.
      left_.push_back(std::this_thread::get_id());
      --workers_;
      Grow();
      ended_.notify_all();
      return;
    }
  }
  --workers_;
  ended_.notify_all();
}

}  // namespace win
