#include "updater/infra/request_pool.h"

namespace vekupdate {

ThreadPool::ThreadPool(std::size_t threads) {
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

ThreadPool::~ThreadPool() { Stop(); }

void ThreadPool::Stop() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
}

void ThreadPool::Work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> guard(lock_);
      wake_.wait(guard, [this] { return stop_ || !tasks_.empty(); });
      if (stop_ && tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop();
    }
    task();
  }
}

namespace {
std::mutex poolLock;
std::shared_ptr<ThreadPool> pool;
}  // namespace

void StartRequestPool(std::size_t threads) {
  std::lock_guard<std::mutex> guard(poolLock);
  if (!pool) pool = std::make_shared<ThreadPool>(threads);
}

void StopRequestPool() {
  std::shared_ptr<ThreadPool> stopping;
  {
    std::lock_guard<std::mutex> guard(poolLock);
    stopping = std::move(pool);
  }
  if (stopping) stopping->Stop();
}

void EnqueueRequest(std::function<void()> task) {
  std::shared_ptr<ThreadPool> current;
  {
    std::lock_guard<std::mutex> guard(poolLock);
    current = pool;
  }
  if (!current) throw std::runtime_error("enqueue on stopped ThreadPool");
  current->Enqueue(std::move(task));
}

}  // namespace vekupdate
