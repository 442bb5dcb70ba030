#pragma once
// The homework windows' background work: a function run once on the client's pool, whose answer
// closes the loading window that blocks the window meanwhile.
#include <functional>

namespace homework_jobs {

// Queues the work on the client's pool; when it has run, the loading window is closed with its
// answer. False (logged, nothing run) when the pool refuses it.
bool PostClosingLoading(const char* what, std::function<int()> work);

}  // namespace homework_jobs
