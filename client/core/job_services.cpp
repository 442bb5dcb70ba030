#include "client/core/job_services.h"

#include <mutex>

namespace {
std::mutex g_lock;
// Never destroyed: pool jobs still running while the process ends read it.
JobServices& Services() {
  static JobServices* services = new JobServices;
  return *services;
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
