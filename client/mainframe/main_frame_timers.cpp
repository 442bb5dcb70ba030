// The main window's timers: the text-advert rotation (1010), the advert jobs (1011-1013),
// telemetry (1030) and mark-log (1031) posting, the start-up notices (1037), the top-most
// release (1039), the code count-down tick of the Me page (1041), the pending-upload count
// (1055) and the network check (1058). Every handler answers 0, not handled.
#include <cstdlib>
#include <thread>

#include "client/core/common_util.h"
#include "client/core/frame_util.h"
#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/window_messages.h"
#include "client/db/db_util.h"
#include "client/db/user_tables.h"
#include "client/server/net_check.h"
#include "client/core/vek_global.h"
#include "client/db/log_tables.h"
#include "client/db/upload_tables.h"
#include "client/db/user_util.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/server/advert_info.h"
#include "client/server/mark_process_thread.h"
#include "client/server/srv_interface.h"

using namespace DuiLib;

namespace {

constexpr UINT_PTR kTimerTextAd = 1010;
constexpr UINT_PTR kTimerJumpAd = 1011;
constexpr UINT_PTR kTimerIconAd = 1012;
constexpr UINT_PTR kTimerLogoAd = 1013;
constexpr UINT_PTR kTimerTelemetry = 1030;
constexpr UINT_PTR kTimerMarkLog = 1031;
constexpr UINT_PTR kTimerStartupNotices = 1037;
constexpr UINT_PTR kTimerDropTopMost = 1039;
constexpr UINT_PTR kTimerCodeCountDown = 1041;
constexpr UINT_PTR kTimerPendingUploads = 1055;
constexpr UINT_PTR kTimerNetworkCheck = 1058;

// Set once the cached settings ask for the network check (the start-up notices read it).
std::atomic<bool> g_networkCheck{false};

}  // namespace

void CMainFrameWnd::ArmTelemetryTimer() {
  ::SetTimer(m_hWnd, kTimerTelemetry, static_cast<UINT>(VekGlobal::Timers().tlmLogInterval), nullptr);
}

LRESULT CMainFrameWnd::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  switch (wParam) {
    case kTimerTextAd: RotateTextAdvert(); break;
    case kTimerJumpAd: RunJumpAdvert(); break;
    case kTimerIconAd: {
      ::KillTimer(m_hWnd, kTimerIconAd);
      if (VekGlobal::HasAdvertInfo() && !VekGlobal::GetAdvertInfo()->IconAd().empty()) {
        m_pm.RemoveImage("Icon_Top_Tab_Mobile.png");
        PostAdvertJob(kTimerIconAd, "PostRequest(CIconADThread)", "OnTimer() IconADThread PostRequest failed");
      } else {
        if (m_pAdvertising != nullptr) m_pAdvertising->SetVisible(false);
        VEK_LOG(LOG_WARNING, "OnTimer() IconAd.size() <= 0");
      }
      break;
    }
    case kTimerLogoAd:
      ::KillTimer(m_hWnd, kTimerLogoAd);
      if (VekGlobal::HasAdvertInfo() && !VekGlobal::GetAdvertInfo()->LogoAd().empty()) {
        PostAdvertJob(kTimerLogoAd, "PostRequest(CLogoADThread)", "OnTimer() LogoADThread PostRequest failed");
      } else {
        VEK_LOG(LOG_WARNING, "OnTimer() LogoAd.size() <= 0");
      }
      break;
    case kTimerStartupNotices: {
      // A window closed during a notice has deleted this frame: the message ends here.
      auto alive = m_pm.AliveToken();
      RunStartupNotices();
      if (!*alive) {
        bHandled = TRUE;
        return 0;
      }
      break;
    }
    case kTimerTelemetry: {
      ::KillTimer(m_hWnd, kTimerTelemetry);
      if (VekGlobal::Config().TLM_Flag == "0") {
        VEK_LOG(LOG_DEBUG, "VekGlobal::TLM_Flag is closed");
        break;
      }
      if (VekGlobal::closing.load()) {
        VEK_LOG(LOG_DEBUG, "OnTimer() IsAppClosing << ");
        break;
      }
      TlmLogRow row;
      if (!RelayBusy() && CTlmLogTable::getNextUnhandled(row) == 1) SendTelemetry(row);
      ArmTelemetryTimer();
      break;
    }
    case kTimerMarkLog:
      ::KillTimer(m_hWnd, kTimerMarkLog);
      if (CSrvInterface::PostToServerFlag() == "0" || VekGlobal::closing.load()) {
        MarkLogTick();  // logs why nothing is posted
        break;
      }
      MarkLogTick();
      ::SetTimer(m_hWnd, kTimerMarkLog, static_cast<UINT>(VekGlobal::Timers().markLogInterval), nullptr);
      break;
    case kTimerDropTopMost:
      ::KillTimer(m_hWnd, kTimerDropTopMost);
      ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      break;
    case kTimerCodeCountDown:
      if (m_pController != nullptr) {
        TNotifyUI msg;
        msg.sType = "RequestCodeTimer";
        m_pController->Notify(CString(), 0, msg);
      }
      break;
    case kTimerPendingUploads: {
      auto* count = new int(CRecDataForUpload::countPendingData(CUserUtil::GetCurrentUserInfo().Account));
      if (!::PostMessage(m_hWnd, WM_UPLOAD_STATUS, reinterpret_cast<WPARAM>(count), 0)) delete count;
      break;
    }
    case kTimerNetworkCheck: CheckNetwork(); break;
    default: break;
  }
  return 0;
}

void CMainFrameWnd::RotateTextAdvert() {
  // The label shows the upload status while uploads are pending: the rotation waits.
  if (m_pendingUploads >= 1) return;
  ::KillTimer(m_hWnd, kTimerTextAd);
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
  ::SetTimer(m_hWnd, kTimerTextAd, static_cast<UINT>(timers.textAdStep * timers.appInterval), nullptr);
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
  ::KillTimer(m_hWnd, kTimerJumpAd);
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
  PostAdvertJob(kTimerJumpAd, "PostRequest(CJumpADThread)", "OnTimer() CJumpADThread PostRequest failed");
  CAdvertSettingTable::SetShown(advert.id, advert.type, true, dbutil::TodayText());
  const TimerConfig timers = VekGlobal::Timers();
  ::SetTimer(m_hWnd, kTimerJumpAd, static_cast<UINT>(timers.jumpAdOtherTime * timers.appInterval), nullptr);
}

void CMainFrameWnd::RunStartupNotices() {
  ::KillTimer(m_hWnd, kTimerStartupNotices);
  // Every notice below is modal: the window may be closed (and this frame deleted) meanwhile.
  auto alive = m_pm.AliveToken();
  if (!CheckPrivacyVersion()) {
    MainFrameFeeds::ForceClose();
    return;
  }
  ShowRealNameNotice();
  if (!*alive) return;
  CString title, detail;
  CCommonUtil::GetAnnouncementTexts(true, title, detail);
  if (!title.IsEmpty() && !detail.IsEmpty()) {
    FrameUtil::ShowAnnouncement(false, title.GetString(), detail.GetString(), m_hWnd);
    CCommonUtil::SetAnnouncementTexts(true, "", "");
    MainFrameFeeds::ForceClose();
    return;
  }
  CCommonUtil::GetAnnouncementTexts(false, title, detail);
  if (!title.IsEmpty() && !detail.IsEmpty()) {
    FrameUtil::ShowAnnouncement(true, title.GetString(), detail.GetString(), m_hWnd);
    CCommonUtil::SetAnnouncementTexts(false, "", "");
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
  std::thread([window] {
    CString value;
    CCommonUtil::GetJsonConfigValue("check_network", value);
    const bool check = std::atoi(value.GetString()) != 0;
    g_networkCheck.store(check);
    if (check) CMessageWindow::Post(window, [window] { ::SetTimer(window, kTimerNetworkCheck, 5000, nullptr); });
  }).detach();
}

void CMainFrameWnd::CheckNetwork() {
  CMessageWindow::Instance();
  HWND window = m_hWnd;
  CPaintManagerUI* pm = &m_pm;
  std::thread([window, pm] {
    const bool reached = CNetCheck::ProbeCdn();
    // The task runs only while the main window exists, so its paint manager is still there.
    CMessageWindow::Post(window, [pm, reached] {
      if (CControlUI* remind = pm->FindControl("Ly_BadNetworkRemind")) remind->SetVisible(!reached);
    });
  }).detach();
}
