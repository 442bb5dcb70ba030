// Page switching by message (1129, 1150, 1155, 1228, 1237, 1256, 1286), the title-bar items and
// badges (1240, 1241, 1251, 1268) and the main window's side of a return from a module frame (the
// page's refreshes are PageRouter's).
#include <memory>

#include "client/core/common_frame_thread.h"
#include "client/core/window_openers_front.h"
#include "client/core/log.h"
#include "client/core/main_wnd_records.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/homework_list.h"
#include "client/db/user_tables.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/main_frame_wnd.h"

using namespace DuiLib;

namespace {

COptionUI* AsOption(CControlUI* control) {
  return control != nullptr ? static_cast<COptionUI*>(control->GetInterface("Option")) : nullptr;
}

// Deselects and selects again: the selection handling builds the page.
void Reselect(COptionUI* option) {
  option->Selected(false);
  option->Selected(true);
}

}  // namespace

LRESULT CMainFrameWnd::OnPageSwitch(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  switch (uMsg) {
    case WM_OPEN_ME_PAGE:
      m_pages.OpenMePage(static_cast<int>(lParam));
      return 0;
    case WM_OPEN_TAB_BY_NAME: {
      m_pages.SetController(nullptr);
      std::unique_ptr<CString> name(reinterpret_cast<CString*>(wParam));
      const CString wanted = name ? *name : CString();
      CControlUI* found = nullptr;
      if (auto* row = static_cast<CContainerUI*>(m_pm.FindControl("MainOption"))) {
        found = m_pm.FindSubControlByName(row, wanted.GetString());
      }
      m_pages.SetCurrentOption(found);
      if (COptionUI* option = m_pages.CurrentOption()) {
        Reselect(option);
      } else {
        VEK_LOG(LOG_ERROR, "Fail to findControl under MainOption, controlname=%s", wanted.GetString());
      }
      return 1;
    }
    case WM_OPEN_TEACHER_PAGE:
      m_pages.OpenTeacherPage(ResourceRows::Of(m_services).GetCurrentUserInfo().Account, "Homework", false);
      bHandled = FALSE;
      return 1;
    case WM_RETURN_TO_MAIN: return OnReturnToMain(wParam, lParam);
    case WM_SHOW_HOME_PAGE: {
      VEK_LOG(LOG_INFO, "OnJumpToHomePage begin");
      m_identity.ShowLayout(1);
      if (COptionUI* option = HomeOption()) {
        Reselect(option);
      } else {
        VEK_LOG(LOG_ERROR, "Fail to find homepage");
      }
      VEK_LOG(LOG_INFO, "OnJumpToHomePage end");
      return 1;
    }
    case WM_MAIN_PAGE_JUMP: return OpenHomeworkHomePage(reinterpret_cast<PageJumpRequest*>(wParam));
    case WM_MAIN_WRONGBOOK: {
      auto* row = static_cast<CContainerUI*>(m_pm.FindControl("MainOption"));
      if (row == nullptr) return 1;
      COptionUI* wrongbook = AsOption(m_pm.FindSubControlByName(row, "Wrongbook"));
      m_pages.SetCurrentOption(wrongbook);
      if (wrongbook != nullptr) {
        PageRouter::AttachOptionValue(wrongbook, static_cast<int>(wParam));
        Reselect(wrongbook);
      }
      return 1;
    }
    default: return 0;
  }
}

LRESULT CMainFrameWnd::OnReturnToMain(WPARAM wParam, LPARAM lParam) {
  if (m_pages.Current() == nullptr) return 0;
  if (m_pages.RunReturnRefreshes(wParam, lParam, [this] { CenterWindow(); })) return 1;
  HWND front = ::GetForegroundWindow();
  RECT mine{}, theirs{};
  if (front != nullptr && front != m_hWnd && ::GetWindowRect(front, &theirs) && ::GetWindowRect(m_hWnd, &mine) &&
      theirs.right == mine.right && theirs.left > 0 && theirs.top > 0) {
    ::SetWindowPos(m_hWnd, nullptr, theirs.left, theirs.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  ::ShowWindow(m_hWnd, SW_SHOW);
  ::SetForegroundWindow(m_hWnd);
  if (m_pages.Current() != nullptr) m_pages.Current()->CloseFrames();
  return 1;
}

// The homework's home page in a frame of its own over the main window, which hides while the frame
// shows; the set id of the stored homework (empty when it is not stored) goes with it.
LRESULT CMainFrameWnd::OpenHomeworkHomePage(PageJumpRequest* request) {
  if (request == nullptr) return 0;
  const CString homeworkId = request->homeworkId;
  const bool flag = request->flags[2];
  delete request;
  tag_HomeworkItem item;
  const CString setId = HomeworkList::LoadHomework(homeworkId, item) ? item.SetID : CString();
  if (m_pages.Current() != nullptr) m_pages.Current()->CloseFrames();
  CWindowWnd* page = m_openers.OpenHomeworkHomePage(setId, homeworkId, flag);
  if (page == nullptr || !::IsWindow(page->GetHWND())) {
    VEK_LOG(LOG_ERROR, "the homework home page could not be opened");
    return 1;
  }
  ::ShowWindow(m_hWnd, SW_HIDE);
  ::ShowWindow(page->GetHWND(), SW_SHOW);
  return 1;
}

// ---- title-bar items and badges --------------------------------------------------------------

LRESULT CMainFrameWnd::OnTitleBarItems(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  switch (uMsg) {
    case WM_MAIL_BOUND: m_titleBar.RefreshMail(); return 0;
    case WM_TRACK_OPTION: m_titleBar.ShowTrackOption(static_cast<int>(wParam)); return 0;
    case WM_OPEN_MESSAGE_WINDOW: return OnOpenMessageWindow(uMsg, wParam, lParam, bHandled);
    case WM_WRONGBOOK_BADGES:
      bHandled = TRUE;
      m_wrongbookBadges.Refresh();
      if (m_feeds.wrongbookCount && m_pages.Current() != nullptr) m_feeds.wrongbookCount(m_pages.Current());
      return 1;
    default: return 0;
  }
}

LRESULT CMainFrameWnd::OnOpenMessageWindow(UINT, WPARAM, LPARAM, BOOL&) {
  if (::IsWindow(m_messageWnd)) return 0;
  CWindowWnd* frame = m_openers.CreateMessageFrame(m_hWnd);
  m_messageWnd = frame != nullptr ? frame->GetHWND() : nullptr;
  return 0;
}
