// The main window's procedure: the standard messages it takes itself and the one table of the
// client's custom messages (1127-1312, with 1125 ahead of them).
#include <array>

#include "client/core/log.h"
#include "client/core/main_wnd_records.h"
#include "client/mainframe/main_frame_wnd.h"

using namespace DuiLib;

namespace {

constexpr UINT kMsgRecorderEvent = 1125;
constexpr UINT kFirstCustom = 1127;
constexpr UINT kLastCustom = 1312;
constexpr std::size_t kCustomCount = kLastCustom - kFirstCustom + 1;

// Messages whose wParam or lParam is a heap object of this process (or, for 1178, a job the
// sender waits on). From another process such a number is no pointer: the message is dropped.
bool CarriesPointer(UINT message) {
  switch (message) {
    case 1137: case 1140: case 1150: case 1173: case 1177: case 1178: case 1185: case 1187: case 1188:
    case 1195: case 1196: case 1199: case 1200: case 1202: case 1203: case 1207: case 1208: case 1211:
    case 1213: case 1221: case 1223: case 1224: case 1225: case 1226: case 1227: case 1246: case 1250:
    case 1252: case 1253: case 1255: case 1256: case 1257: case 1261: case 1262: case 1264: case 1265:
    case 1271: case 1287: case 1295: case 1296: case 1297: case 1298: case 1299: case 1300: case 1301:
    case 1302: case 1303: case 1306: case 1308: case 1309: case 1311: case 1312:
      return true;
    default:
      return false;
  }
}

}  // namespace

const CMainFrameWnd::Handler* CMainFrameWnd::CustomTable() {
  static const std::array<Handler, kCustomCount> table = [] {
    std::array<Handler, kCustomCount> t{};
    auto row = [&t](UINT message, Handler handler) { t[message - kFirstCustom] = handler; };
    row(1129, &CMainFrameWnd::OnPageSwitch);
    row(1132, &CMainFrameWnd::OnNothing);
    row(1133, &CMainFrameWnd::OnRefreshHomeworkTabs);
    row(1136, &CMainFrameWnd::OnAccountChanged);
    row(1137, &CMainFrameWnd::OnRecordCommand);
    row(1140, &CMainFrameWnd::OnPaperRows);
    row(1142, &CMainFrameWnd::OnShowMain);
    row(1144, &CMainFrameWnd::OnHomeworkDotShow);
    row(1148, &CMainFrameWnd::OnMarkLogHandled);
    row(1150, &CMainFrameWnd::OnPageSwitch);
    row(1154, &CMainFrameWnd::OnHomeworkBadge);
    row(1155, &CMainFrameWnd::OnPageSwitch);
    row(1157, &CMainFrameWnd::OnPaperRows);
    row(1158, &CMainFrameWnd::OnPaperRows);
    row(1159, &CMainFrameWnd::OnExamineButton);
    row(1161, &CMainFrameWnd::OnUpdateDot);
    row(1163, &CMainFrameWnd::OnIconAdvert);
    row(1164, &CMainFrameWnd::OnLogoAdvert);
    row(1165, &CMainFrameWnd::OnRecUploadFlags);
    for (UINT m : {1173u, 1187u, 1188u, 1196u, 1202u, 1203u, 1207u, 1208u, 1211u, 1223u, 1224u, 1225u, 1226u,
                   1227u, 1252u, 1253u, 1257u, 1261u, 1262u, 1264u, 1265u, 1271u, 1295u, 1296u, 1297u, 1298u,
                   1299u, 1300u, 1301u, 1303u, 1306u, 1308u, 1309u, 1311u, 1312u}) {
      row(m, &CMainFrameWnd::OnForwardToController);
    }
    row(1177, &CMainFrameWnd::OnOpenModuleWork);
    row(1178, &CMainFrameWnd::OnSubmitQuestion);
    row(1185, &CMainFrameWnd::OnSymbolPaper);
    row(1195, &CMainFrameWnd::OnModuleControllerText);
    row(1199, &CMainFrameWnd::OnModuleControllerRecord);
    row(1200, &CMainFrameWnd::OnModuleControllerRecord);
    row(1212, &CMainFrameWnd::OnLocalImport);
    row(1213, &CMainFrameWnd::OnLocalImport);
    row(1215, &CMainFrameWnd::OnOpenHomeworkTab);
    row(1221, &CMainFrameWnd::OnUploadStatus);
    row(1228, &CMainFrameWnd::OnPageSwitch);
    row(1233, &CMainFrameWnd::OnAccountResources);
    row(1237, &CMainFrameWnd::OnPageSwitch);
    row(1240, &CMainFrameWnd::OnTitleBarItems);
    row(1241, &CMainFrameWnd::OnTitleBarItems);
    row(1242, &CMainFrameWnd::OnPredictionPage);
    row(1243, &CMainFrameWnd::OnPredictionPage);
    row(1244, &CMainFrameWnd::OnJumpToForecast);
    row(1246, &CMainFrameWnd::OnReturnButton);
    row(1248, &CMainFrameWnd::OnMessageDot);
    row(1249, &CMainFrameWnd::OnMessageLayout);
    row(1250, &CMainFrameWnd::OnOpenMessageHomework);
    row(1251, &CMainFrameWnd::OnTitleBarItems);
    row(1255, &CMainFrameWnd::OnModuleControllerText);
    row(1256, &CMainFrameWnd::OnPageSwitch);
    row(1266, &CMainFrameWnd::OnHomeworkExpired);
    row(1268, &CMainFrameWnd::OnTitleBarItems);
    row(1270, &CMainFrameWnd::OnModuleControllerRefresh);
    row(1272, &CMainFrameWnd::OnModuleControllerRefresh);
    row(1285, &CMainFrameWnd::OnCompleteProfile);
    row(1286, &CMainFrameWnd::OnPageSwitch);
    row(1287, &CMainFrameWnd::OnModuleControllerText);
    row(1292, &CMainFrameWnd::OnLoginExpired);
    row(1302, &CMainFrameWnd::OnAdvertClick);
    row(1305, &CMainFrameWnd::OnRebuildModuleEntries);
    return t;
  }();
  return table.data();
}

LRESULT CMainFrameWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  BOOL bHandled = TRUE;
  LRESULT lRes = 0;
  bool routed = false;
  if (uMsg == kMsgRecorderEvent) {
    lRes = OnRecorderEvent(uMsg, wParam, lParam, bHandled);
    routed = true;
  } else if (uMsg >= kFirstCustom && uMsg <= kLastCustom) {
    if (const Handler handler = CustomTable()[uMsg - kFirstCustom]) {
      if (CarriesPointer(uMsg) && win::IsCurrentMessageRemote()) {
        // A number from another process would be freed as a pointer.
        VEK_LOG(LOG_WARNING, "Dropped message %u from another process: it carries a pointer", uMsg);
        return 0;
      }
      lRes = (this->*handler)(uMsg, wParam, lParam, bHandled);
      routed = true;
    }
  } else {
    lRes = StandardMessage(uMsg, wParam, lParam, bHandled, routed);
  }
  if (!routed) bHandled = FALSE;
  if (bHandled) return lRes;
  // The paint manager's handlers may close the window and so delete the frame.
  auto alive = m_pm.AliveToken();
  if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
  if (!*alive) return 0;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

LRESULT CMainFrameWnd::StandardMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled, bool& routed) {
  routed = true;
  switch (uMsg) {
    case WM_CREATE: return OnCreate(uMsg, wParam, lParam, bHandled);
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    case WM_MOVE:
      if (m_messageWnd != nullptr && ::IsWindow(m_messageWnd)) {
        ::ShowWindow(m_messageWnd, SW_HIDE);
        ::PostMessage(m_messageWnd, WM_CLOSE, 0, 0);
      }
      bHandled = FALSE;
      return 0;
    case WM_SIZE: return OnSize(uMsg, wParam, lParam, bHandled);
    case WM_CLOSE: return OnClose(uMsg, wParam, lParam, bHandled);
    case WM_GETMINMAXINFO: return OnGetMinMaxInfo(uMsg, wParam, lParam, bHandled);
    case WM_NCCALCSIZE:
    case WM_NCPAINT: return OnNcCalcSize(uMsg, wParam, lParam, bHandled);
    case WM_NCACTIVATE: return OnNcActivate(uMsg, wParam, lParam, bHandled);
    case WM_COPYDATA: return OnCopyData(wParam, lParam);
    case WM_NCHITTEST: return OnNcHitTest(uMsg, wParam, lParam, bHandled);
    case WM_SYSCOMMAND: return OnSysCommand(uMsg, wParam, lParam, bHandled);
    case WM_TIMER: return OnTimer(uMsg, wParam, lParam, bHandled);
    case WM_NCLBUTTONDBLCLK: return 0;  // never maximise or restore from the caption
    case WM_LBUTTONDOWN:
      if (m_messageWnd != nullptr && ::IsWindow(m_messageWnd)) ::PostMessage(m_messageWnd, WM_CLOSE, 0, 0);
      bHandled = FALSE;
      return 0;
    default:
      routed = false;
      return 0;
  }
}
