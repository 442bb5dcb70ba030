// The socket library's pool of task threads, on the suite's one worker pool.
#include "platform/hpsocket/hpsocket.h"
#include "platform/win/worker_pool.h"

namespace {

// Adapts the pool interface to win::WorkerPool: Submit wraps the function and its argument in a
// closure, and the other calls forward with BOOL and INFINITE translated.
class ThreadPool final : public IHPThreadPool {
 public:
  BOOL Start(DWORD threadCount, DWORD maxQueueSize, EnRejectedPolicy, DWORD) override {
    if (threadCount == 0) return FALSE;
    // A running pool keeps its thread count and queue limit; the new arguments are ignored.
    if (pool_.Running()) return TRUE;
    return pool_.Start(threadCount, maxQueueSize) ? TRUE : FALSE;
  }

  BOOL Submit(Fn_TaskProc fn, void* arg, DWORD maxWait) override {
    if (!fn) return FALSE;
    // INFINITE is a marker, not a duration, so it becomes kForever; 500 passes through as 500.
    const long wait = maxWait == INFINITE ? win::WorkerPool::kForever : static_cast<long>(maxWait);
    return pool_.Post([fn, arg] { fn(arg); }, nullptr, wait) ? TRUE : FALSE;
  }

  BOOL Stop(DWORD maxWait) override {
    const long wait = maxWait == INFINITE ? win::WorkerPool::kForever : static_cast<long>(maxWait);
    return pool_.Stop(true, wait) ? TRUE : FALSE;
  }

  BOOL HasStarted() override { return pool_.Running() ? TRUE : FALSE; }

 private:
  win::WorkerPool pool_;
};

}  // namespace

IHPThreadPool* HP_Create_ThreadPool() { return new ThreadPool(); }

void HP_Destroy_ThreadPool(IHPThreadPool* pool) { delete pool; }
