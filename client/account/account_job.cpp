#include "client/account/account_job.h"

#include <utility>

#include "platform/crypt/protect.h"
#include "platform/base/mutex.h"
#include "platform/win/job_executor.h"

namespace account_job {
namespace {
vek::Mutex g_lock;
Launcher g_launcher GUARDED_BY(g_lock);
}  // namespace

void Start(std::function<void()> job) {
  Launcher launcher;
  {
    vek::MutexLock lock(g_lock);
    launcher = g_launcher;
  }
  if (launcher) {
    launcher(std::move(job));
    return;
  }
  win::JobExecutor::Program().Run([job = std::move(job)] {
    job();
    secret::ReleaseThreadState();
  });
}

void SetLauncherForTest(Launcher launcher) {
  vek::MutexLock lock(g_lock);
  g_launcher = std::move(launcher);
}

}  // namespace account_job
