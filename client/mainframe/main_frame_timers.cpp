// The main window's timers: the adverts' (1010-1013, MainAdverts), telemetry (1030) and mark-log (1031) posting, the start-up notices (1037), the top-most
// release (1039), the code count-down tick of the Me page (1041), the pending-upload count
// (1055) and the network check (1058). Every handler answers 0, not handled.
#include <cstdlib>

#include "client/core/client_config.h"
#include "client/core/window_openers_front.h"
#include "client/core/log.h"
#include "client/core/main_window_timers.h"
#include "client/core/message_payload.h"
#include "client/core/message_window.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/db_util.h"
#include "client/db/log_tables.h"
#include "client/db/upload_tables.h"
#include "client/db/user_tables.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/server/advert_info.h"
#include "client/score_sync/mark_process_thread.h"
#include "client/server/net_check.h"
#include "client/server/srv_interface.h"
#include "client/core/service_texts_record.h"
#include "platform/win/job_executor.h"

using namespace DuiLib;

namespace {

using namespace main_timers;

}  // namespace

void CMainFrameWnd::ArmTelemetryTimer() {
  ::SetTimer(m_hWnd, kTelemetry, static_cast<UINT>(m_timers.Get().tlmLogInterval), nullptr);
}

LRESULT CMainFrameWnd::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  if (m_adverts.OnTimer(wParam, m_uploads.Pending())) return 0;
  switch (wParam) {
    case kStartupNotices: {
      // A window closed during a notice has deleted this frame: the message ends here.
      auto alive = m_pm.AliveToken();
      RunStartupNotices();
      if (!*alive) {
        bHandled = TRUE;
        return 0;
      }
      break;
    }
    case kTelemetry: {
      ::KillTimer(m_hWnd, kTelemetry);
      if (m_config.Get().TLM_Flag == "0") {
        VEK_LOG(LOG_DEBUG, "VekGlobal::TLM_Flag is closed");
        break;
      }
      if (m_run.closing.load()) {
        VEK_LOG(LOG_DEBUG, "OnTimer() IsAppClosing << ");
        break;
      }
      TlmLogRow row;
      if (!m_relay.Busy() && CTlmLogTable::getNextUnhandled(row) == 1) m_relay.Send(row);
      ArmTelemetryTimer();
      break;
    }
    case kMarkLog:
      ::KillTimer(m_hWnd, kMarkLog);
      if (ProgramConfigRecord::PostToServerFlag(m_services.requests.config) == "0" || m_run.closing.load()) {
        MarkLogTick(m_run.closing, m_openers.MainWindow(), m_services.requests);  // logs why nothing is posted
        break;
      }
      MarkLogTick(m_run.closing, m_openers.MainWindow(), m_services.requests);
      ::SetTimer(m_hWnd, kMarkLog, static_cast<UINT>(m_timers.Get().markLogInterval), nullptr);
      break;
    case kDropTopMost:
      ::KillTimer(m_hWnd, kDropTopMost);
      ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      break;
    case kCodeCountDown:
      if (m_pages.Current() != nullptr) {
        TNotifyUI msg;
        msg.sType = "RequestCodeTimer";
        m_pages.Current()->Notify(CString(), 0, msg);
      }
      break;
    case kPendingUploads: {
      msgpayload::Post<WM_UPLOAD_STATUS>(
          m_hWnd, std::make_unique<int>(
                      CRecDataForUpload::countPendingData(ResourceRows::Of(m_services).GetCurrentUserInfo().Account)));
      break;
    }
    case kNetworkCheck: CheckNetwork(); break;
    default: break;
  }
  return 0;
}

void CMainFrameWnd::RunStartupNotices() {
  ::KillTimer(m_hWnd, kStartupNotices);
  // Every notice below is modal: the window may be closed (and this frame deleted) meanwhile.
  auto alive = m_pm.AliveToken();
  if (!CheckPrivacyVersion()) {
    m_feeds.ForceClose();
    return;
  }
  ShowRealNameNotice();
  if (!*alive) return;
  CString title, detail;
  ServiceTextsRecord none;  // no texts handed: no announcement to show
  ServiceTextsRecord& texts = m_services.requests.texts != nullptr ? *m_services.requests.texts : none;
  texts.GetAnnouncementTexts(true, title, detail);
  if (!title.IsEmpty() && !detail.IsEmpty()) {
    m_openers.ShowAnnouncement(false, title.GetString(), detail.GetString(), m_hWnd);
    texts.SetAnnouncementTexts(true, "", "");
    m_feeds.ForceClose();
    return;
  }
  texts.GetAnnouncementTexts(false, title, detail);
  if (!title.IsEmpty() && !detail.IsEmpty()) {
    m_openers.ShowAnnouncement(true, title.GetString(), detail.GetString(), m_hWnd);
    texts.SetAnnouncementTexts(false, "", "");
    if (!*alive) return;
  }
  ::SendMessage(m_hWnd, WM_COMPLETE_PROFILE, 0, 0);
  if (!*alive) return;
  CControlUI* main = m_pm.FindControl("LyMain");
  if (main != nullptr && main->IsVisible() && !ContinueStartup()) return;
  // The network-check setting: read off the UI thread; the timer is armed on the UI thread
  // (the task window is made here, on the UI thread, before the thread asks for it).
  CMessageWindow::Instance();
  HWND window = m_hWnd;
  win::JobExecutor::Program().Run([window, config = &m_config] {
    CString value;
    ClientConfig::GetJsonConfigValue(config, "check_network", value);
    const bool check = std::atoi(value.GetString()) != 0;
    if (check) CMessageWindow::Post(window, [window] { ::SetTimer(window, kNetworkCheck, 5000, nullptr); });
  });
}

void CMainFrameWnd::CheckNetwork() {
  CMessageWindow::Instance();
  HWND window = m_hWnd;
  CPaintManagerUI* pm = &m_pm;
  win::JobExecutor::Program().Run([window, pm, hosts = m_config.Get().hosts] {
    const bool reached = CNetCheck::ProbeCdn(hosts);
    // The task runs only while the main window exists, so its paint manager is still there.
    CMessageWindow::Post(window, [pm, reached] {
      if (CControlUI* remind = pm->FindControl("Ly_BadNetworkRemind")) remind->SetVisible(!reached);
    });
  });
}
