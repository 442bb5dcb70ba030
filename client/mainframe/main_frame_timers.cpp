// The main window's timers. Built here: the text-advert rotation (1010), telemetry (1030) and
// mark-log (1031) posting, the top-most release (1039), the code count-down tick of the Me page
// (1041) and the pending-upload count (1055). Seams until their features land: the advert jobs
// (1011-1013, advert feature), the start-up notices (1037: privacy check, announcements,
// ContinueStartup, network-check setting) and the network check (1058): each only stops
// its timer (1058 is never armed before that feature).
#include "client/core/log.h"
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
constexpr UINT kMsgUploadStatus = 1221;

}  // namespace

void CMainFrameWnd::ArmTelemetryTimer() {
  ::SetTimer(m_hWnd, kTimerTelemetry, static_cast<UINT>(VekGlobal::Timers().tlmLogInterval), nullptr);
}

LRESULT CMainFrameWnd::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  switch (wParam) {
    case kTimerTextAd: RotateTextAdvert(); break;
    case kTimerJumpAd:
    case kTimerIconAd:
    case kTimerLogoAd:
    case kTimerStartupNotices: ::KillTimer(m_hWnd, wParam); break;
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
      if (!::PostMessage(m_hWnd, kMsgUploadStatus, reinterpret_cast<WPARAM>(count), 0)) delete count;
      break;
    }
    case kTimerNetworkCheck: break;  // the network check arms and handles it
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
