#include "platform/win/job_executor.h"

#include <chrono>
#include <utility>
#include <vector>

#include "platform/base/mutex.h"

namespace win {

namespace {

// The stop flag of the job running on this thread (none on other threads).
thread_local const std::atomic<bool>* t_stop = nullptr;

// Sets the thread's stop flag for one job's run, and gives the earlier one back at its end.
class StopScope {
 public:
  explicit StopScope(const std::atomic<bool>* stop) : before_(t_stop) { t_stop = stop; }
  ~StopScope() { t_stop = before_; }
  StopScope(const StopScope&) = delete;
  StopScope& operator=(const StopScope&) = delete;

 private:
  const std::atomic<bool>* before_;
};

// The pools of ended owners whose jobs were still running: made once and never destroyed, as the
// program's executor, since their workers may run while the process ends.
struct LeftPools {
  vek::Mutex lock;
  std::vector<std::unique_ptr<WorkerPool>> pools GUARDED_BY(lock);
};

LeftPools& Left() {
  static LeftPools& left = *new LeftPools;
  return left;
}

// Keeps a stopped pool whose jobs still run until its workers have left; frees those of the
// pools kept earlier that have left since.
void HandOver(std::unique_ptr<WorkerPool> pool) {
  std::vector<std::unique_ptr<WorkerPool>> ended;  // freed unlocked: they wait for nothing now
  {
    LeftPools& left = Left();
    vek::MutexLock lock(left.lock);
    for (auto it = left.pools.begin(); it != left.pools.end();) {
      if ((*it)->JoinStopped(0)) {
        ended.push_back(std::move(*it));
        it = left.pools.erase(it);
      } else {
        ++it;
      }
    }
    left.pools.push_back(std::move(pool));
  }
}

long Remaining(std::chrono::steady_clock::time_point deadline, long waitMs) {
  if (waitMs < 0) return WorkerPool::kForever;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<long>(left.count()) : 0;
}

}  // namespace

JobExecutor::JobExecutor(long endWaitMs, std::size_t maxThreads)
    : pool_(std::make_unique<WorkerPool>()), stop_(std::make_shared<std::atomic<bool>>(false)), endWaitMs_(endWaitMs) {
  pool_->StartGrowing(maxThreads == 0 ? 1 : maxThreads, kIdleMs);
}

JobExecutor::~JobExecutor() {
  if (!Stop(endWaitMs_)) HandOver(std::move(pool_));
}

bool JobExecutor::Run(Job job) {
  if (!job || stop_->load()) return false;
  return pool_->Post([stop = stop_, job = std::move(job)] {
    StopScope scope(stop.get());
    job();
  });
}

bool JobExecutor::Stop(long waitMs) {
  stop_->store(true);
  if (pool_->Running()) return pool_->Stop(false, waitMs);
  return pool_->JoinStopped(waitMs);
}

bool JobExecutor::WaitIdle(long waitMs) { return pool_->WaitIdle(waitMs); }

bool JobExecutor::Idle() { return pool_->Idle(); }

std::size_t JobExecutor::Active() { return pool_->Active(); }

bool JobExecutor::OnWorker() { return pool_->OnWorker(); }

JobExecutor& JobExecutor::Program() {
  static JobExecutor& program = *new JobExecutor(0);
  return program;
}

bool JobStopRequested() { return t_stop != nullptr && t_stop->load(); }

bool EndProgramJobs(long waitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs < 0 ? 0 : waitMs);
  bool ended = JobExecutor::Program().Stop(waitMs);
  LeftPools& left = Left();
  vek::MutexLock lock(left.lock);
  for (auto& pool : left.pools) {
    if (!pool->JoinStopped(Remaining(deadline, waitMs))) ended = false;
  }
  return ended;
}

std::size_t ProgramJobsRunning() {
  std::size_t running = JobExecutor::Program().Active();
  LeftPools& left = Left();
  vek::MutexLock lock(left.lock);
  for (auto& pool : left.pools) running += pool->Active();
  return running;
}

}  // namespace win
