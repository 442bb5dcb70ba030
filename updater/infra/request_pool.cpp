#include "updater/infra/request_pool.h"

#include <memory>
#include <mutex>
#include <stdexcept>

#include "client/core/simple_thread_pool.h"

namespace vekupdate {

namespace {
std::mutex poolLock;
std::shared_ptr<SimpleThreadPool> pool;
}  // namespace

void StartRequestPool(std::size_t threads) {
  std::lock_guard<std::mutex> guard(poolLock);
  if (!pool) pool = std::make_shared<SimpleThreadPool>(threads);
}

void StopRequestPool() {
  std::shared_ptr<SimpleThreadPool> stopping;
  {
    std::lock_guard<std::mutex> guard(poolLock);
    stopping = std::move(pool);
  }
  if (stopping) stopping->Stop();
}

void EnqueueRequest(std::function<void()> task) {
  std::shared_ptr<SimpleThreadPool> current;
  {
    std::lock_guard<std::mutex> guard(poolLock);
    current = pool;
  }
  if (!current) throw std::runtime_error("enqueue on stopped ThreadPool");
  current->Enqueue(std::move(task));
}

}  // namespace vekupdate
