#include "client/core/job_services.h"
#include "platform/base/mutex.h"


namespace {
vek::Mutex g_lock;
// Never destroyed: pool jobs still running while the process ends read it.
JobServices& Services() REQUIRES(g_lock) {
  static JobServices* services = new JobServices;
  return *services;
}
}  // namespace

JobServices CJobServices::Current() {
  vek::MutexLock lock(g_lock);
  return Services();
}

void CJobServices::Install(const JobServices& services) {
  vek::MutexLock lock(g_lock);
  Services() = services;
}
