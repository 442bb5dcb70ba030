#include "client/mainframe/startup_frame_wnd.h"

#include "client/core/app_paths.h"
#include "client/core/client_config.h"
#include "client/core/window_openers_front.h"
#include "client/core/log.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/mainframe/companion_reply.h"
#include "client/server/srv_interface.h"
#include "platform/win/copydata.h"
#include "platform/win/file.h"

using namespace DuiLib;

std::atomic<bool> CStartupFrameWnd::startupPicOn{false};

CStartupFrameWnd::CStartupFrameWnd(JobMaker makeInitJob, const WindowOpeners& openers, const CString& dataFolder)
    : m_makeInitJob(std::move(makeInitJob)), m_openers(openers) {
  startupPicOn.store(ClientConfig::ReadConfigIni(dataFolder, "UIConfig", "StartupPic", "0") == "1");
  CSrvInterface::startupWndCreated.store(true);
}

void CStartupFrameWnd::InitWindow() {
  if (startupPicOn.load()) {
    CString picture;
    picture.Format("%s\\Skin\\Bg_Startup_2.png", AppPaths::GetAppDirectory().GetString());
    CControlUI* background = m_pm.FindControl("Bg_Startup");
    if (background != nullptr && win::IsRegularFile(win::ResolvePath(picture.GetString()))) {
      background->SetBkImage(picture.GetString());
    }
  }
  ThreadRequest* job = m_makeInitJob ? m_makeInitJob() : nullptr;
  if (job != nullptr && VekGlobal::GetThreadPool().PostRequest(job)) {
    VEK_LOG(LOG_INFO, "PostRequest(CVekGlobalThread)");
  } else {
    VEK_LOG(LOG_ERROR, "CVekGlobalThread Execute Fail");
    delete job;
  }
  ::SetTimer(m_hWnd, kTimerMinTime, 3000, nullptr);
  ::SetTimer(m_hWnd, kTimerForceStart, 120000, nullptr);
  ::SetTimer(m_hWnd, kTimerDropTopMost, 100, nullptr);
}

void CStartupFrameWnd::HandOver() {
  ::ShowWindow(m_hWnd, SW_HIDE);
  m_opened = true;
  m_openers.OpenMainFrame();
  ::PostMessage(m_hWnd, WM_CLOSE, 1, 0);
}

LRESULT CStartupFrameWnd::OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  switch (wParam) {
    case kTimerDropTopMost:
      ::KillTimer(m_hWnd, kTimerDropTopMost);
      ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      return 0;
    case kTimerMinTime:
      if (m_opened) return 0;
      m_minTimePassed = true;
      if (m_startupDone) {
        m_minTimePassed = false;
        ::KillTimer(m_hWnd, kTimerMinTime);
        HandOver();
      }
      return 0;
    case kTimerForceStart:
      ::KillTimer(m_hWnd, kTimerForceStart);
      if (m_opened) return 0;
      m_minTimePassed = false;
      m_startupDone = false;
      ::ShowWindow(m_hWnd, SW_HIDE);
      VEK_LOG(LOG_DEBUG, "force start main frame %d sec", 120);
      HandOver();
      return 0;
    default:
      bHandled = FALSE;
      (void)uMsg;
      (void)lParam;
      return 0;
  }
}

LRESULT CStartupFrameWnd::HandleCustomMessage(UINT uMsg, WPARAM, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  if (uMsg == WM_COPYDATA) {
    CompanionReply reply;
    const std::string text = win::CopyDataText(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    if (ReadCompanionReply(text, reply, false) == CompanionReplyRead::kOk) return 0;
    VEK_LOG(LOG_WARNING, "Start-up window: a message without id, sender or task ignored");
    return -1;
  }
  if (uMsg == WM_STARTUP_DONE) {
    if (m_opened) return 0;
    m_startupDone = true;
    if (m_minTimePassed) {
      m_startupDone = false;
      HandOver();
    }
    return 0;
  }
  bHandled = FALSE;
  return 0;
}
