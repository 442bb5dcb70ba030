#include "client/core/column_marks.h"

void CColumnMarks::Set(const CString& column, int mark) {
  vek::MutexLock lock(lock_);
  marks_[column] = mark;
}

int CColumnMarks::Get(const CString& column) const {
  vek::MutexLock lock(lock_);
  auto it = marks_.find(column);
  return it != marks_.end() ? it->second : 0;
}

std::size_t CColumnMarks::Count() const {
  vek::MutexLock lock(lock_);
  return marks_.size();
}

void CColumnMarks::Clear() {
  vek::MutexLock lock(lock_);
  marks_.clear();
}
