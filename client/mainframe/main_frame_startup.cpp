// The main window's start-up continuation: the notices about missing start-up data, the engine
// watchdog and the updater watch (each on a thread of its own, joined when the window goes),
// the first page and the badge refreshes.
#include "client/core/client_settings.h"
#include "client/core/companion_programs.h"
#include "client/core/event_reports.h"
#include "client/core/frame_util.h"
#include "client/core/log.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/mainframe/update_launch.h"
#include "client/server/common_package.h"
#include "client/ui/module_list.h"
#include "platform/win/process.h"

using namespace DuiLib;

namespace {

constexpr DWORD kUpdaterWaitMs = 30000;
// The watch looks at the exiting flag and its own stop at least this often.
constexpr DWORD kWatchSliceMs = 200;

}  // namespace

bool CMainFrameWnd::ContinueStartup() {
  // The notices are modal: the window may be closed (and this frame deleted) while one shows.
  auto alive = m_pm.AliveToken();
  if (ModuleList::ModuleCount() == 0) {
    FrameUtil::ShowInfo(m_hWnd, "{p 5}程序异常，请重启Vek中学！{/p}", "确定", -1, -1, 0, false, true);
    if (!*alive) return false;
  }
  if (!CommonPackage::commonPackageReady.load()) {
    CString text;
    text.Format("{p 5}网页资源下载失败, 请检查网络环境后, \n重启程序或联系客服 %s{/p}",
                CClientSettings::Get().customer_service_phone.GetString());
    FrameUtil::ShowInfo(m_hWnd, text.GetString(), "确定", -1, -1, 0, false, true);
    if (!*alive) return false;
  }
  StartWatchers();
  if (!VekGlobal::ActiveUser().Account.IsEmpty()) {
    ::PostMessage(m_hWnd, WM_HOMEWORK_BADGE, 0, 0);
    ::PostMessage(m_hWnd, WM_MESSAGE_DOT, static_cast<WPARAM>(-1), 1);
    if (COptionUI* home = HomeOption()) {
      m_pCurrentOption = home;
      home->Selected(true);
    }
  } else {
    HideTrackAndMessage();
  }
  ::PostMessage(m_hWnd, WM_WRONGBOOK_BADGES, 0, 0);
  return true;
}

COptionUI* CMainFrameWnd::HomeOption() {
  // The study centre tab is the home tab.
  CControlUI* found = m_pm.FindControl("OpStudyCenter");
  return found != nullptr ? static_cast<COptionUI*>(found->GetInterface("Option")) : nullptr;
}

void CMainFrameWnd::HideTrackAndMessage() {
  CControlUI* track = m_pm.FindControl("Track");
  CControlUI* message = m_pm.FindControl("MessageLayout");
  if (track == nullptr || message == nullptr) return;
  track->SetVisible(false);
  message->SetVisible(false);
}

bool CMainFrameWnd::WatchShouldStop() const { return m_watchStop.load() || MainFrameFeeds::exiting.load(); }

void CMainFrameWnd::StartWatchers() {
  // A continuation run again (after the identity pages) finds the watchers already running.
  if (m_watchersStarted) return;
  m_watchersStarted = true;
  m_watchers.Run([] {
    try {
      if (!CompanionPrograms::IsEngineAlive_byProcessName()) EventReports::TrackEvent("Event_Engine_Crash", "", "", "", "");
    } catch (...) {
      VEK_LOG(LOG_ERROR, "Get IsEngineAlive_byProcessName Fail");
    }
  });
  const HWND self = m_hWnd;
  m_watchers.Run([this, self] {
    while (!WatchShouldStop()) {
      const SharedUpdateState state;
      ::PostMessage(self, WM_UPDATE_DOT, static_cast<WPARAM>(state.newUpdateId), 0);
      if (!state.Exists()) return;
      // The updater's process for up to 30 s, in slices so that the exit is not held up. A
      // state whose process is already gone is looked at again only after the full wait.
      const bool alive = state.updatePid > 0 && state.updatePid <= 0xFFFFFFFFLL &&
                         win::IsProcessAlive(static_cast<DWORD>(state.updatePid));
      for (DWORD waited = 0; waited < kUpdaterWaitMs && !WatchShouldStop(); waited += kWatchSliceMs) {
        if (alive) {
          if (win::WaitForProcessExit(static_cast<DWORD>(state.updatePid), kWatchSliceMs)) break;
        } else {
          updater::sleep(kWatchSliceMs);
        }
      }
      if (!::IsWindow(self)) return;
    }
  });
}

void CMainFrameWnd::StopWatchers() {
  m_watchStop.store(true);
  m_watchers.Stop(win::WorkerPool::kForever);
}
