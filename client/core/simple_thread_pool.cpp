/*
 * Wraps a win::WorkerPool and turns its refusal of a job into an exception, which Enqueue lets
 * through to its caller.
 */
#include "client/core/simple_thread_pool.h"

SimpleThreadPool::SimpleThreadPool(std::size_t workers) { pool_.Start(workers); }

SimpleThreadPool::~SimpleThreadPool() { Stop(); }

void SimpleThreadPool::Stop() { pool_.Stop(true); }

void SimpleThreadPool::Push(std::function<void()> job) {
  if (!pool_.Post(std::move(job))) throw std::runtime_error("enqueue on stopped ThreadPool");
}

bool SimpleThreadPool::Stopping() { return !pool_.Running(); }
