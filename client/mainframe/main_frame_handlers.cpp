// The main window's own rows of the message table.
#include <chrono>
#include <vector>

#include "client/core/app_paths.h"
#include "client/core/window_openers_front.h"
#include "client/core/log.h"
#include "client/core/message_payload.h"
#include "client/core/message_window.h"
#include "client/core/module_names.h"
#include "client/core/module_window.h"
#include "client/core/product_texts.h"
#include "client/core/string_util.h"
#include "client/core/time_util.h"
#include "client/core/update_choose_thread.h"
#include "client/core/vek_global.h"
#include "client/core/window_lookup.h"
#include "client/db/log_tables.h"
#include "client/db/resource_tables.h"
#include "client/db/tbl_opr.h"
#include "client/db/upload_tables.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/homework_wnd_controller.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/mainframe/message_wnd_controller.h"
#include "client/server/activation.h"
#include "client/server/advert_info.h"
#include "client/server/log_collector.h"
#include "client/server/user_account.h"
#include "platform/win/clock.h"
#include "platform/win/file.h"
#include "platform/win/job_executor.h"
#include "platform/win/process.h"

using namespace DuiLib;

namespace {

// The title of the practice window that takes a record command for papers of the module.
CString RelayTitle(const CString& module, const std::function<bool(const CString&)>& check) {
  // An empty title means that no particular practice window is known; OnRecordCommand then falls
  // back to the active window.
  if (module.IsEmpty()) return "";
  if (module == "Examine" || module == "UnitExam" || module == "ListenSync" || module == "ListenExam" ||
      module == "Special") {
    return "-练习模式";
  }
  if (module == "Practice") return "-同步练习";
  if (module == "Listen") return "-听说同步";
  // Asked only for modules not named above. The callback is tested first because calling an empty
  // std::function throws.
  if (check && check(ModuleNames::GetModuleTypeByName(module))) return "-练习模式";
  return "";
}

// A null or already destroyed window gives false, because the thread lookup returns 0 for it.
// OnRecordCommand needs the test since it posts a heap object, whose address means something only
// inside this process.
bool OwnProcessWindow(HWND window) {
  DWORD pid = 0;
  return window != nullptr && ::GetWindowThreadProcessId(window, &pid) != 0 &&
         pid == static_cast<DWORD>(::GetCurrentProcessId());
}

}  // namespace

// The values are narrowed to int before the page gets them, so in a 64-bit build this event can
// carry numbers but not pointers.
LRESULT CMainFrameWnd::OnRecorderEvent(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&) {
  if (m_pages.Current() != nullptr) {
    m_pages.Current()->OnEvent(static_cast<int>(uMsg), static_cast<int>(wParam), static_cast<int>(lParam));
  }
  return 0;
}

// The row is not idle: it leaves bHandled TRUE, so HandleMessage ends the message here instead of
// passing it to the paint manager and the base class.
LRESULT CMainFrameWnd::OnNothing(UINT, WPARAM, LPARAM, BOOL&) { return 0; }

LRESULT CMainFrameWnd::OnRefreshHomeworkTabs(UINT, WPARAM, LPARAM, BOOL&) {
  // On the homework page its controller reloads the selected sub-tab.
  if (auto* homework = dynamic_cast<CHomeworkWndController*>(m_pages.Current())) homework->RefreshTabs();
  return 0;
}

LRESULT CMainFrameWnd::OnAccountChanged(UINT, WPARAM, LPARAM, BOOL&) {
  m_titleBar.ShowNickName(true);
  const CString head = AppPaths::GetHeadImagePath(m_session.Account().Account);
  if (!head.IsEmpty() && win::PathExists(head.GetString())) {
    // The paint manager keeps loaded images by name. A new head picture may be stored under the
    // same path, so the cached one is dropped first; otherwise SetBkImage would go on showing the
    // old picture.
    m_pm.RemoveImage(head.GetString());
    if (CControlUI* picture = m_pm.FindControl("Me_MyInfoMyHead")) {
      picture->SetBkImage(head.GetString());
      picture->Invalidate();
    }
  }
  return 0;
}

LRESULT CMainFrameWnd::OnRecordCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&) {
  if (wParam == 0) return 0;
  const std::string whole = msgpayload::TakeText<WM_RECORD_COMMAND>(wParam).GetString();
  // The text is cut at the first underscore only: "12_3_4" gives paper "12" and item "3_4".
  // Without an underscore the whole text is the paper and the item is empty.
  const size_t cut = whole.find('_');
  const CString paper(whole.substr(0, cut));
  const CString item(cut == std::string::npos ? std::string() : whole.substr(cut + 1));
  CString module;
  try {
    // A failed lookup is treated like a paper without a module: the title stays empty and the
    // active window becomes the target.
    CTblOpr::getPaperLev1Name(paper, module);
  } catch (...) {
    module.Empty();
  }
  const CString title = RelayTitle(module, m_feeds.checkResource);
  // GetActiveWindow sees only windows of the calling thread, so this fallback is null while
  // another program is in front.
  HWND target = title.IsEmpty() ? ::GetActiveWindow() : FindOwnFrameBySuffix(title.GetString());
  // The main window must not be the target. The message sent on has the same number but carries a
  // vector of three texts, while this handler would read its wParam as a single text.
  if (target == nullptr || target == m_hWnd || !OwnProcessWindow(target)) return 1;
  msgpayload::Post<WM_RECORD_COMMAND>(target, std::make_unique<std::vector<CString>>(std::vector<CString>{paper, item, CString(whole)}),
                                      lParam);
  return 1;
}

// lParam is the show command itself: 0 (SW_HIDE) hides the window and 5 (SW_SHOW) shows it,
// whatever the message's name suggests.
LRESULT CMainFrameWnd::OnShowMain(UINT, WPARAM, LPARAM lParam, BOOL&) {
  ::ShowWindow(m_hWnd, static_cast<int>(lParam));
  return 1;
}

LRESULT CMainFrameWnd::OnHomeworkDotShow(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
  m_titleBar.ShowHomeworkDot(lParam);
  // The dot is only a side effect. With bHandled FALSE the message goes on to the paint manager
  // and perhaps the base class, and their result replaces the 0 returned here.
  bHandled = FALSE;
  return 0;
}

LRESULT CMainFrameWnd::OnMarkLogHandled(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
  try {
    // wParam names the log entry and lParam is the value stored for it. A database exception is
    // logged and stops here, so that it does not leave the window procedure.
    CMarkLogTable::setHandled(static_cast<int>(wParam), static_cast<int>(lParam));
  } catch (...) {
    VEK_LOG(LOG_ERROR, "MarkLog %d not marked handled", static_cast<int>(wParam));
  }
  return 0;
}

LRESULT CMainFrameWnd::OnHomeworkBadge(UINT, WPARAM, LPARAM, BOOL&) {
  // The counts come from the shared feeds and not from the message, so several queued messages all
  // show the newest numbers.
  m_titleBar.ShowHomeworkBadge(m_feeds.homeworkNewCount.load(), m_feeds.homeworkSecondCount.load());
  return 0;
}

LRESULT CMainFrameWnd::OnExamineButton(UINT, WPARAM, LPARAM, BOOL&) {
  if (CControlUI* button = m_pm.FindControl("Main_ExamineBtn")) button->SetVisible(m_feeds.examineEntry.load());
  return 1;
}

LRESULT CMainFrameWnd::OnUpdateDot(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  m_titleBar.ShowUpdateDot(wParam != 0);
  bHandled = FALSE;
  return 0;
}

LRESULT CMainFrameWnd::OnIconAdvert(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  m_adverts.OnIconReady();
  return 0;
}

LRESULT CMainFrameWnd::OnLogoAdvert(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  m_adverts.OnLogoReady();
  return 0;
}

LRESULT CMainFrameWnd::OnRecUploadFlags(UINT, WPARAM, LPARAM lParam, BOOL&) {
  try {
    CRecDataForUpload::setAllUploaded(static_cast<int>(lParam));
  } catch (...) {
    VEK_LOG(LOG_ERROR, "Upload row %d not marked uploaded", static_cast<int>(lParam));
  }
  return 0;
}

LRESULT CMainFrameWnd::OnSubmitQuestion(UINT, WPARAM wParam, LPARAM, BOOL&) {
  // The job is borrowed: its sender waits for the answer, so it is neither deleted nor kept here.
  // Each path past the null test must reach SetConfirmResult.
  auto* job = reinterpret_cast<CUpdateChooseThread*>(wParam);
  if (job == nullptr) return 0;
  m_openers.CloseLoading(0);
  const int answer =
      m_openers.ShowConfirm(job->GetTargetWindow(), "{g 1}{f 0}还有题目没做完，确认提交？{/f}{/g}", "提交", "取消", 0, 0, 0);
  job->SetConfirmResult(answer != 0);
  return 1;
}

// The section selector of a listening paper, modal over the main window.
LRESULT CMainFrameWnd::OnOpenListenSelect(UINT, WPARAM wParam, LPARAM, BOOL&) {
  if (wParam == 0) return 0;
  const CString publishNo = msgpayload::TakeText<WM_OPEN_LISTEN_SELECT>(wParam);
  m_openers.ShowListenSelect(publishNo.str(), CResourceDetailTable::getPaperName(publishNo).str());
  return 1;
}

LRESULT CMainFrameWnd::OnSymbolPaper(UINT, WPARAM wParam, LPARAM, BOOL&) {
  if (wParam == 0) return 0;
  const CString publishNo = msgpayload::TakeText<WM_SYMBOL_PAPER>(wParam);
  ResourceDetailRow row;
  // Zero stands both for an unknown paper and for a failed query, so the student sees the same
  // notice in either case.
  int found = 0;
  try {
    found = CResourceDetailTable::getRowByPubNo(publishNo, &row, "", false, "");
  } catch (...) {
    found = 0;
  }
  if (found == 0) {
    m_openers.ShowWarning(m_hWnd, 0, "即将开放, 敬请期待", 3000, 0, 0);
    return 0;
  }
  // The phonetic-symbol tab's controller opens the paper.
  const auto symbol = m_feeds.symbolPaper;
  // The result is 1 only when the tab's callback is installed and reports that it took the paper;
  // the current page may be null, and the callback receives it as it is.
  return symbol && symbol(m_pages.Current(), WM_SYMBOL_PAPER, publishNo) ? 1 : 0;
}

LRESULT CMainFrameWnd::OnAccountResources(UINT, WPARAM, LPARAM lParam, BOOL&) {
  CUserUtil::RefreshAfterActivation(&m_pm, static_cast<int>(lParam), m_services);
  return 0;
}

LRESULT CMainFrameWnd::OnJumpToForecast(UINT, WPARAM wParam, LPARAM, BOOL&) {
  CControlUI* control = m_pm.FindControl("Track");
  // The interface test is what makes the static_cast below valid: a control named "Track" that is
  // no option is left alone.
  if (control != nullptr && control->GetInterface("Option") != nullptr) {
    // The value has to be attached before the option is selected, because selecting sends the
    // notification that switches the page, and by then the value must be in place.
    PageRouter::AttachOptionValue(control, static_cast<int>(wParam));
    static_cast<COptionUI*>(control)->Selected(true);
  }
  return 1;
}

LRESULT CMainFrameWnd::OnReturnButton(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
  // The handler owns this text. It is copied and deleted before the first return, so later exits
  // need no clean-up. A null wParam is allowed and stands for an empty page name.
  auto* text = reinterpret_cast<CString*>(wParam);
  const CString page = text != nullptr ? *text : CString();
  delete text;
  if (!m_titleBar.ShowReturn(page, lParam == 1)) return 1;
  // The tab only loses its mark: a deselection sent as a notification would switch back to that
  // tab's page (the home page over a module just opened from it).
  COptionUI* current = m_pages.CurrentOption();
  if (lParam == 1 && current != nullptr && current->IsSelected()) {
    current->Selected(false, false);
  }
  return 1;
}

LRESULT CMainFrameWnd::OnMessageDot(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
  // The message has two forms. With lParam 0, wParam is the count itself, so 3 and 0 show a count
  // of 3; with any other lParam, wParam is ignored and the service is asked.
  if (lParam != 0) {
    // The unread count is asked of the service in the background; the dot follows on the UI
    // thread while this window exists.
    QueryUnreadBadge(m_services.requests, m_hWnd, [this](int count) { m_titleBar.ShowMessageDot(count); });
    return 0;
  }
  m_titleBar.ShowMessageDot(static_cast<int>(wParam));
  return 0;
}

LRESULT CMainFrameWnd::OnMessageLayout(UINT, WPARAM, LPARAM lParam, BOOL&) {
  if (CControlUI* layout = m_pm.FindControl("MessageLayout")) layout->SetVisible(lParam == 1);
  return 0;
}

LRESULT CMainFrameWnd::OnHomeworkExpired(UINT, WPARAM, LPARAM, BOOL&) {
  HWND self = m_hWnd;
  // The wait runs on a worker so that the UI thread stays free to close the loading window. It
  // polls every 50 ms for at most 600000 ms, ten minutes, after which the notice is posted anyway.
  // The unsigned difference survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
  win::JobExecutor::Program().Run([self, this] {
    // Wait (bounded) until the loading window is gone, then tell the student on the UI thread.
    const DWORD start = ::GetTickCount();
    while (m_openers.GetLoadingWindow() != nullptr && ::GetTickCount() - start < 600000) ::Sleep(50);
    CMessageWindow::Post(self, [this] {
      // The homework page's controller shows its expiry notice. The task runs only while the
      // main window (guard) exists, and with it this frame.
      if (auto* homework = dynamic_cast<CHomeworkWndController*>(m_pages.Current())) homework->ShowExpiredAtSubmit();
    });
  });
  return 1;
}

LRESULT CMainFrameWnd::OnCompleteProfile(UINT, WPARAM, LPARAM, BOOL&) {
  const ResourceRow record = ResourceRows::Of(m_services).GetCurrentUserInfo();
  // The dialog is for a student who has a class but no name yet; in any other state the message
  // ends without a window.
  if (record.ClassName.IsEmpty() || !record.StudentName.IsEmpty()) return 1;
  const CString teacher = record.TeacherFirstName + record.TeacherGivenName;
  // The label joins the two fields and the class suffix without separators: "A" and "3" become
  // "A3班".
  const CString classLabel = record.Name + record.ClassName + "班";
  // The frame takes the class text, the teacher text and the resource id the change is for.
  m_openers.ShowUpgradeStuInfo(m_hWnd, classLabel.GetString(), teacher.GetString(), record.ResID.GetString());
  return 1;
}

LRESULT CMainFrameWnd::OnLoginExpired(UINT, WPARAM, LPARAM lParam, BOOL&) {
  HWND parent = m_openers.GetLoadingWindow();
  // The notice belongs over whatever the student is looking at: the loading window first, then the
  // main window if it is visible, otherwise a practice window, since the main window may be hidden
  // during practice.
  if (parent == nullptr) parent = ::IsWindowVisible(m_hWnd) ? m_hWnd : WindowLookup::FindPracticeWindow();
  const std::string text =
      lParam == 20004 ? "<p 5>您的登录已失效，如果不是您的操作，请尽快重新登录并且修改您的密码</p>" : "";
  m_openers.ShowInfo(parent, text, "确定", 0, 0, 0, true, true);
  m_openers.Shutdown(true);
  return 0;
}

LRESULT CMainFrameWnd::OnAdvertClick(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  // Set ahead of the early return, so a message without a payload also goes on to the other
  // handlers.
  bHandled = FALSE;
  if (wParam == 0) return 0;
  m_adverts.ReportClick(msgpayload::TakeText<WM_ADVERT_CLICK>(wParam), m_config.Get().version);
  return 0;
}
