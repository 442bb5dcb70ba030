/*
 * Hands tasks from posting threads to one worker thread: PostTask queues a task, Run takes the
 * oldest, waits out a pause and then runs it. The queue has its own lock, apart from pauseLock_,
 * so posting goes on during a pause.
 */
#include "client/core/thread_worker.h"

#include <cassert>

bool CThreadWorker::TaskQueue::Push(Task task) {
  vek::MutexLock lock(lock_);
  // A full queue refuses at once, so the poster is not held up.
  if (tasks_.size() >= capacity_) return false;
  while (!closed_ && tasks_.size() >= capacity_) notFull_.wait(lock);
  if (closed_) return false;
  tasks_.push_back(std::move(task));
  assert(tasks_.size() <= capacity_);
  notEmpty_.notify_one();
  return true;
}

bool CThreadWorker::TaskQueue::Pop(Task& task) {
  vek::MutexLock lock(lock_);
  while (!closed_ && tasks_.empty()) notEmpty_.wait(lock);
  // Closing wins over waiting tasks: those still queued are never handed out.
  if (closed_) return false;
  task = std::move(tasks_.front());
  tasks_.pop_front();
  notFull_.notify_one();
  return true;
}

void CThreadWorker::TaskQueue::Close() {
  vek::MutexLock lock(lock_);
  closed_ = true;
  notEmpty_.notify_all();
  notFull_.notify_all();
}

std::size_t CThreadWorker::TaskQueue::Size() {
  vek::MutexLock lock(lock_);
  return tasks_.size();
}

CThreadWorker::CThreadWorker(std::size_t capacity) : queue_(capacity) {}

// Named by class because a derived override can no longer be called here.
CThreadWorker::~CThreadWorker() { CThreadWorker::Stop(); }

void CThreadWorker::Start() {
  if (!stop_.load()) return;
  stop_.store(false);
  active_.store(true);
  // The loop is the one job of the worker's one thread.
  if (worker_.Start(1)) worker_.Post([this] { Run(); });
}

void CThreadWorker::Stop() {
  if (stop_.load()) return;
  {
    vek::MutexLock lock(pauseLock_);
    stop_.store(true);
  }
  // Both waits, for a task and for Resume, must be released before worker_.Stop joins the thread.
  queue_.Close();
  pauseCondition_.notify_all();
  worker_.Stop(true);
}

void CThreadWorker::Resume() {
  if (active_.load()) return;
  {
    vek::MutexLock lock(pauseLock_);
    active_.store(true);
  }
  pauseCondition_.notify_all();
}

// Needs no pauseLock_: no thread waits for active_ to turn false.
void CThreadWorker::Pause() { active_.store(false); }

bool CThreadWorker::PostTask(Task task) { return queue_.Push(std::move(task)); }

bool CThreadWorker::IsQueueEmpty() { return queue_.Size() == 0; }

std::size_t CThreadWorker::QueuedCount() { return queue_.Size(); }

void CThreadWorker::WaitWhilePaused() {
  vek::MutexLock lock(pauseLock_);
  while (!active_.load() && !stop_.load()) pauseCondition_.wait(lock);
}

void CThreadWorker::Run() {
  while (!stop_.load()) {
    Task task;
    bool taken = queue_.Pop(task);
    // A closed queue never gives a task again (a worker started after its stop would spin).
    if (!taken || stop_.load()) return;
    WaitWhilePaused();
    if (stop_.load()) return;
    if (task) task();
    // A pause set during the task holds the thread here, so the next task stays in the queue.
    WaitWhilePaused();
  }
}
