#pragma once
// The background jobs of the account frames: each runs on a thread started for it (detached);
// the crypto library's state of that thread is given back when the job ends. Tests replace the
// launcher to run or hold the jobs themselves.
#include <functional>

namespace account_job {

using Launcher = std::function<void(std::function<void()>)>;

void Start(std::function<void()> job);
// Null restores the thread per job.
void SetLauncherForTest(Launcher launcher);

}  // namespace account_job
