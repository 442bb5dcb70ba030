#include "client/mainframe/listen_class_rates.h"

#include <mutex>

namespace {
std::mutex g_lock;
ListenClassRates::Source g_source;
}  // namespace

std::vector<double> ListenClassRates::GetCompleteRate() {
  Source source;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    source = g_source;
  }
  return source ? source() : std::vector<double>();
}

void ListenClassRates::SetCompleteRateSource(Source source) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_source = std::move(source);
}
