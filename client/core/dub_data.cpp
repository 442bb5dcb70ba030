#include "client/core/dub_data.h"

#include <cmath>
#include <cstdlib>
#include <mutex>

namespace {
std::mutex g_lock;
DubData::ResultHandler g_handler;
}  // namespace

void DubData::SetDubResult(const CString& dubId, int completeRate, double avgPoint, double /*score*/) {
  ResultHandler handler;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    handler = g_handler;
  }
  if (handler) handler(std::atoi(dubId.GetString()), completeRate, static_cast<int>(std::lround(avgPoint)));
}

void DubData::SetResultHandler(ResultHandler handler) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_handler = std::move(handler);
}

DubData& DubData::GetInstance() {
  static DubData* data = new DubData;  // lives to the end of the process
  return *data;
}

std::shared_ptr<const DubGroup> DubData::GetDubGroup(int module, bool create) {
  std::lock_guard<std::mutex> lock(m_lock);
  auto found = m_groups.find(module);
  if (found != m_groups.end()) return found->second;
  if (!create) return nullptr;
  auto group = std::make_shared<const DubGroup>();
  m_groups[module] = group;
  return group;
}

void DubData::SetDubGroup(int module, std::shared_ptr<const DubGroup> group) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_groups[module] = std::move(group);
}

void DubData::ClearGroups() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_groups.clear();
}
