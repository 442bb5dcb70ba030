/*
 * Holds the homework list behind a mutex and the time anchor in a separate atomic; the two are
 * updated independently, so a caller reading both can meet a new list with an earlier anchor.
 */
#include "client/db/homework_memory.h"

#include <atomic>

#include "platform/base/mutex.h"

namespace {
vek::Mutex g_listMutex;
std::vector<tag_HomeworkItem> g_list GUARDED_BY(g_listMutex);
std::atomic<std::int64_t> g_anchor{0};
}  // namespace

void CHomeworkMemory::ReplaceList(std::vector<tag_HomeworkItem> items) {
  vek::MutexLock lock(g_listMutex);
  g_list = std::move(items);
}

std::vector<tag_HomeworkItem> CHomeworkMemory::GetList() {
  vek::MutexLock lock(g_listMutex);
  return g_list;
}

std::int64_t CHomeworkMemory::ServiceTimeAnchor() { return g_anchor.load(); }
void CHomeworkMemory::SetServiceTimeAnchor(std::int64_t value) { g_anchor.store(value); }
