#pragma once
// The homework and classroom background work: a function run once on the client's pool, either
// closing the loading window that blocks the window meanwhile with its answer, or on its own.
#include <functional>

#include "client/core/window_openers_front.h"

namespace homework_jobs {

// Queues the work on the client's pool; when it has run, the loading window is closed with its
// answer through the openers (the job keeps a copy). False (logged, nothing run) when the pool
// refuses it.
bool PostClosingLoading(const char* what, std::function<int()> work, const WindowOpeners& openers);

// Queues the work on the client's pool, nothing waiting for it. False (logged, nothing run) when
// the pool refuses it.
bool PostTask(const char* what, std::function<void()> work);

}  // namespace homework_jobs
