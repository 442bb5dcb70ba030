/*
 * Hands out lesson completion rates through one process-wide source function, which is copied and
 * replaced under a lock but called outside it.
 */
#include "client/mainframe/listen_class_rates.h"
#include "platform/base/mutex.h"


namespace {
vek::Mutex g_lock;
ListenClassRates::Source g_source GUARDED_BY(g_lock);
}  // namespace

std::vector<double> ListenClassRates::GetCompleteRate() {
  Source source;
  {
    vek::MutexLock lock(g_lock);
    source = g_source;
  }
  return source ? source() : std::vector<double>();
}

void ListenClassRates::SetCompleteRateSource(Source source) {
  vek::MutexLock lock(g_lock);
  g_source = std::move(source);
}
