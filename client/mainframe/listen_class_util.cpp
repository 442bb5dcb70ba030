/*
 * Keeps one process-wide callback for the class lessons' completion rates, copied under the mutex
 * so that the callback itself runs unlocked.
 */
#include "client/mainframe/listen_class_util.h"

#include <mutex>

namespace {
std::mutex g_lock;
ListenClassUtil::Source g_source;
}  // namespace

std::vector<double> ListenClassUtil::GetCompleteRate() {
  Source source;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    source = g_source;
  }
  return source ? source() : std::vector<double>();
}

void ListenClassUtil::SetCompleteRateSource(Source source) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_source = std::move(source);
}
