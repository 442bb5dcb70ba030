#include "telemetry/relay/tlm_app.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <ctime>

#include "platform/win/clock.h"
#include "platform/win/module.h"
#include "platform/win/window.h"
#include "platform/win/worker_pool.h"
#include "telemetry/relay/relay_log.h"
#include "telemetry/relay/task_spool.h"
#include "telemetry/relay/tlm_dlg.h"
#include "telemetry/relay/tlm_singleton.h"

namespace {

constexpr int kLogLevel = 1;

sigset_t QuitSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

// Turns SIGTERM and SIGINT into WM_CLOSE for the window while it runs, and the end of the
// program that started the relay (its client): a relay whose client was killed ends as on
// WM_CLOSE (its events flushed, its session closed) instead of running on alone. The client is
// gone when the relay's parent changes (an orphan is handed to init or a subreaper).
class QuitWatcher {
 public:
  QuitWatcher(HWND window, pid_t client) {
    if (!thread_.Start(1)) {
      TLM_LOG_ERROR("the quit watcher cannot start: the relay ends only on its window's close");
      return;
    }
    thread_.Post([this, window, client] {
      sigset_t set = QuitSet();
      const timespec wait{0, 100 * 1000 * 1000};
      bool clientGone = false;
      while (!stop_.load()) {
        if (sigtimedwait(&set, nullptr, &wait) > 0) PostMessage(window, WM_CLOSE, 0, 0);
        if (!clientGone && client > 1 && getppid() != client) {
          clientGone = true;
          TLM_LOG_INFO("the client (process %d) has ended: the relay ends", static_cast<int>(client));
          PostMessage(window, WM_CLOSE, 0, 0);
        }
      }
    });
  }
  ~QuitWatcher() {
    stop_.store(true);
    thread_.Stop(true);
  }

 private:
  std::atomic<bool> stop_{false};
  // One worker watching until stop_, last so that it ends first.
  win::WorkerPool thread_;
};

void ReloadSpool(TaskSpool& spool) {
  const std::vector<TLMTaskInfo> events = spool.Load();
  if (events.empty()) return;
  TLM_LOG_INFO("%zu acknowledged events of an earlier run found in the spool", events.size());
  for (const TLMTaskInfo& e : events) LogEventFlushingWhenFull(e, &spool);
  FlushAndClearSpool(&spool);
}

void ReleaseInstance(TaskSpool& spool, std::time_t begin) {
  CTLMSingleton* tlm = CTLMSingleton::getInstance();
  if (tlm->Busy()) TLM_LOG_INFO("Delay uninit due to TLM processing flush");
  TLM_LOG_DEBUG("TLM_Uninit Begin");
  while (tlm->Busy()) Sleep(50);
  TLM_LOG_DEBUG("TLM_Uninit Processing");
  // The held events go out (or to the offline file) before the close, so the spool can go.
  if (tlm->Started()) FlushAndClearSpool(&spool);
  tlm->TLM_UnInit();
  TLM_LOG_DEBUG("TLM_Uninit Completed");
  tlm->FreeDll();
  CTLMSingleton::deleteInstance();
  TLM_LOG_DEBUG("CTLMSingleton delete completely");
  TLM_LOG_INFO("ReleaseInstance() 耗时：%d秒", static_cast<int>(std::time(nullptr) - begin));
  TLM_LOG_INFO("---------------TLM relay End Logging---------------");
}

}  // namespace

int CTLMApp::InitInstance(const std::vector<std::string>& args) {
  sigset_t quit = QuitSet();
  pthread_sigmask(SIG_BLOCK, &quit, nullptr);
  const std::time_t begin = std::time(nullptr);
  const pid_t client = getppid();  // before anything slow: the client may end meanwhile
  const std::string params = args.size() > 1 ? args[1] : std::string();
  const std::string folder = win::ProgramFolder();
  daily_log::SetLogFolder(folder + "\\Log\\TLM_AppLog");
  TLM_LOG_INFO("---------------TLM relay Start Logging---------------");
  TLM_LOG_INFO("LogLevel = %d", kLogLevel);
  CTLMSingleton* tlm = CTLMSingleton::getInstance();
  if (!tlm->LoadDll(folder)) TLM_LOG_ERROR("tlm.dll could not be loaded from %s", folder.c_str());
  tlm->TLM_Init(params);
  TaskSpool spool(folder + "/tlm.pending");
  ReloadSpool(spool);
  {
    CTLMDlg dlg(&spool);
    if (dlg.Create()) {
      QuitWatcher watcher(dlg.GetSafeHwnd(), client);
      dlg.RunMessageLoop();
    } else {
      TLM_LOG_ERROR("the window TLMLog could not be made");
    }
  }
  ReleaseInstance(spool, begin);
  return 0;
}
