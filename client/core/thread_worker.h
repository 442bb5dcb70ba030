#pragma once
// One dedicated thread with its own bounded queue of tasks, run strictly in order. It can be
// paused (the task in hand waits for Resume) and stopped (at most the task in hand runs).
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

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
  // First in, first out, bounded; once closed it stays closed.
  class TaskQueue {
   public:
    explicit TaskQueue(std::size_t capacity) : capacity_(capacity) {}
    bool Push(Task task);
    bool Pop(Task& task);
    void Close();
    std::size_t Size();

   private:
    std::size_t capacity_;
    std::deque<Task> tasks_;
    std::mutex lock_;
    std::condition_variable notEmpty_;
    std::condition_variable notFull_;
    bool closed_ = false;
  };

  void WaitWhilePaused();

  std::shared_ptr<std::thread> thread_;
  TaskQueue queue_;
  std::mutex pauseLock_;
  std::condition_variable pauseCondition_;
  std::atomic<bool> stop_{true};
  std::atomic<bool> active_{false};
};
