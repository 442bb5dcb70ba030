#pragma once
// One accepted scoring task: its request, its worker (none while it waits) and the two flags
// through which the engine's end and the client's cancel or termination reach the worker.
#include <atomic>
#include <chrono>
#include <memory>

#include "evalhost/eval_host_task.h"
#include "platform/base/mutex.h"
#include "platform/base/thread_annotations.h"

// A task's worker, a job of the host window's executor, and whether it has ended its work.
struct WorkerThread {
  std::atomic<bool> done{false};
};

struct MarkThreadInfo {
  explicit MarkThreadInfo(const EvalHostTask& task) : Task(std::make_unique<EvalHostTask>(task)) {}

  std::shared_ptr<WorkerThread> Thread;
  std::unique_ptr<EvalHostTask> Task;
  // Set by a cancel or termination; the worker checks it between its steps.
  std::atomic<int> ThreadTerminated{0};

  // The end of the engine's computation, reported by its status callback or by a cancel or
  // termination; cleared when the worker starts. The worker waits for it without polling.
  void SetFinished() {
    {
      const vek::MutexLock hold(finishedMutex_);
      finished_ = true;
    }
    finishedChanged_.notify_all();
  }
  void ClearFinished() {
    const vek::MutexLock hold(finishedMutex_);
    finished_ = false;
  }
  // True once it is set; false when `until` passed first.
  bool WaitFinished(std::chrono::steady_clock::time_point until) {
    vek::MutexLock hold(finishedMutex_);
    while (!finished_)
      if (finishedChanged_.wait_until(hold, until) == std::cv_status::timeout) return finished_;
    return true;
  }

 private:
  vek::Mutex finishedMutex_;
  vek::CondVar finishedChanged_;
  bool finished_ GUARDED_BY(finishedMutex_) = false;
};
