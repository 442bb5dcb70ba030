#pragma once
// One dedicated thread with its own bounded queue of tasks, run strictly in order: its loop is the
// one job of a win::WorkerPool of one worker. It can be paused (the task in hand waits for
// Resume) and stopped (at most the task in hand runs; the thread is joined, except by a stop from
// one of its own tasks, whose thread a later Start or the destructor joins).
#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>

#include "platform/base/mutex.h"
#include "platform/win/worker_pool.h"

class CThreadWorker {
 public:
  using Task = std::function<void()>;

  explicit CThreadWorker(std::size_t capacity = 1024);
  virtual ~CThreadWorker();
  CThreadWorker(const CThreadWorker&) = delete;
  CThreadWorker& operator=(const CThreadWorker&) = delete;

  virtual void Start();
  virtual void Stop();
  virtual void Resume();
  virtual void Pause();
  // False when the queue already holds its capacity of tasks or the worker was stopped.
  virtual bool PostTask(Task task);
  // True when no task waits in the queue (tested under the queue's lock); a task the thread is
  // running does not count.
  bool IsQueueEmpty();
  // The number of tasks waiting in the queue.
  std::size_t QueuedCount();

 protected:
  virtual void Run();

 private:
  // First in, first out, bounded (never more than its capacity held); once closed it stays
  // closed.
  class TaskQueue {
   public:
    explicit TaskQueue(std::size_t capacity) : capacity_(capacity) {}
    bool Push(Task task) EXCLUDES(lock_);
    bool Pop(Task& task) EXCLUDES(lock_);
    void Close() EXCLUDES(lock_);
    std::size_t Size() EXCLUDES(lock_);

   private:
    const std::size_t capacity_;
    vek::Mutex lock_;
    std::deque<Task> tasks_ GUARDED_BY(lock_);
    bool closed_ GUARDED_BY(lock_) = false;
    vek::CondVar notEmpty_;
    vek::CondVar notFull_;
  };

  void WaitWhilePaused() EXCLUDES(pauseLock_);

  TaskQueue queue_;
  // Taken around the changes of stop_ and active_ that a paused worker waits for, so that none is
  // missed between its test and its wait.
  vek::Mutex pauseLock_;
  vek::CondVar pauseCondition_;
  std::atomic<bool> stop_{true};
  std::atomic<bool> active_{false};
  win::WorkerPool worker_;  // last: its worker is joined before the state it uses goes
};
