#include "client/core/job_services.h"

#include <mutex>

namespace {
std::mutex g_lock;
JobServices& Services() {
  static JobServices services;
  return services;
}
}  // namespace

JobServices CJobServices::Current() {
  std::lock_guard<std::mutex> lock(g_lock);
  return Services();
}

void CJobServices::Install(const JobServices& services) {
  std::lock_guard<std::mutex> lock(g_lock);
  Services() = services;
}
