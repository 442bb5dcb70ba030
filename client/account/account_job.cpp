/*
 * Chooses who runs a job: a launcher receives it bare, while the executor's worker also releases
 * the thread's crypto state afterwards.
 */
#include "client/account/account_job.h"

#include <utility>

#include "platform/crypt/protect.h"
#include "platform/win/job_executor.h"

namespace account_job {

void Start(const Launcher& launcher, std::function<void()> job) {
  if (launcher) {
    launcher(std::move(job));
    return;
  }
  win::JobExecutor::Program().Run([job = std::move(job)] {
    job();
    secret::ReleaseThreadState();
  });
}

}  // namespace account_job
