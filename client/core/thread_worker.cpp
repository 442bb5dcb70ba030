#include "client/core/thread_worker.h"

bool CThreadWorker::TaskQueue::Push(Task task) {
  std::unique_lock<std::mutex> lock(lock_);
  if (tasks_.size() >= capacity_) return false;
  notFull_.wait(lock, [this] { return closed_ || tasks_.size() < capacity_; });
  if (closed_) return false;
  tasks_.push_back(std::move(task));
  notEmpty_.notify_one();
  return true;
}

bool CThreadWorker::TaskQueue::Pop(Task& task) {
  std::unique_lock<std::mutex> lock(lock_);
  notEmpty_.wait(lock, [this] { return closed_ || !tasks_.empty(); });
  if (closed_) return false;
  task = std::move(tasks_.front());
  tasks_.pop_front();
  notFull_.notify_one();
  return true;
}

void CThreadWorker::TaskQueue::Close() {
  std::lock_guard<std::mutex> lock(lock_);
  closed_ = true;
  notEmpty_.notify_all();
  notFull_.notify_all();
}

std::size_t CThreadWorker::TaskQueue::Size() {
  std::lock_guard<std::mutex> lock(lock_);
  return tasks_.size();
}

CThreadWorker::CThreadWorker(std::size_t capacity) : queue_(capacity) {}

CThreadWorker::~CThreadWorker() { CThreadWorker::Stop(); }

void CThreadWorker::Start() {
  if (!stop_.load()) return;
  stop_.store(false);
  active_.store(true);
  thread_ = std::make_shared<std::thread>([this] { Run(); });
}

void CThreadWorker::Stop() {
  if (stop_.load()) return;
  {
    std::lock_guard<std::mutex> lock(pauseLock_);
    stop_.store(true);
  }
  queue_.Close();
  pauseCondition_.notify_all();
  if (thread_ && thread_->joinable()) thread_->join();
}

void CThreadWorker::Resume() {
  if (active_.load()) return;
  {
    std::lock_guard<std::mutex> lock(pauseLock_);
    active_.store(true);
  }
  pauseCondition_.notify_all();
}

void CThreadWorker::Pause() { active_.store(false); }

bool CThreadWorker::PostTask(Task task) { return queue_.Push(std::move(task)); }

bool CThreadWorker::IsQueueEmpty() { return queue_.Size() == 0; }

std::size_t CThreadWorker::QueuedCount() { return queue_.Size(); }

void CThreadWorker::WaitWhilePaused() {
  std::unique_lock<std::mutex> lock(pauseLock_);
  pauseCondition_.wait(lock, [this] { return active_.load() || stop_.load(); });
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
    WaitWhilePaused();
  }
}
