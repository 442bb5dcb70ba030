// Page switching by message (1129, 1150, 1155, 1228, 1237, 1256, 1286), the title-bar items and
// badges (1240, 1241, 1251, 1268) and the refreshes that run when a module frame returns to the
// main window.
#include <memory>

#include "client/core/common_frame_thread.h"
#include "client/core/frame_util.h"
#include "client/core/homework_time.h"
#include "client/core/log.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/homework_list.h"
#include "client/db/user_tables.h"
#include "client/db/user_util.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/homework_wnd_controller.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/mainframe/teacher_wnd_controller.h"
#include "client/ui/common_control_ui.h"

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
      OpenMePage(static_cast<int>(lParam));
      return 0;
    case WM_OPEN_TAB_BY_NAME: {
      SetController(nullptr);
      std::unique_ptr<CString> name(reinterpret_cast<CString*>(wParam));
      const CString wanted = name ? *name : CString();
      CControlUI* found = nullptr;
      if (auto* row = static_cast<CContainerUI*>(m_pm.FindControl("MainOption"))) {
        found = m_pm.FindSubControlByName(row, wanted.GetString());
      }
      m_pCurrentOption = AsOption(found);
      if (m_pCurrentOption != nullptr) {
        Reselect(m_pCurrentOption);
      } else {
        VEK_LOG(LOG_ERROR, "Fail to findControl under MainOption, controlname=%s", wanted.GetString());
      }
      return 1;
    }
    case WM_OPEN_TEACHER_PAGE:
      OpenTeacherPage(CUserUtil::GetCurrentUserInfo().Account, "Homework", false);
      bHandled = FALSE;
      return 1;
    case WM_RETURN_TO_MAIN: return OnReturnToMain(wParam, lParam);
    case WM_SHOW_HOME_PAGE: {
      VEK_LOG(LOG_INFO, "OnJumpToHomePage begin");
      ShowLayout(1);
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
      m_pCurrentOption = wrongbook;
      if (wrongbook != nullptr) {
        AttachOptionValue(wrongbook, static_cast<int>(wParam));
        Reselect(wrongbook);
      }
      return 1;
    }
    default: return 0;
  }
}

void CMainFrameWnd::OpenMePage(int entry) {
  FrameUtil::PostMainMessage1246("Me", false);
  ControllerInputs inputs;
  inputs.paintManager = &m_pm;
  SetController(ControllerMakers::Make("CMeWndController", inputs));
  if (m_pCurrentOption != nullptr && m_pCurrentOption->IsSelected()) m_pCurrentOption->Selected(false, false);
  PutPage(new CCommonControlUI("Me"));
  if (entry == 2 || entry == 3 || entry == 4) {
    // The selection reaches the new controller, which shows the profile.
    if (COptionUI* profile = AsOption(m_pm.FindControl("Me_Profile"))) profile->Selected(true);
    if (CControlUI* title = m_pm.FindControl("Me_LblTitle")) title->SetText("我的资料");
  }
  const char* button = entry == 3 ? "Me_MyInfoModifyEmail" : entry == 4 ? "Me_MyInfoChangePhone" : nullptr;
  if (button != nullptr && m_pController != nullptr) {
    TNotifyUI click;
    click.sType = "click";
    click.pSender = m_pm.FindControl(button);
    if (click.pSender != nullptr) {
      CString prefix, suffix;
      int number = 0;
      CWndController::SplitControlName(CString(button), prefix, suffix, number);
      m_pController->Notify(suffix, number, click);
    }
  }
}

void CMainFrameWnd::OpenTeacherPage(const CString& accountId, const CString& returnPage, bool changeMode) {
  ControllerInputs inputs;
  inputs.paintManager = &m_pm;
  inputs.typeText = accountId;
  CWndController* teacher = ControllerMakers::Make("CTeacherWndController", inputs);
  if (auto* page = dynamic_cast<CTeacherWndController*>(teacher)) page->SetChangeMode(changeMode);
  SetController(teacher);
  PutPage(new CCommonControlUI("Teacher"));
  if (m_pCurrentOption != nullptr && CString(m_pCurrentOption->GetName()) == "Homework" &&
      m_pCurrentOption->IsSelected()) {
    m_pCurrentOption->Selected(false, false);
  }
  if (m_pController == nullptr) return;
  auto* page = new CString(returnPage);
  TNotifyUI init;
  init.sType = "InitTeacherWnd";
  init.wParam = reinterpret_cast<WPARAM>(page);
  m_pController->Notify(CString("InitTeacherWnd"), 0, init);
}

LRESULT CMainFrameWnd::OnReturnToMain(WPARAM wParam, LPARAM lParam) {
  CWndController* controller = m_pController;
  if (controller == nullptr) return 0;
  ReturnToHomework(controller, wParam, lParam);
  ReturnToWrite(controller, wParam, lParam);
  ReturnToExamine(controller, wParam, lParam);
  const bool reshown = ReshowCcPaperFrame(controller, wParam, lParam) == 0;
  ReturnToStudyCenter(controller, wParam, lParam);
  ReturnToSkillAdvance(controller, wParam, lParam);
  if (ReshowDubList(controller, wParam, lParam)) return 1;
  if (reshown) return 1;
  HWND front = ::GetForegroundWindow();
  RECT mine{}, theirs{};
  if (front != nullptr && front != m_hWnd && ::GetWindowRect(front, &theirs) && ::GetWindowRect(m_hWnd, &mine) &&
      theirs.right == mine.right && theirs.left > 0 && theirs.top > 0) {
    ::SetWindowPos(m_hWnd, nullptr, theirs.left, theirs.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  ::ShowWindow(m_hWnd, SW_SHOW);
  ::SetForegroundWindow(m_hWnd);
  if (m_pController != nullptr) m_pController->CloseFrames();
  return 1;
}

int CMainFrameWnd::ReturnToHomework(CWndController* controller, WPARAM, LPARAM lParam) {
  if (!ControllerMakers::IsInstanceOf("CHomeworkWndController", controller)) return 0;
  if (auto* homework = dynamic_cast<CHomeworkWndController*>(controller)) StopHomeworkTiming(homework->CurrentHomeworkId());
  if (lParam == 0) ::PostMessage(m_hWnd, WM_REFRESH_HOMEWORK_TABS, 0, 0);
  return 0;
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
  if (m_pController != nullptr) m_pController->CloseFrames();
  CWindowWnd* page = FrameUtil::OpenHomeworkHomePage(setId, homeworkId, flag);
  if (page == nullptr || !::IsWindow(page->GetHWND())) {
    VEK_LOG(LOG_ERROR, "the homework home page could not be opened");
    return 1;
  }
  ::ShowWindow(m_hWnd, SW_HIDE);
  ::ShowWindow(page->GetHWND(), SW_SHOW);
  return 1;
}

// The use time of a homework ends when the student comes back from it, unless an item of a
// homework still runs (the item windows' flag; the homework-mode flag only names the score
// tables and stays set after a homework's scores were synchronised); homework of the types 10
// and 12 are not timed here.
void CMainFrameWnd::StopHomeworkTiming(const CString& homeworkId) {
  if (VekGlobal::itemWindowRunning.load()) return;
  if (homeworkId.IsEmpty() || homeworkId == "0") return;
  tag_HomeworkItem item;
  HomeworkList::LoadHomework(homeworkId, item);
  if (item.Type == 10 || item.Type == 12) return;
  CHomeworkTime::Instance()->SetEnd(homeworkId, false, false, true);
}

// The study centre and the skill advance reload what a practice may have changed (each
// controller's refresh knows its own views).
int CMainFrameWnd::ReturnToStudyCenter(CWndController* controller, WPARAM, LPARAM) {
  if (ControllerMakers::IsInstanceOf("CStudyCenterController", controller)) controller->Refresh();
  return 0;
}

int CMainFrameWnd::ReturnToSkillAdvance(CWndController* controller, WPARAM, LPARAM) {
  if (ControllerMakers::IsInstanceOf("CSkillAdvanceController", controller)) controller->Refresh();
  return 0;
}

int CMainFrameWnd::ReturnToWrite(CWndController* controller, WPARAM, LPARAM) {
  if (ControllerMakers::IsInstanceOf("CWriteWndController", controller)) ReselectModuleTab();
  return 0;
}

int CMainFrameWnd::ReturnToExamine(CWndController* controller, WPARAM, LPARAM) {
  if (!ControllerMakers::IsInstanceOf("CExamineWndController", controller)) return 0;
  if (VekGlobal::Config().ExamSimModeVersion == "1") CenterWindow();
  ReselectModuleTab();
  return 0;
}

int CMainFrameWnd::ReshowCcPaperFrame(CWndController* controller, WPARAM, LPARAM) {
  CWindowWnd* frame = controller->FindFrame(WM_OPEN_CC_PAPER);
  if (frame == nullptr || !::IsWindow(frame->GetHWND()) || ::IsWindowVisible(frame->GetHWND())) return -1;
  ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
  controller->CloseOtherFrames(WM_OPEN_CC_PAPER);
  ::ShowWindow(frame->GetHWND(), SW_SHOW);
  ::SetForegroundWindow(frame->GetHWND());
  return 0;
}

bool CMainFrameWnd::ReshowDubList(CWndController*, WPARAM, LPARAM) {
  if (::FindWindow("DubListFrame", nullptr) == nullptr) return false;
  auto request = std::make_unique<MainWndMsgParam>();
  request->recreate = false;
  request->followUpMsg = WM_REFRESH_LIST;
  msgpayload::Post<WM_OPEN_DUB_LIST>(m_hWnd, std::move(request));
  return true;
}

// ---- title-bar items and badges --------------------------------------------------------------

LRESULT CMainFrameWnd::OnTitleBarItems(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  switch (uMsg) {
    case WM_MAIL_BOUND: OnMailBindingChanged(); return 0;
    case WM_TRACK_OPTION: ShowTrackOption(static_cast<int>(wParam)); return 0;
    case WM_OPEN_MESSAGE_WINDOW: return OnOpenMessageWindow(uMsg, wParam, lParam, bHandled);
    case WM_WRONGBOOK_BADGES:
      bHandled = TRUE;
      m_wrongbookBadges.Refresh();
      return 1;
    default: return 0;
  }
}

void CMainFrameWnd::OnMailBindingChanged() {
  if (VekGlobal::specialAccount.load()) {
    if (CControlUI* phone = m_pm.FindControl("ChangePhoneLayout")) phone->SetVisible(false);
    return;
  }
  CControlUI* mail = m_pm.FindControl("Main_Mail");
  if (mail == nullptr) return;
  if (VekGlobal::ActiveUser().Mail.IsEmpty()) {
    mail->SetToolTip("未绑定安全邮箱，点击绑定");
    mail->SetAttribute("bkimage", "NewMain\\Icon_Mail_Gray.png");
  } else {
    mail->SetToolTip("已绑定安全邮箱，点击修改");
    mail->SetAttribute("bkimage", "NewMain\\Icon_Mail.png");
  }
}

void CMainFrameWnd::ShowTrackOption(int value) {
  if (CControlUI* track = m_pm.FindControl("Track")) track->SetVisible(value == 1);
}

LRESULT CMainFrameWnd::OnOpenMessageWindow(UINT, WPARAM, LPARAM, BOOL&) {
  if (::IsWindow(m_messageWnd)) return 0;
  CWindowWnd* frame = FrameUtil::CreateMessageFrame(m_hWnd);
  m_messageWnd = frame != nullptr ? frame->GetHWND() : nullptr;
  return 0;
}
