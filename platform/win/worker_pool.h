#pragma once
// win::WorkerPool: the suite's one worker pool, a fixed set of threads taking jobs from one
// first-in-first-out queue. The client's request pool (client/core/thread_pool.h), its job pool
// with futures (client/core/simple_thread_pool.h), the socket agent's pool (platform/hpsocket,
// under the stream scorer's timed pool), the speech network's pass (engine/nn/w2v) and the
// sequence network's decode and step pools (engine/nn/seqnet) are its users; no other product
// code keeps a set of threads, and only the files the layer check lists with their reasons make
// a thread of their own (CTest layer_order_test).
//
// A job may carry a tag (any pointer; only its value is used) so that its owner can take it
// back out of the queue or wait for its run to end (Remove). The queue may be bounded: a post
// then waits for room as long as it is told. Stop ends the pool: the workers finish the job in
// hand and either the queue (finishQueued) or nothing more, and are joined; a pool may be
// started again after a stop. A job's exception ends that job only. Each worker has an index
// (0 .. threads - 1) a job reads with WorkerIndex, and may run a start step of its own (a binding
// to processors) before it takes its first job.
//
// A growing pool (StartGrowing) starts with no worker and gives every job a worker at once: a
// job queued while every worker is busy starts one more, up to its limit; a worker that has had
// no job for its idle time leaves, and a later call joins its thread. Its workers' indexes count
// up from 0 as they start. It is the suite's executor of long jobs (platform/win/job_executor.h).
// A process forked from one with a growing pool (a test's child) has none of its workers: its
// first post there forgets them and starts its own.
//
// Every member may be called from any thread, a worker's own included: Start and Stop called
// from a worker of this pool neither start nor wait (false), and the threads are joined by a
// later Start, Stop or the destructor on another thread.
//
// State is guarded by one lock (lock_); a job is in the queue or in runningTags_, never in both.
#include <cstddef>
#include <deque>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/export.h"
#include "platform/base/mutex.h"

namespace win {

class VEK_EXPORT WorkerPool {
 public:
  using Job = std::function<void()>;
  // Run on each worker, with its index, before it takes a job.
  using WorkerStart = std::function<void(std::size_t index)>;
  static constexpr long kForever = -1;
  static constexpr std::size_t kNoWorker = static_cast<std::size_t>(-1);

  WorkerPool() = default;
  // Stops (finishing the queue) and joins the workers.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Starts `threads` workers over a queue of at most maxQueue jobs (0: unbounded), each running
  // onStart (when given; an exception of it is its own) before its first job. False when
  // threads is 0, the pool runs already, or the caller is one of its workers.
  bool Start(std::size_t threads, std::size_t maxQueue = 0, WorkerStart onStart = nullptr) EXCLUDES(lock_);
  // Starts a growing pool of at most maxThreads workers over an unbounded queue; a worker idle
  // for idleMs leaves (kForever: none leaves). A job that finds every worker busy and no new one
  // startable waits for one; when the pool has no worker at all and none starts, Post fails.
  // False as Start (maxThreads 0, running already, called from a worker).
  bool StartGrowing(std::size_t maxThreads, long idleMs = kForever) EXCLUDES(lock_);
  // Queues the job; with a bounded queue, waits up to waitMs (kForever: as long as it takes) for
  // room. False when the pool does not run (not started, or stopping) or no room came in time:
  // then nothing of the job stays queued.
  bool Post(Job job, const void* tag = nullptr, long waitMs = kForever) EXCLUDES(lock_) {
    return Queue(std::move(job), tag, waitMs, false);
  }
  // As Post, but a job of a tag that is queued already is not queued again (true).
  bool PostOnce(Job job, const void* tag, long waitMs = kForever) EXCLUDES(lock_) {
    return Queue(std::move(job), tag, waitMs, true);
  }
  // Takes the queued jobs of the tag back out of the queue (true); when none is queued, waits
  // while a job of the tag runs (false). Afterwards the pool no longer touches the tag's jobs.
  bool Remove(const void* tag) EXCLUDES(lock_);
  // Stops taking jobs; the queued ones are run (finishQueued) or dropped. Waits up to waitMs for
  // the workers to end, then joins them. False when the pool did not run, the caller is one of
  // its workers (it does not wait), or the workers were still busy after waitMs.
  bool Stop(bool finishQueued, long waitMs = kForever) EXCLUDES(lock_);
  // Waits up to waitMs (kForever: as long as it takes) until no job is queued or running. False
  // when the time ran out, or on one of its workers (which would wait for itself).
  bool WaitIdle(long waitMs) EXCLUDES(lock_);
  // For a stopped pool whose Stop timed out: waits up to waitMs for its workers to leave and
  // joins them. True when none is left; false while the pool runs or from one of its workers.
  bool JoinStopped(long waitMs) EXCLUDES(lock_);

  // Started and not stopping.
  bool Running() EXCLUDES(lock_);
  // No job queued and none running.
  bool Idle() EXCLUDES(lock_);
  // The jobs running now.
  std::size_t Active() EXCLUDES(lock_);
  // True on a worker thread of this pool.
  bool OnWorker() EXCLUDES(lock_);
  // The index of the calling worker of this pool (0 .. threads - 1), kNoWorker on other threads.
  std::size_t WorkerIndex() const;
  // Called by a job on a growing pool's worker: the worker leaves once the job has ended (a job
  // that changed its thread in a way the next job must not inherit). Nothing on other threads.
  static void LeaveAfterJob();

 private:
  struct Entry {
    Job job;
    const void* tag = nullptr;
  };

  bool Queue(Job job, const void* tag, long waitMs, bool once) EXCLUDES(lock_);
  bool IsQueued(const void* tag) REQUIRES(lock_);
  void Work() EXCLUDES(lock_);
  // A worker thread: its index, its start step, then its jobs.
  void Worker(std::size_t index, const WorkerStart& onStart) EXCLUDES(lock_);
  bool IsWorker() REQUIRES(lock_);
  // Joins the workers of an earlier run (not from one of them, nor while the pool runs).
  void Join() EXCLUDES(lock_);
  // A growing pool: starts one more worker when the queued and running jobs outnumber the
  // workers. False when none could start.
  bool Grow() REQUIRES(lock_);
  // Takes the threads of the workers that have left out of threads_, to be joined unlocked.
  std::vector<std::thread> TakeLeft() REQUIRES(lock_);
  // In a process forked from the one that started the growing pool: forgets the workers, which
  // did not come along.
  void ForgetWorkersAfterFork() REQUIRES(lock_);
  // Waits, with the lock held, up to the deadline for every worker to leave.
  bool WaitWorkersLeft(long waitMs, vek::MutexLock& lock) REQUIRES(lock_);

  vek::Mutex lock_;
  vek::CondVar wake_;   // a job was queued, or the pool stops
  vek::CondVar room_;   // the bounded queue has room, or the pool stops
  vek::CondVar ended_;  // a job ended, or a worker left
  bool running_ GUARDED_BY(lock_) = false;
  std::size_t maxQueue_ GUARDED_BY(lock_) = 0;
  std::size_t workers_ GUARDED_BY(lock_) = 0;  // workers that have not left
  std::deque<Entry> queue_ GUARDED_BY(lock_);
  std::vector<const void*> runningTags_ GUARDED_BY(lock_);  // one entry a running job
  std::vector<std::thread> threads_ GUARDED_BY(lock_);
  std::size_t growTo_ GUARDED_BY(lock_) = 0;  // a growing pool's limit (0: a fixed pool)
  long idleMs_ GUARDED_BY(lock_) = kForever;   // a growing pool's worker leaves after this idle time
  std::size_t nextIndex_ GUARDED_BY(lock_) = 0;
  int pid_ GUARDED_BY(lock_) = 0;  // the process that started the growing pool
  std::vector<std::thread::id> left_ GUARDED_BY(lock_);  // workers that left, their threads not joined
};

}  // namespace win
