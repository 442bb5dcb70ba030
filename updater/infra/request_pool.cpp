#include "updater/infra/request_pool.h"

#include <memory>
#include <stdexcept>

#include "client/core/simple_thread_pool.h"
#include "platform/base/mutex.h"

namespace vekupdate {

namespace {
vek::Mutex poolLock;
std::shared_ptr<SimpleThreadPool> pool GUARDED_BY(poolLock);
}  // namespace

void StartRequestPool(std::size_t threads) {
  vek::MutexLock guard(poolLock);
  if (!pool) pool = std::make_shared<SimpleThreadPool>(threads);
}

void StopRequestPool() {
  std::shared_ptr<SimpleThreadPool> stopping;
  {
    vek::MutexLock guard(poolLock);
    stopping = std::move(pool);
  }
  if (stopping) stopping->Stop();
}

void EnqueueRequest(std::function<void()> task) {
  std::shared_ptr<SimpleThreadPool> current;
  {
    vek::MutexLock guard(poolLock);
    current = pool;
  }
  if (!current) throw std::runtime_error("enqueue on stopped ThreadPool");
  current->Enqueue(std::move(task));
}

}  // namespace vekupdate
