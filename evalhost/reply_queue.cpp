/*
 * Front copies the oldest reply and leaves it queued, so it stays until PopFront is called, which
 * does nothing on an empty queue.
 */
#include "evalhost/reply_queue.h"

void ReplyQueue::Push(EvalHostTask reply) {
  vek::MutexLock g(lock_);
  replies_.push_back(std::move(reply));
}

std::optional<EvalHostTask> ReplyQueue::Front() const {
  vek::MutexLock g(lock_);
  if (replies_.empty()) return std::nullopt;
  return replies_.front();
}

void ReplyQueue::PopFront() {
  vek::MutexLock g(lock_);
  if (!replies_.empty()) replies_.pop_front();
}

std::size_t ReplyQueue::Size() const {
  vek::MutexLock g(lock_);
  return replies_.size();
}
