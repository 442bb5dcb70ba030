#include "client/account/account_job.h"

#include <mutex>
#include <thread>
#include <utility>

#include "platform/crypt/protect.h"

namespace account_job {
namespace {
std::mutex g_lock;
Launcher g_launcher;
}  // namespace

void Start(std::function<void()> job) {
  Launcher launcher;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    launcher = g_launcher;
  }
  if (launcher) {
    launcher(std::move(job));
    return;
  }
  std::thread([job = std::move(job)] {
    job();
    secret::ReleaseThreadState();
  }).detach();
}

void SetLauncherForTest(Launcher launcher) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_launcher = std::move(launcher);
}

}  // namespace account_job
