#include "client/db/homework_memory.h"

#include <atomic>
#include <mutex>

namespace {
std::mutex g_listMutex;
std::vector<tag_HomeworkItem> g_list;
std::atomic<std::int64_t> g_anchor{0};
std::mutex g_requestMutex;
CHomeworkMemory::ServerTimeRequest g_request;
}  // namespace

void CHomeworkMemory::ReplaceList(std::vector<tag_HomeworkItem> items) {
  std::lock_guard<std::mutex> lock(g_listMutex);
  g_list = std::move(items);
}

std::vector<tag_HomeworkItem> CHomeworkMemory::GetList() {
  std::lock_guard<std::mutex> lock(g_listMutex);
  return g_list;
}

std::int64_t CHomeworkMemory::ServiceTimeAnchor() { return g_anchor.load(); }
void CHomeworkMemory::SetServiceTimeAnchor(std::int64_t value) { g_anchor.store(value); }

void CHomeworkMemory::SetServerTimeRequest(ServerTimeRequest request) {
  std::lock_guard<std::mutex> lock(g_requestMutex);
  g_request = std::move(request);
}

CHomeworkMemory::ServerTimeRequest CHomeworkMemory::GetServerTimeRequest() {
  std::lock_guard<std::mutex> lock(g_requestMutex);
  return g_request;
}
