#include "client/db/homework_memory.h"

#include <atomic>

#include "platform/base/mutex.h"

namespace {
vek::Mutex g_listMutex;
std::vector<tag_HomeworkItem> g_list GUARDED_BY(g_listMutex);
std::atomic<std::int64_t> g_anchor{0};
vek::Mutex g_requestMutex;
CHomeworkMemory::ServerTimeRequest g_request GUARDED_BY(g_requestMutex);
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

void CHomeworkMemory::SetServerTimeRequest(ServerTimeRequest request) {
  vek::MutexLock lock(g_requestMutex);
  g_request = std::move(request);
}

CHomeworkMemory::ServerTimeRequest CHomeworkMemory::GetServerTimeRequest() {
  vek::MutexLock lock(g_requestMutex);
  return g_request;
}
