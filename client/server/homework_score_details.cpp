/*
 * Keeps one shared list of attempts behind a lock; readers get a copy of the list, but its records
 * are shared.
 */
#include "client/server/homework_score_details.h"

void HomeworkScoreDetails::Clear() {
  vek::MutexLock lock(lock_);
  attempts_.clear();
}

void HomeworkScoreDetails::Set(Attempts attempts) {
  vek::MutexLock lock(lock_);
  attempts_ = std::move(attempts);
}

HomeworkScoreDetails::Attempts HomeworkScoreDetails::Get() const {
  vek::MutexLock lock(lock_);
  return attempts_;
}
