#include "engine/nn/w2v/window_jobs.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>

#include "engine/nn/w2v/pass_clock.h"
#include "engine/nn/w2v/w2v_net.h"
#include "engine/nn/w2v/w2v_pass.h"
#include "platform/base/mutex.h"
#include "platform/base/thread_annotations.h"
#include "platform/win/worker_pool.h"

namespace w2v {

namespace {

int allowed_processors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
  return std::max(1, CPU_COUNT(&allowed));
}

}  // namespace

int windows_at_once(int asked, int threads, std::size_t jobs) {
  const int bounded = std::clamp(asked, 1, k_max_windows_at_once);
  const int by_processors = std::max(1, allowed_processors() / pass_threads(threads));
  const int by_jobs = static_cast<int>(std::min<std::size_t>(std::max<std::size_t>(jobs, 1), k_max_windows_at_once));
  return std::min({bounded, by_processors, by_jobs});
}

void run_window_jobs(const net& n, const pass_options& how, const std::vector<window_job>& jobs, int at_once,
                     double budget_seconds, double* spent_seconds) {
  // What the threads share: the next job, whether one failed, the first failure, the largest time.
  struct shared {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopped{false};
    vek::Mutex guard;
    std::exception_ptr first GUARDED_BY(guard);
    double spent GUARDED_BY(guard) = 0;
  } s;
  // The caller's state goes back to the model for the next pass; a helper's is freed at its end,
  // so that between answers the model keeps what one pass at a time keeps.
  auto work = [&](bool keep_state) {
    const auto begun = pass_clock::now();
    try {
      net::pass_lease lease(n, how);
      window_pass& pass = lease.pass();
      if (budget_seconds > 0)
        pass.set_deadline(begun + std::chrono::duration_cast<pass_clock::duration>(std::chrono::duration<double>(budget_seconds)));
      for (std::size_t j = s.next++; j < jobs.size() && !s.stopped.load(); j = s.next++) jobs[j](pass);
      if (keep_state) lease.done();
    } catch (...) {
      s.stopped = true;
      vek::MutexLock hold(s.guard);
      if (!s.first) s.first = std::current_exception();
    }
    const double mine = pass_seconds_since(begun);
    vek::MutexLock hold(s.guard);
    s.spent = std::max(s.spent, mine);
  };
  const int helpers = std::clamp(at_once, 1, static_cast<int>(std::max<std::size_t>(jobs.size(), 1))) - 1;
  {
    // The helpers are workers of a pool of this pass's own, joined before the jobs' state goes; a
    // pool that cannot start leaves the jobs to the caller.
    win::WorkerPool pool;
    if (helpers > 0 && pool.Start(static_cast<std::size_t>(helpers)))
      for (int i = 0; i < helpers; ++i) pool.Post([&work] { work(false); });
    work(true);
    pool.Stop(true);
  }
  std::exception_ptr first;
  {
    vek::MutexLock hold(s.guard);
    if (spent_seconds) *spent_seconds = s.spent;
    first = s.first;
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace w2v
