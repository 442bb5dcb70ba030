#include "client/core/column_marks.h"
#include "platform/base/mutex.h"


namespace {
vek::Mutex g_lock;
std::map<CString, int>& Marks() REQUIRES(g_lock) {
  static auto* marks = new std::map<CString, int>;
  return *marks;
}
}  // namespace

void CColumnMarks::Set(const CString& column, int mark) {
  vek::MutexLock lock(g_lock);
  Marks()[column] = mark;
}

int CColumnMarks::Get(const CString& column) {
  vek::MutexLock lock(g_lock);
  auto it = Marks().find(column);
  return it != Marks().end() ? it->second : 0;
}

std::size_t CColumnMarks::Count() {
  vek::MutexLock lock(g_lock);
  return Marks().size();
}

void CColumnMarks::Clear() {
  vek::MutexLock lock(g_lock);
  Marks().clear();
}
