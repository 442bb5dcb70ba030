#include "engine/control/sched/inst_scheduler.h"

#include <algorithm>

#include "engine/framework/log.h"
#include "platform/win/sync.h"

namespace pexa {

inst_scheduler& inst_scheduler::instance() {
  static inst_scheduler s;
  return s;
}

inst_scheduler::~inst_scheduler() {
  bool started = false;
  {
    vek::MutexLock g(sched_lock_);
    started = !threads_.empty();
  }
  if (started) fini();
}

std::int32_t inst_scheduler::init(int capacity) {
  vek::MutexLock g(sched_lock_);
  if (capacity < 1 || capacity > kMaxWorkers) return 1;
  if (!work_.valid) work_.reset();
  vek::MutexLock p(pool_lock_);
  stop_.store(false);
  posts_ = 0;
  if (threads_.empty()) {
    units_.clear();
    add_worker_locked();
  }
  return 0;
}

void inst_scheduler::add_worker_locked() {
  if (static_cast<int>(units_.size()) >= kMaxWorkers) return;
  auto unit = std::make_unique<thr_unit>();
  unit->pool = this;
  HANDLE h = CreateThread(nullptr, 0, &thr_unit::svc, unit.get(), 0, nullptr);
  if (!h) {
    log_error("inst_scheduler: cannot start a worker thread");
    return;
  }
  if (level_ != 0) SetThreadPriority(h, level_);
  units_.push_back(std::move(unit));
  threads_.push_back(h);
}

std::int32_t inst_scheduler::fini() {
  vek::MutexLock g(sched_lock_);
  {
    vek::MutexLock p(pool_lock_);
    for (sched_client* inst : registered_) {
      inst->finish_event().post();
      inst->input_event().post();
      take_out_locked(inst);
    }
    registered_.clear();
    stop_.store(true);
  }
  for (std::size_t i = 0; i < threads_.size(); ++i) work_.post();
  for (HANDLE h : threads_) {
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
  }
  threads_.clear();
  work_.close();
  vek::MutexLock p(pool_lock_);
  units_.clear();
  waiting_.clear();
  running_.clear();
  ending_.clear();
  again_.clear();
  held_.clear();
  return 0;
}

void inst_scheduler::register_instance(sched_client* inst) {
  if (!inst) return;
  vek::MutexLock g(sched_lock_);
  registered_.insert(inst);
}

void inst_scheduler::take_out_locked(sched_client* inst) {
  again_.erase(inst);
  if (running_.erase(inst)) return;
  waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), inst), waiting_.end());
}

void inst_scheduler::remove(sched_client* inst) {
  vek::MutexLock g(sched_lock_);
  if (!registered_.count(inst)) return;
  inst->finish_event().post();
  inst->input_event().post();
  vek::MutexLock p(pool_lock_);
  take_out_locked(inst);
}

void inst_scheduler::unregister_instance(sched_client* inst) {
  {
    vek::MutexLock g(sched_lock_);
    if (!registered_.count(inst)) return;
    inst->finish_event().post();
    inst->input_event().post();
    vek::MutexLock p(pool_lock_);
    take_out_locked(inst);
    leaving_.insert(inst);
  }
  // The instance's fini waits for a pass still running on a worker, and the end of that pass may
  // call the client back, which may queue or end another instance: so no scheduler lock here.
  inst->fini();
  {
    // A worker may still hold the instance: one that took it just before it was taken out and has
    // not reached its compute lock yet, or one finishing its pass. The caller frees the instance
    // after this returns, so wait for them (never for this thread's own hold).
    vek::MutexLock p(pool_lock_);
    const std::thread::id self = std::this_thread::get_id();
    released_.wait(p, [&]() REQUIRES(pool_lock_) {
      auto range = held_.equal_range(inst);
      for (auto it = range.first; it != range.second; ++it) {
        if (it->second != self) return false;
      }
      return true;
    });
    leaving_.erase(inst);
  }
  vek::MutexLock g(sched_lock_);
  registered_.erase(inst);
}

std::int32_t inst_scheduler::enqueue(sched_client* inst) {
  if (!inst) return 0;
  vek::MutexLock g(sched_lock_);
  bool appended = false;
  {
    vek::MutexLock p(pool_lock_);
    if (running_.count(inst)) {
      // Its pass is over but its worker has not let it go yet: that worker runs it again.
      if (ending_.count(inst)) again_.insert(inst);
      return 0;
    }
    if (std::find(waiting_.begin(), waiting_.end(), inst) != waiting_.end()) return 0;
    waiting_.push_back(inst);
    appended = true;
    // An idle worker takes one waiting instance; one still waiting for its post counts as busy
    // already, so back-to-back starts each find a worker.
    std::size_t idle = 0;
    for (auto& u : units_) {
      if (!u->is_busy()) ++idle;
    }
    if (idle < waiting_.size()) add_worker_locked();
  }
  if (appended) {
    ++posts_;
    work_.post();
  }
  return 0;
}

int inst_scheduler::priority_of_level(const std::string& level) {
  if (level == "normal") return THREAD_PRIORITY_NORMAL;
  if (level == "highest") return THREAD_PRIORITY_HIGHEST;
  if (level == "above") return THREAD_PRIORITY_ABOVE_NORMAL;
  if (level == "below") return THREAD_PRIORITY_BELOW_NORMAL;
  if (level == "lowest") return THREAD_PRIORITY_LOWEST;
  return THREAD_PRIORITY_NORMAL;
}

std::int32_t inst_scheduler::set_thread_level(const std::string& level) {
  vek::MutexLock g(sched_lock_);
  level_ = priority_of_level(level);
  // Best effort: raising a priority may need privileges this process lacks.
  for (HANDLE h : threads_) SetThreadPriority(h, level_);
  return 0;
}

sched_client* inst_scheduler::take_next(thr_unit* unit) {
  for (;;) {
    if (stop_.load()) return nullptr;
    if (!work_.wait()) return nullptr;
    if (stop_.load()) return nullptr;
    vek::MutexLock p(pool_lock_);
    if (waiting_.empty()) continue;
    sched_client* inst = waiting_.front();
    waiting_.pop_front();
    running_.insert(inst);
    // Held before the pool lock is let go: unregistering now waits for this worker.
    held_.emplace(inst, std::this_thread::get_id());
    unit->set_busy(true);
    return inst;
  }
}

void inst_scheduler::pass_over(sched_client* inst) {
  vek::MutexLock p(pool_lock_);
  if (running_.count(inst)) ending_.insert(inst);
}

bool inst_scheduler::finished(sched_client* inst) {
  {
    vek::MutexLock p(pool_lock_);
    ending_.erase(inst);
    const bool again = again_.erase(inst) != 0;
    if (again && running_.count(inst) && !leaving_.count(inst) && !stop_.load()) return true;
    running_.erase(inst);
    auto range = held_.equal_range(inst);
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second == std::this_thread::get_id()) {
        held_.erase(it);
        break;
      }
    }
  }
  released_.notify_all();
  return false;
}

bool inst_scheduler::leaving(sched_client* inst) {
  vek::MutexLock p(pool_lock_);
  return leaving_.count(inst) != 0;
}

DWORD thr_unit::svc(void* arg) {
  auto* unit = static_cast<thr_unit*>(arg);
  inst_scheduler* pool = unit->pool;
  for (;;) {
    sched_client* inst = pool->take_next(unit);
    if (!inst) return 0;
    sp::sem_event& input = inst->input_event();
    sp::sem_event& finish = inst->finish_event();
    sp::sem_event& done = inst->done_event();
    do {
      inst->compute_lock(true);
      log_debug("thr_unit::svc compute_lock true");
      // Taken while it was being unregistered (its fini may have run already): no compute step.
      const bool computes = !pool->leaving(inst);
      while (computes && !pool->stop_.load()) {
        if (!input.wait() || pool->stop_.load()) break;
        bool finished = finish.wait_for(0);
        inst->compute_proc(finished);
        if (finished) break;
      }
      input.reset();
      finish.reset();
      // From here a new start of the instance is kept for this worker, which still holds it.
      pool->pass_over(inst);
      done.post();
      inst->compute_lock(false);
      log_debug("thr_unit::svc compute_lock false");
    } while (pool->finished(inst));
    unit->set_busy(false);
  }
}

int inst_scheduler::thread_level() {
  vek::MutexLock g(sched_lock_);
  return level_;
}
std::int64_t inst_scheduler::work_posts() {
  vek::MutexLock g(sched_lock_);
  return posts_;
}

int inst_scheduler::worker_count() {
  vek::MutexLock p(pool_lock_);
  return static_cast<int>(units_.size());
}
int inst_scheduler::waiting_count() {
  vek::MutexLock p(pool_lock_);
  return static_cast<int>(waiting_.size());
}
bool inst_scheduler::is_waiting(sched_client* inst) {
  vek::MutexLock p(pool_lock_);
  return std::find(waiting_.begin(), waiting_.end(), inst) != waiting_.end();
}
bool inst_scheduler::is_running(sched_client* inst) {
  vek::MutexLock p(pool_lock_);
  return running_.count(inst) != 0;
}
bool inst_scheduler::is_registered(sched_client* inst) {
  vek::MutexLock g(sched_lock_);
  return registered_.count(inst) != 0;
}

}  // namespace pexa
