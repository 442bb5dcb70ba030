#pragma once
// win::JobExecutor: the executor of an owner's long jobs (a download behind a loading window, a
// report, a probe of the network, a scoring task, a watcher's loop), on the suite's one worker
// pool (platform/win/worker_pool.h) grown to a worker per running job: a job starts at once and
// a job that waits minutes never holds up another. The owner (a window, a handler, the program)
// holds the executor; at its end the executor is stopped and its workers joined.
//
// Stop asks the running jobs to end (JobStopRequested, read on their own thread), takes no more
// jobs and waits up to its bound. The end of an owner never waits longer than its end wait: a job
// still running then is abandoned safely, its workers handed to the program's end, which joins
// them (EndProgramJobs) or, when they outlast its bound too, ends the process at once without the
// exit handlers that would free what they use. So a job reaches its owner only through what
// outlives the owner (a post guarded by the owner's window or liveness token, a shared state
// the job co-owns), never through a pointer it uses after its owner's end.
//
// Program() is the program's own executor, for jobs owned by nothing shorter-lived; it is never
// destroyed (its jobs may still run while the process ends), and EndProgramJobs stops it.
//
// Every member may be called from any thread; Stop and the destructor do not wait on a worker of
// their own executor (a job that ends its owner): the workers are then joined at the program's end.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

#include "platform/base/export.h"
#include "platform/win/worker_pool.h"

namespace win {

class VEK_EXPORT JobExecutor {
 public:
  using Job = std::function<void()>;
  // Jobs running at once; one beyond waits for a worker to be free.
  static constexpr std::size_t kMostThreads = 256;
  // A worker with no job for this long leaves.
  static constexpr long kIdleMs = 30000;

  // endWaitMs: how long the owner's end (the destructor) waits for the running jobs.
  explicit JobExecutor(long endWaitMs = 0, std::size_t maxThreads = kMostThreads);
  // Stop(endWaitMs); jobs still running are handed to the program's end.
  ~JobExecutor();
  JobExecutor(const JobExecutor&) = delete;
  JobExecutor& operator=(const JobExecutor&) = delete;

  // Starts the job on a worker; false once the executor is stopping, or when no thread could be
  // started for it: then nothing of it runs and its captures are freed.
  bool Run(Job job);
  // Asks the running jobs to end, drops the jobs not yet started and takes no more; waits up to
  // waitMs (WorkerPool::kForever: as long as it takes) for the running ones and joins their
  // workers. True when every job has ended (also for a second call once they have).
  bool Stop(long waitMs);
  // Waits up to waitMs until no job runs or waits; the executor goes on taking jobs. False when
  // the time ran out or on a worker of this executor.
  bool WaitIdle(long waitMs);
  // No job running or waiting.
  bool Idle();
  // The jobs running now.
  std::size_t Active();
  // True on a worker of this executor.
  bool OnWorker();

  static JobExecutor& Program();

 private:
  std::unique_ptr<WorkerPool> pool_;
  // Raised by Stop; the jobs read it through JobStopRequested, a job's own copy kept by its run.
  std::shared_ptr<std::atomic<bool>> stop_;
  const long endWaitMs_;
};

// True on a job of an executor that has been asked to stop (its owner ends, or the program does):
// a job's loop or long wait reads it and ends. False on every other thread.
VEK_EXPORT bool JobStopRequested();

// The program's end: stops the program's executor and waits, up to waitMs in all, for its jobs
// and those that ended owners left behind, joining their workers. True when every one has ended;
// false when some still run: the program then ends at once, running no exit handler that would
// free what they still use.
VEK_EXPORT bool EndProgramJobs(long waitMs);

// The jobs still running on the program's executor and on those left behind by ended owners
// (for tests and the end's log line).
VEK_EXPORT std::size_t ProgramJobsRunning();

}  // namespace win
