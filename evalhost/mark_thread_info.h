#pragma once
// One accepted scoring task: its request, its worker (none while it waits) and the two flags
// through which the engine's end and the client's cancel or termination reach the worker.
#include <atomic>
#include <memory>

#include "evalhost/eval_host_task.h"

// A task's worker, a job of the host window's executor, and whether it has ended its work.
struct WorkerThread {
  std::atomic<bool> done{false};
};

struct MarkThreadInfo {
  explicit MarkThreadInfo(const EvalHostTask& task) : Task(std::make_unique<EvalHostTask>(task)) {}

  std::shared_ptr<WorkerThread> Thread;
  std::unique_ptr<EvalHostTask> Task;
  // Set when the engine reports the end of the computation, or by a cancel or termination;
  // cleared when the worker starts.
  std::atomic<int> ThreadFinished{0};
  // Set by a cancel or termination; the worker checks it between its steps.
  std::atomic<int> ThreadTerminated{0};
};
