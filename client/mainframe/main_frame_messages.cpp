// The main window's procedure: the standard messages it takes itself and the one table of the
// client's custom messages (1129-1312, with 1125 ahead of them). The page-frame messages come
// from the page-frame table (page_frame_openers.cpp): every row it marks forwarded is handed to
// the page controller here.
#include <array>

#include "client/core/log.h"
#include "client/core/main_wnd_records.h"
#include "client/core/window_messages.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/mainframe/page_frame_openers.h"

using namespace DuiLib;

namespace {

// The table's range: its first and last rows.
constexpr UINT kFirstCustom = WM_OPEN_ME_PAGE;
// A message added beyond this row needs the bound moved as well; otherwise HandleMessage never
// looks it up and building the table throws.
constexpr UINT kLastCustom = WM_OPEN_DUB_LIST;
// Both ends count: 1129 to 1312 gives 1312 - 1129 + 1 = 184 slots.
constexpr std::size_t kCustomCount = kLastCustom - kFirstCustom + 1;

// Messages whose wParam or lParam is a heap object of this process (or, for 1178, a job the
// sender waits on): every forwarded page-frame message (its request) and these. From another
// process such a number is no pointer: the message is dropped.
bool CarriesPointer(UINT message) {
  // Forwarded page-frame rows are covered through their own table. Any other message that starts
  // to carry a pointer must be added to the switch by hand, or a number from another process would
  // reach its handler.
  if (PageFrameOpeners::Forwarded(message)) return true;
  switch (message) {
    case WM_RECORD_COMMAND:
    case WM_PAPER_ROW_REFRESH:
    case WM_OPEN_TAB_BY_NAME:
    case WM_MAIN_OPEN_MODULE_WORK:
    case WM_SUBMIT_QUESTION:
    case WM_OPEN_LISTEN_SELECT:
    case WM_SYMBOL_PAPER:
    case WM_SYMBOL_TEXT:
    case WM_ESSAY_ITEM:
    case WM_ESSAY_STATE:
    case WM_LOCAL_PAPER_PROGRESS:
    case WM_UPLOAD_STATUS:
    case WM_MAIN_TAB_REQUEST:
    case WM_OPEN_NOTIFICATION:
    case WM_WRITE_TEXT:
    case WM_MAIN_PAGE_JUMP:
    case WM_WRONGBOOK_TEXT:
    case WM_ADVERT_CLICK:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The table is built once, on the first call, and shared from then on. Slots without a row hold a
// null handler. The caller gets a bare pointer with no bounds check, so it must test the range
// before indexing.
const CMainFrameWnd::Handler* CMainFrameWnd::CustomTable() {
  static const std::array<Handler, kCustomCount> table = [] {
    std::array<Handler, kCustomCount> t{};
    // The slot is the distance from the first message: 1131 goes to slot 2. A number below the
    // range wraps to a huge unsigned index, so at() throws for it just as for one above. A second
    // row for the same message silently replaces the first.
    auto row = [&t](UINT message, Handler handler) { t.at(message - kFirstCustom) = handler; };
    row(WM_OPEN_ME_PAGE, &CMainFrameWnd::OnPageSwitch);
    row(WM_HOMEWORK_DATE_CLICKED, &CMainFrameWnd::OnNothing);
    row(WM_REFRESH_HOMEWORK_TABS, &CMainFrameWnd::OnRefreshHomeworkTabs);
    row(WM_ACCOUNT_CHANGED, &CMainFrameWnd::OnAccountChanged);
    row(WM_RECORD_COMMAND, &CMainFrameWnd::OnRecordCommand);
    row(WM_PAPER_ROW_REFRESH, &CMainFrameWnd::OnPaperRows);
    row(WM_HIDE_MAIN, &CMainFrameWnd::OnShowMain);
    row(WM_HOMEWORK_DOT_SHOW, &CMainFrameWnd::OnHomeworkDotShow);
    row(WM_MARK_LOG_HANDLED, &CMainFrameWnd::OnMarkLogHandled);
    row(WM_OPEN_TAB_BY_NAME, &CMainFrameWnd::OnPageSwitch);
    row(WM_HOMEWORK_BADGE, &CMainFrameWnd::OnHomeworkBadge);
    row(WM_OPEN_TEACHER_PAGE, &CMainFrameWnd::OnPageSwitch);
    row(WM_PAPER_PROGRESS, &CMainFrameWnd::OnPaperRows);
    row(WM_PAPER_DONE, &CMainFrameWnd::OnPaperRows);
    row(WM_EXAMINE_BUTTON, &CMainFrameWnd::OnExamineButton);
    row(WM_UPDATE_DOT, &CMainFrameWnd::OnUpdateDot);
    row(WM_ICON_IMAGE_READY, &CMainFrameWnd::OnIconAdvert);
    row(WM_LOGO_IMAGE_READY, &CMainFrameWnd::OnLogoAdvert);
    row(WM_REC_UPLOAD_FLAGS, &CMainFrameWnd::OnRecUploadFlags);
    // These rows are filled in at this point of the order, so an explicit row below wins over a
    // forwarded one with the same number, and a forwarded one wins over those above.
    for (const PageFrameRow& frame : PageFrameOpeners::Rows()) {
      if (frame.forwarded) row(frame.message, &CMainFrameWnd::OnForwardToController);
    }
    row(WM_MAIN_OPEN_MODULE_WORK, &CMainFrameWnd::OnOpenModuleWork);
    row(WM_SUBMIT_QUESTION, &CMainFrameWnd::OnSubmitQuestion);
    row(WM_OPEN_LISTEN_SELECT, &CMainFrameWnd::OnOpenListenSelect);
    row(WM_SYMBOL_PAPER, &CMainFrameWnd::OnSymbolPaper);
    row(WM_SYMBOL_TEXT, &CMainFrameWnd::OnModuleControllerText);
    row(WM_ESSAY_ITEM, &CMainFrameWnd::OnModuleControllerRecord);
    row(WM_ESSAY_STATE, &CMainFrameWnd::OnModuleControllerRecord);
    // Rows that share a handler are told apart by uMsg: OnLocalImport opens the choice for this
    // message and treats the next one as progress.
    row(WM_IMPORT_LOCAL_PAPER, &CMainFrameWnd::OnLocalImport);
    row(WM_LOCAL_PAPER_PROGRESS, &CMainFrameWnd::OnLocalImport);
    row(WM_OPEN_HOMEWORK_TAB, &CMainFrameWnd::OnOpenHomeworkTab);
    row(WM_UPLOAD_STATUS, &CMainFrameWnd::OnUploadStatus);
    row(WM_RETURN_TO_MAIN, &CMainFrameWnd::OnPageSwitch);
    row(WM_ACCOUNT_RESOURCES, &CMainFrameWnd::OnAccountResources);
    row(WM_SHOW_HOME_PAGE, &CMainFrameWnd::OnPageSwitch);
    row(WM_MAIL_BOUND, &CMainFrameWnd::OnTitleBarItems);
    row(WM_TRACK_OPTION, &CMainFrameWnd::OnTitleBarItems);
    row(WM_JOIN_CLASS, &CMainFrameWnd::OnPredictionPage);
    row(WM_PREDICTION_HELP, &CMainFrameWnd::OnPredictionPage);
    row(WM_JUMP_TO_FORECAST, &CMainFrameWnd::OnJumpToForecast);
    row(WM_MAIN_TAB_REQUEST, &CMainFrameWnd::OnReturnButton);
    row(WM_MESSAGE_DOT, &CMainFrameWnd::OnMessageDot);
    row(WM_MESSAGE_LAYOUT, &CMainFrameWnd::OnMessageLayout);
    row(WM_OPEN_NOTIFICATION, &CMainFrameWnd::OnOpenMessageHomework);
    row(WM_OPEN_MESSAGE_WINDOW, &CMainFrameWnd::OnTitleBarItems);
    row(WM_WRITE_TEXT, &CMainFrameWnd::OnModuleControllerText);
    row(WM_MAIN_PAGE_JUMP, &CMainFrameWnd::OnPageSwitch);
    row(WM_HOMEWORK_EXPIRED, &CMainFrameWnd::OnHomeworkExpired);
    row(WM_WRONGBOOK_BADGES, &CMainFrameWnd::OnTitleBarItems);
    row(WM_WRONGBOOK_REFRESH, &CMainFrameWnd::OnModuleControllerRefresh);
    row(WM_CLASSROOM_REFRESH, &CMainFrameWnd::OnModuleControllerRefresh);
    row(WM_COMPLETE_PROFILE, &CMainFrameWnd::OnCompleteProfile);
    row(WM_MAIN_WRONGBOOK, &CMainFrameWnd::OnPageSwitch);
    row(WM_WRONGBOOK_TEXT, &CMainFrameWnd::OnModuleControllerText);
    row(WM_LOGIN_EXPIRED, &CMainFrameWnd::OnLoginExpired);
    row(WM_ADVERT_CLICK, &CMainFrameWnd::OnAdvertClick);
    row(WM_REBUILD_MODULE_ENTRIES, &CMainFrameWnd::OnRebuildModuleEntries);
    return t;
  }();
  return table.data();
}

LRESULT CMainFrameWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // Two flags steer the message. routed says that some handler took it; bHandled says that it ends
  // here. bHandled starts TRUE, so a handler that leaves it alone ends the message, and one that
  // wants the message passed on sets it to FALSE.
  BOOL bHandled = TRUE;
  LRESULT lRes = 0;
  bool routed = false;
  // This message lies ahead of the table's range, so it needs a branch of its own.
  if (uMsg == WM_MEDIA_END) {
    lRes = OnRecorderEvent(uMsg, wParam, lParam, bHandled);
    routed = true;
  } else if (uMsg >= kFirstCustom && uMsg <= kLastCustom) {
    if (const Handler handler = CustomTable()[uMsg - kFirstCustom]) {
      // The test must come before the call, because handlers take over the payload and free it.
      if (CarriesPointer(uMsg) && win::IsCurrentMessageRemote()) {
        // A number from another process would be freed as a pointer.
        VEK_LOG(LOG_WARNING, "Dropped message %u from another process: it carries a pointer", uMsg);
        // Returning at once also keeps the number from the paint manager and the base class.
        return 0;
      }
      lRes = (this->*handler)(uMsg, wParam, lParam, bHandled);
      routed = true;
    }
  } else {
    lRes = StandardMessage(uMsg, wParam, lParam, bHandled, routed);
  }
  // For an empty slot or an unknown message bHandled is still the initial TRUE; without this reset
  // the message would be swallowed.
  if (!routed) bHandled = FALSE;
  if (bHandled) return lRes;
  // The paint manager's handlers may close the window and so delete the frame.
  auto alive = m_pm.AliveToken();
  // When the paint manager takes the message, its own result in lRes replaces whatever the handler
  // returned.
  if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
  // The token is a local copy, so it can still be read after the frame is deleted. Once it is
  // false no member may be touched, hence the return without the base class call.
  if (!*alive) return 0;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

LRESULT CMainFrameWnd::StandardMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled, bool& routed) {
  // Set up front so that each case can simply return; only the default case takes it back.
  routed = true;
  switch (uMsg) {
    case WM_CREATE: return OnCreate(uMsg, wParam, lParam, bHandled);
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    case WM_MOVE:
      // The handle can outlive its window, so it is checked as well as compared with null. The
      // pop-up is hidden first because the posted close is processed only later, and until then it
      // would stay at its old place.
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
    // The remote test for pointers does not apply here: Windows itself copies WM_COPYDATA's data
    // into the receiving process, so lParam is valid for the length of this call.
    case WM_COPYDATA: return OnCopyData(wParam, lParam);
    case WM_NCHITTEST: return OnNcHitTest(uMsg, wParam, lParam, bHandled);
    case WM_SYSCOMMAND: return OnSysCommand(uMsg, wParam, lParam, bHandled);
    case WM_TIMER: return OnTimer(uMsg, wParam, lParam, bHandled);
    case WM_NCLBUTTONDBLCLK: return 0;  // never maximise or restore from the caption
    case WM_LBUTTONDOWN:
      if (m_messageWnd != nullptr && ::IsWindow(m_messageWnd)) ::PostMessage(m_messageWnd, WM_CLOSE, 0, 0);
      // The click only closes the message pop-up on its way; it must go on to the paint manager,
      // or the controls of the window would not receive it.
      bHandled = FALSE;
      return 0;
    default:
      routed = false;
      return 0;
  }
}
