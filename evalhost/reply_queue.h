#pragma once
// The result replies waiting for the timer, first in first out, behind one lock of their own
// (never held together with the task list's).
#include <deque>
#include <optional>

#include "evalhost/eval_host_task.h"
#include "platform/base/mutex.h"

class ReplyQueue {
 public:
  void Push(EvalHostTask reply);
  // A copy of the oldest reply, if any.
  std::optional<EvalHostTask> Front() const;
  void PopFront();
  std::size_t Size() const;

 private:
  mutable vek::Mutex lock_;
  std::deque<EvalHostTask> replies_ GUARDED_BY(lock_);
};
