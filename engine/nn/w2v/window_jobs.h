#pragma once
// The windows of one answer's pass run side by side: a window's posteriors depend only on its own
// input and the statistics it is given, so windows computed at once on passes of their own (each
// with the pass's threads) give what one pass running them in turn gives, bit for bit, whatever
// the order in which they end. A long answer given whole then uses the processors a single pass
// leaves idle.
//
// Each job is one window: it sets its pass's group norm and kept rows itself and runs. The caller
// and up to at_once - 1 helper threads take the jobs in order from one counter, each on a lease of
// its own (net::pass_lease: a state of the model's; the caller's is given back once its jobs are
// done, a helper's freed, so the model keeps no more idle states than passes in turn leave); a
// job that throws (memory, the time bound) stops the jobs not yet begun and the first exception
// is thrown again to the caller once every thread has ended.
#include <functional>
#include <vector>

#include "engine/nn/w2v/w2v_model.h"

namespace w2v {

class net;
class window_pass;

// The most windows of one pass run at once (pass_options::windows_at_once is held within it).
constexpr int k_max_windows_at_once = 16;

// The windows that may run at once for `jobs` windows on passes of `threads` threads when `asked`
// are allowed: at most asked (held within 1 .. k_max_windows_at_once) and the jobs, and no more
// than the processors this process may run on give passes of that many threads (at least one).
int windows_at_once(int asked, int threads, std::size_t jobs);

using window_job = std::function<void(window_pass&)>;

// Runs every job (above). budget_seconds > 0 bounds each thread's processor time for its jobs
// (pass_clock.h: its own clock; the job's pass throws pass_timed_out past it); *spent_seconds,
// when given, is the largest of the threads' processor times.
void run_window_jobs(const net& n, const pass_options& how, const std::vector<window_job>& jobs, int at_once,
                     double budget_seconds, double* spent_seconds);

}  // namespace w2v
