#pragma once
// The compute scheduler shared by every evaluation instance of the process. An instance is
// registered when the controller creates it and queued when its input begins; a worker thread
// takes it from the waiting list, holds its compute lock and runs its compute step once per
// appended chunk (one post of its input event each) until the finish event was posted, then
// renews its input and finish events, posts its done event and lets it go; an instance started
// again between its done event and that moment is kept by the same worker for its next pass.
// Workers are started on demand, one more whenever the waiting instances outnumber the idle
// workers, up to 200; they live until fini.
//
// A worker holds the instance it took from the moment it takes it off the waiting list (under the
// pool lock) until it has let it go after the pass; unregistering an instance returns only once
// no worker holds it, so the caller may free it then. An instance taken while it was being
// unregistered gets no compute step: the worker only renews its events and lets it go.
//
// Locks, always in this order: the scheduler lock, then the pool lock; a worker's own lock
// alone. A worker holds neither the scheduler lock nor the instance lock while computing, and no
// scheduler lock is held while an instance's fini runs or while unregistering waits for a worker.
// The scheduler lock guards what the callers change (the registered instances, the worker
// threads' handles, their level, the count of posts); the pool lock what the workers change too
// (the waiting list, the running set, the workers' records, the holds). Two locks, because fini
// joins the workers under the scheduler lock while they still take the pool lock to let their
// instances go.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/framework/sem_event.h"
#include "platform/base/mutex.h"
#include "platform/win/types.h"

namespace pexa {

// What the scheduler needs of an instance.
class sched_client {
 public:
  virtual sp::sem_event& input_event() = 0;
  virtual sp::sem_event& finish_event() = 0;
  virtual sp::sem_event& done_event() = 0;
  // Enters (take) or leaves the instance's compute lock; 0.
  virtual std::int32_t compute_lock(bool take) = 0;
  // One compute step over the input appended so far; final when the input is finished.
  virtual std::int32_t compute_proc(bool final) = 0;
  // Ends the instance's work (run when it is unregistered).
  virtual std::int32_t fini() = 0;

 protected:
  ~sched_client() = default;
};

class inst_scheduler;

// One worker thread's record.
struct thr_unit {
  inst_scheduler* pool = nullptr;
  std::int32_t busy GUARDED_BY(lock) = 0;
  vek::Mutex lock;

  bool is_busy() {
    vek::MutexLock g(lock);
    return busy != 0;
  }
  void set_busy(bool b) {
    vek::MutexLock g(lock);
    busy = b ? 1 : 0;
  }
  // The worker's thread function.
  static DWORD svc(void* unit);
};

class inst_scheduler {
 public:
  static constexpr int kMaxWorkers = 200;

  // The process's scheduler, made on first use.
  static inst_scheduler& instance();

  inst_scheduler() = default;
  ~inst_scheduler();
  inst_scheduler(const inst_scheduler&) = delete;
  inst_scheduler& operator=(const inst_scheduler&) = delete;

  // 1 for a capacity outside 1..200 (nothing else happens); else the work semaphore is made,
  // one worker started and 0 returned.
  std::int32_t init(int capacity);
  // Wakes every registered instance's worker, stops and joins every worker thread; 0.
  std::int32_t fini();
  void register_instance(sched_client* inst);
  // As remove, then the instance's fini (run without the scheduler lock, since it waits for a
  // running pass whose client callback may use the scheduler), then waits until no worker holds
  // the instance (except the calling thread itself, when it is that worker), then it is
  // forgotten: after the return no worker touches it.
  void unregister_instance(sched_client* inst);
  // Queues the instance unless it is waiting or being computed; one whose pass is over but whose
  // worker has not let it go yet is run again by that worker; 0.
  std::int32_t enqueue(sched_client* inst);
  // For a registered instance: posts its finish event, then its input event, and takes it out
  // of the running set or the waiting list.
  void remove(sched_client* inst);
  // "normal", "highest", "above", "below", "lowest" (exact); any other text gives normal.
  // Applied to every worker thread as far as the system allows; 0.
  std::int32_t set_thread_level(const std::string& level);
  // The priority a level text maps to.
  static int priority_of_level(const std::string& level);

  // Observation, for the controller's logs and the tests.
  int worker_count();
  int waiting_count();
  bool is_waiting(sched_client* inst);
  bool is_running(sched_client* inst);
  bool is_registered(sched_client* inst);
  int thread_level() EXCLUDES(sched_lock_);
  // Number of posts of the work semaphore since init.
  std::int64_t work_posts() EXCLUDES(sched_lock_);

 private:
  friend struct thr_unit;
  void add_worker_locked() REQUIRES(sched_lock_, pool_lock_);
  // A worker's next instance: blocks on the work semaphore; null when the worker must end.
  sched_client* take_next(thr_unit* unit);
  // The worker's pass of the instance is over (its events renewed, its done event not posted
  // yet): a start from now on is kept for this worker.
  void pass_over(sched_client* inst);
  // True when the instance was started again since its pass was over and is still to run: the
  // worker keeps it and runs the next pass. Else the worker lets it go: out of the running set,
  // its hold released.
  bool finished(sched_client* inst);
  // True when the instance is being unregistered (its pass must not compute any more).
  bool leaving(sched_client* inst);
  void take_out_locked(sched_client* inst) REQUIRES(pool_lock_);

  vek::Mutex sched_lock_;
  vek::Mutex pool_lock_;
  std::set<sched_client*> registered_ GUARDED_BY(sched_lock_);
  std::deque<sched_client*> waiting_ GUARDED_BY(pool_lock_);
  std::set<sched_client*> running_ GUARDED_BY(pool_lock_);
  // Of the running instances: those whose pass is over, and those of them started again since.
  std::set<sched_client*> ending_ GUARDED_BY(pool_lock_);
  std::set<sched_client*> again_ GUARDED_BY(pool_lock_);
  // Pool lock: the instances the workers hold (one entry per holding worker, with its thread),
  // the instances being unregistered, and the signal of a released hold.
  std::multimap<sched_client*, std::thread::id> held_ GUARDED_BY(pool_lock_);
  std::set<sched_client*> leaving_ GUARDED_BY(pool_lock_);
  vek::CondVar released_;
  sp::sem_event work_;
  std::atomic<bool> stop_{false};
  std::vector<std::unique_ptr<thr_unit>> units_ GUARDED_BY(pool_lock_);
  std::vector<HANDLE> threads_ GUARDED_BY(sched_lock_);
  int level_ GUARDED_BY(sched_lock_) = 0;
  std::int64_t posts_ GUARDED_BY(sched_lock_) = 0;
};

}  // namespace pexa
