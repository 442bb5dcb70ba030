#include "client/core/release_res_thread.h"


#include "client/core/window_openers_front.h"
#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/vek_global.h"
#include "platform/win/job_executor.h"
#include "platform/win/process.h"
#include "platform/win/window.h"

namespace {

// The login window of this process (a window of another process's login is not ours to cover).
HWND OwnLoginWindow() {
  HWND login = ::FindWindow("NorvLoginWnd", nullptr);
  if (login == nullptr) return nullptr;
  DWORD pid = 0;
  ::GetWindowThreadProcessId(login, &pid);
  return pid == ::GetCurrentProcessId() ? login : nullptr;
}

}  // namespace

int CReleaseResThread::PostAndWait(HWND fallbackParent, const WindowOpeners& openers,
                                   const std::function<void()>& release) {
  if (!release) return 0;
  VEK_LOG(LOG_INFO, "PostRequest(CReleaseResThread)");
  HWND parent = OwnLoginWindow();
  if (parent == nullptr) parent = fallbackParent;
  bool posted = false;
  const int result = openers.ShowLoadingFor(parent, [&](HWND busy) {
    posted = true;
    CMessageWindow::PostDelayed(busy, kLimitMs, [busy] { ::PostMessage(busy, WM_CLOSE, 0, 0); });
    auto* job = new CReleaseResThread(release, busy);
    if (!VekGlobal::GetThreadPool().PostRequest(job)) {
      VEK_LOG(LOG_WARNING, "the release job refused by the pool: run as a job of the program");
      // The program ends: released here, the loading window closed by the job's post.
      if (!win::JobExecutor::Program().Run([job] { job->Execute(); })) job->Execute();
    }
  });
  if (!posted) release();
  return result;
}

int CReleaseResThread::Execute() {
  if (release_) release_();
  SetFinished(1);
  if (::IsWindow(busy_)) ::PostMessage(busy_, WM_CLOSE, 0, 0);
  delete this;
  return 1;
}
