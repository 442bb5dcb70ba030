#pragma once
// The updater's process-wide request pool: a few threads of the suite's one worker pool
// (SimpleThreadPool, client/core/simple_thread_pool.h) taking tasks first in, first out. Stopping
// runs what is still queued, then joins the threads; a task enqueued when no pool runs is refused
// with std::runtime_error("enqueue on stopped ThreadPool").
#include <cstddef>
#include <functional>

namespace vekupdate {

// The process-wide pool: started by the program before its window, stopped after its message
// loop. EnqueueRequest throws "enqueue on stopped ThreadPool" when no pool runs.
void StartRequestPool(std::size_t threads = 4);
void StopRequestPool();
// Enqueues on the process-wide pool.
void EnqueueRequest(std::function<void()> task);

}  // namespace vekupdate
