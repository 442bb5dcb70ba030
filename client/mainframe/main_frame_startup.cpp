// The main window's start-up continuation: the notices about missing start-up data, the
// watchers (StartupWatchers, joined when the window goes), the first page and the badge refreshes.
#include "client/core/program_config.h"
#include "client/core/window_openers_front.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/server/common_package.h"

using namespace DuiLib;

bool CMainFrameWnd::ContinueStartup() {
  // The notices are modal: the window may be closed (and this frame deleted) while one shows.
  auto alive = m_pm.AliveToken();
  if (m_feeds.modules.Count() == 0) {
    m_openers.ShowInfo(m_hWnd, "{p 5}程序异常，请重启Vek中学！{/p}", "确定", -1, -1, 0, false, true);
    if (!*alive) return false;
  }
  if (!CommonPackage::commonPackageReady.load()) {
    CString text;
    text.Format("{p 5}网页资源下载失败, 请检查网络环境后, \n重启程序或联系客服 %s{/p}",
                m_config.clientSettings.Get().customer_service_phone.GetString());
    m_openers.ShowInfo(m_hWnd, text.GetString(), "确定", -1, -1, 0, false, true);
    if (!*alive) return false;
  }
  m_watchers.Start(m_hWnd);
  if (!m_session.Account().Account.IsEmpty()) {
    ::PostMessage(m_hWnd, WM_HOMEWORK_BADGE, 0, 0);
    ::PostMessage(m_hWnd, WM_MESSAGE_DOT, static_cast<WPARAM>(-1), 1);
    if (COptionUI* home = HomeOption()) {
      m_pages.SetCurrentOption(home);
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
