#include "client/core/word_homework_progress.h"

std::mutex WordHomeworkProgress::lock_;
WordHomeworkProgressRecord WordHomeworkProgress::records_[2];
WordHomeworkProgress::Listener WordHomeworkProgress::listener_;

WordHomeworkProgressRecord WordHomeworkProgress::Get(int index) {
  if (index < 0 || index > 1) return {};
  std::lock_guard<std::mutex> lock(lock_);
  return records_[index];
}

void WordHomeworkProgress::Set(int index, const WordHomeworkProgressRecord& record) {
  if (index < 0 || index > 1) return;
  Listener listener;
  {
    std::lock_guard<std::mutex> lock(lock_);
    records_[index] = record;
    listener = listener_;
  }
  if (listener) listener(index, record);
}

void WordHomeworkProgress::SetListener(Listener listener) {
  std::lock_guard<std::mutex> lock(lock_);
  listener_ = std::move(listener);
}

void WordHomeworkProgress::Clear() {
  std::lock_guard<std::mutex> lock(lock_);
  records_[0] = {};
  records_[1] = {};
}
