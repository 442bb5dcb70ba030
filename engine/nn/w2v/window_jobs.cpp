#include "engine/nn/w2v/window_jobs.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>

#include "engine/nn/w2v/pass_clock.h"
#include "engine/nn/w2v/w2v_net.h"
#include "engine/nn/w2v/w2v_pass.h"

namespace w2v {

namespace {

int allowed_processors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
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
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stopped{false};
  std::mutex guard;
  std::exception_ptr first;
  double spent = 0;
  auto work = [&]() {
    const auto begun = pass_clock::now();
    try {
      net::pass_lease lease(n, how);
      window_pass& pass = lease.pass();
      if (budget_seconds > 0)
        pass.set_deadline(begun + std::chrono::duration_cast<pass_clock::duration>(std::chrono::duration<double>(budget_seconds)));
      for (std::size_t j = next++; j < jobs.size() && !stopped.load(); j = next++) jobs[j](pass);
      lease.done();
    } catch (...) {
      stopped = true;
      const std::lock_guard<std::mutex> hold(guard);
      if (!first) first = std::current_exception();
    }
    const double mine = pass_seconds_since(begun);
    const std::lock_guard<std::mutex> hold(guard);
    spent = std::max(spent, mine);
  };
  const int helpers = std::clamp(at_once, 1, static_cast<int>(std::max<std::size_t>(jobs.size(), 1))) - 1;
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(helpers));
  try {
    for (int i = 0; i < helpers; ++i) threads.emplace_back(work);
  } catch (...) {
    // A helper that cannot start: the jobs run on the threads there are.
  }
  work();
  for (std::thread& t : threads) t.join();
  if (spent_seconds) *spent_seconds = spent;
  if (first) std::rethrow_exception(first);
}

}  // namespace w2v
