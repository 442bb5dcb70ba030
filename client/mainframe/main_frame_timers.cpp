// The main window's timers: the text-advert rotation (1010), the advert jobs (1011-1013),
// telemetry (1030) and mark-log (1031) posting, the start-up notices (1037), the top-most
// release (1039), the code count-down tick of the Me page (1041), the pending-upload count
// (1055) and the network check (1058). Every handler answers 0, not handled.
#include <cstdlib>

#include "client/core/client_config.h"
#include "client/core/frame_util.h"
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
#include "client/db/user_util.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/server/advert_info.h"
#include "client/server/mark_process_thread.h"
#include "client/server/net_check.h"
#include "client/server/srv_interface.h"
#include "client/server/tips_records.h"
#include "platform/win/job_executor.h"

using namespace DuiLib;

namespace {

using namespace main_timers;

// Set once the cached settings ask for the network check (the start-up notices read it).
std::atomic<bool> g_networkCheck{false};

}  // namespace

void CMainFrameWnd::ArmTelemetryTimer() {
  ::SetTimer(m_hWnd, kTelemetry, static_cast<UINT>(VekGlobal::Timers().tlmLogInterval), nullptr);
}

LRESULT CMainFrameWnd::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  switch (wParam) {
    case kTextAdvert: RotateTextAdvert(); break;
    case kJumpAdvert: RunJumpAdvert(); break;
    case kIconAdvert: {
      ::KillTimer(m_hWnd, kIconAdvert);
      if (VekGlobal::HasAdvertInfo() && !VekGlobal::GetAdvertInfo()->IconAd().empty()) {
        m_pm.RemoveImage("Icon_Top_Tab_Mobile.png");
        PostAdvertJob(kIconAdvert, "PostRequest(CIconADThread)", "OnTimer() IconADThread PostRequest failed");
      } else {
        if (m_pAdvertising != nullptr) m_pAdvertising->SetVisible(false);
        VEK_LOG(LOG_WARNING, "OnTimer() IconAd.size() <= 0");
      }
      break;
    }
    case kLogoAdvert:
      ::KillTimer(m_hWnd, kLogoAdvert);
      if (VekGlobal::HasAdvertInfo() && !VekGlobal::GetAdvertInfo()->LogoAd().empty()) {
        PostAdvertJob(kLogoAdvert, "PostRequest(CLogoADThread)", "OnTimer() LogoADThread PostRequest failed");
      } else {
        VEK_LOG(LOG_WARNING, "OnTimer() LogoAd.size() <= 0");
      }
      break;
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
      if (VekGlobal::Config().TLM_Flag == "0") {
        VEK_LOG(LOG_DEBUG, "VekGlobal::TLM_Flag is closed");
        break;
      }
      if (VekGlobal::closing.load()) {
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
      if (CSrvInterface::PostToServerFlag() == "0" || VekGlobal::closing.load()) {
        MarkLogTick();  // logs why nothing is posted
        break;
      }
      MarkLogTick();
      ::SetTimer(m_hWnd, kMarkLog, static_cast<UINT>(VekGlobal::Timers().markLogInterval), nullptr);
      break;
    case kDropTopMost:
      ::KillTimer(m_hWnd, kDropTopMost);
      ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      break;
    case kCodeCountDown:
      if (m_pController != nullptr) {
        TNotifyUI msg;
        msg.sType = "RequestCodeTimer";
        m_pController->Notify(CString(), 0, msg);
      }
      break;
    case kPendingUploads: {
      msgpayload::Post<WM_UPLOAD_STATUS>(
          m_hWnd, std::make_unique<int>(CRecDataForUpload::countPendingData(CUserUtil::GetCurrentUserInfo().Account)));
      break;
    }
    case kNetworkCheck: CheckNetwork(); break;
    default: break;
  }
  return 0;
}

void CMainFrameWnd::RotateTextAdvert() {
  // The label shows the upload status while uploads are pending: the rotation waits.
  if (m_uploads.Pending() >= 1) return;
  ::KillTimer(m_hWnd, kTextAdvert);
  if (!VekGlobal::HasAdvertInfo()) return;
  CAdvertInfo* info = VekGlobal::GetAdvertInfo();
  const std::vector<RecommendAdRow> adverts = info->TextAd();
  if (m_pTextAD != nullptr) {
    if (adverts.empty()) {
      m_pTextAD->SetText("");
      m_pTextAD->SetVisible(false);
      VEK_LOG(LOG_WARNING, "OnTimer() TextAd.size() <= 0");
      return;
    }
    m_pTextAD->SetMouseEnabled(true);
    m_pTextAD->SetVisible(true);
    if (info->TextAdPos.load() >= info->TextAdCount.load() || info->TextAdPos.load() < 0) info->TextAdPos.store(0);
    const int index = info->TextAdPos.load();
    if (index < static_cast<int>(adverts.size())) m_pTextAD->SetText(adverts[static_cast<size_t>(index)].text);
  }
  info->TextAdPos.fetch_add(1);
  const TimerConfig timers = VekGlobal::Timers();
  ::SetTimer(m_hWnd, kTextAdvert, static_cast<UINT>(timers.textAdStep * timers.appInterval), nullptr);
}

void CMainFrameWnd::PostAdvertJob(UINT_PTR timer, const char* postedLine, const char* failedLine) {
  const auto make = MainFrameFeeds::advertJob;
  ThreadRequest* job = make ? make(timer) : nullptr;
  if (job == nullptr) {
    VEK_LOG(LOG_ERROR, "%s", failedLine);
    return;
  }
  VEK_LOG(LOG_INFO, "%s", postedLine);
  if (!VekGlobal::GetThreadPool().PostRequest(job)) {
    VEK_LOG(LOG_ERROR, "%s", failedLine);
    delete job;
  }
}

void CMainFrameWnd::RunJumpAdvert() {
  ::KillTimer(m_hWnd, kJumpAdvert);
  const std::vector<RecommendAdRow> adverts =
      VekGlobal::HasAdvertInfo() ? VekGlobal::GetAdvertInfo()->JumpAd() : std::vector<RecommendAdRow>();
  if (adverts.empty()) {
    VEK_LOG(LOG_WARNING, "OnTimer() JumpAd.size() <= 0");
    return;
  }
  CAdvertInfo* info = VekGlobal::GetAdvertInfo();
  const int index = info->JumpAdPos.load();
  if (index >= info->JumpAdCount.load() || index < 0 || index >= static_cast<int>(adverts.size())) return;
  const RecommendAdRow advert = adverts[static_cast<size_t>(index)];
  PostAdvertJob(kJumpAdvert, "PostRequest(CJumpADThread)", "OnTimer() CJumpADThread PostRequest failed");
  CAdvertSettingTable::SetShown(advert.id, advert.type, true, dbutil::TodayText());
  const TimerConfig timers = VekGlobal::Timers();
  ::SetTimer(m_hWnd, kJumpAdvert, static_cast<UINT>(timers.jumpAdOtherTime * timers.appInterval), nullptr);
}

void CMainFrameWnd::RunStartupNotices() {
  ::KillTimer(m_hWnd, kStartupNotices);
  // Every notice below is modal: the window may be closed (and this frame deleted) meanwhile.
  auto alive = m_pm.AliveToken();
  if (!CheckPrivacyVersion()) {
    MainFrameFeeds::ForceClose();
    return;
  }
  ShowRealNameNotice();
  if (!*alive) return;
  CString title, detail;
  TipsRecords::GetAnnouncementTexts(true, title, detail);
  if (!title.IsEmpty() && !detail.IsEmpty()) {
    FrameUtil::ShowAnnouncement(false, title.GetString(), detail.GetString(), m_hWnd);
    TipsRecords::SetAnnouncementTexts(true, "", "");
    MainFrameFeeds::ForceClose();
    return;
  }
  TipsRecords::GetAnnouncementTexts(false, title, detail);
  if (!title.IsEmpty() && !detail.IsEmpty()) {
    FrameUtil::ShowAnnouncement(true, title.GetString(), detail.GetString(), m_hWnd);
    TipsRecords::SetAnnouncementTexts(false, "", "");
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
  win::JobExecutor::Program().Run([window] {
    CString value;
    ClientConfig::GetJsonConfigValue("check_network", value);
    const bool check = std::atoi(value.GetString()) != 0;
    g_networkCheck.store(check);
    if (check) CMessageWindow::Post(window, [window] { ::SetTimer(window, kNetworkCheck, 5000, nullptr); });
  });
}

void CMainFrameWnd::CheckNetwork() {
  CMessageWindow::Instance();
  HWND window = m_hWnd;
  CPaintManagerUI* pm = &m_pm;
  win::JobExecutor::Program().Run([window, pm] {
    const bool reached = CNetCheck::ProbeCdn();
    // The task runs only while the main window exists, so its paint manager is still there.
    CMessageWindow::Post(window, [pm, reached] {
      if (CControlUI* remind = pm->FindControl("Ly_BadNetworkRemind")) remind->SetVisible(!reached);
    });
  });
}
