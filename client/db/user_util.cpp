#include "client/db/user_util.h"

#include <mutex>

namespace {
std::mutex g_lock;
ResourceRow g_active;
}  // namespace

ResourceRow CUserUtil::GetCurrentUserInfo() {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_active;
}

void CUserUtil::SetCurrentUserInfo(const ResourceRow& row) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_active = row;
}

void CUserUtil::ClearCurrentUserInfo() {
  std::lock_guard<std::mutex> lock(g_lock);
  g_active = ResourceRow();
}
