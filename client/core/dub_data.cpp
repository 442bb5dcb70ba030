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
