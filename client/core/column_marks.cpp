#include "client/core/column_marks.h"

#include <mutex>

namespace {
std::mutex g_lock;
std::map<CString, int>& Marks() {
  static auto* marks = new std::map<CString, int>;
  return *marks;
}
}  // namespace

void CColumnMarks::Set(const CString& column, int mark) {
  std::lock_guard<std::mutex> lock(g_lock);
  Marks()[column] = mark;
}

int CColumnMarks::Get(const CString& column) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = Marks().find(column);
  return it != Marks().end() ? it->second : 0;
}

std::size_t CColumnMarks::Count() {
  std::lock_guard<std::mutex> lock(g_lock);
  return Marks().size();
}

void CColumnMarks::Clear() {
  std::lock_guard<std::mutex> lock(g_lock);
  Marks().clear();
}
