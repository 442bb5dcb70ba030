/*
 * Keeps two records and a listener under one lock. A write stores its record and copies the
 * listener while locked, then calls the copy unlocked, so the listener can call back into this
 * object; clearing notifies nobody.
 */
#include "client/core/word_homework_progress.h"

WordHomeworkProgressRecord WordHomeworkProgress::Get(int index) const {
  if (index < 0 || index > 1) return {};
  vek::MutexLock lock(lock_);
  return records_[index];
}

void WordHomeworkProgress::Set(int index, const WordHomeworkProgressRecord& record) {
  if (index < 0 || index > 1) return;
  Listener listener;
  {
    vek::MutexLock lock(lock_);
    records_[index] = record;
    listener = listener_;
  }
  if (listener) listener(index, record);
}

void WordHomeworkProgress::SetListener(Listener listener) {
  vek::MutexLock lock(lock_);
  listener_ = std::move(listener);
}

void WordHomeworkProgress::Clear() {
  vek::MutexLock lock(lock_);
  records_[0] = {};
  records_[1] = {};
}
