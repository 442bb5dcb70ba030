// Page switching by navigation option: the main tab bar, the homework, wrongbook, notebook and
// message tabs, and the period and grade options of the identity layout. Each case empties the
// page container "SortOption", adds its page, records the current option and replaces the
// controller, which then gets its first notification.
#include <cstdlib>

#include "client/core/window_openers_front.h"
#include "client/core/log.h"
#include "client/core/main_requests.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/homework_wnd_controller.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/mainframe/one_of.h"
#include "client/server/homework_list_load.h"
#include "client/server/net_check.h"
#include "client/ui/common_control_ui.h"
#include "client/ui/frame_controls.h"
#include "platform/win/job_executor.h"

using namespace DuiLib;

namespace {

// Whether the current account belongs to a class.
bool InClass(const ResourceRows& rows) {
  const CString classId = rows.GetCurrentUserInfo().ClassID;
  return !classId.IsEmpty() && classId != "0";
}

using mainframe::OneOf;

}  // namespace

void CMainFrameWnd::OnSelectChanged(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  if (sender == nullptr) return;
  const CString name(sender->GetName());
  CControlUI* parentControl = sender->GetParent();
  const CString parent = parentControl != nullptr ? CString(parentControl->GetName()) : CString();
  if (OneOf(parent, {"MainOption", "HomeworkLayout", "WrongbookLayout", "NewNotebookLayout"})) {
    MainRequests::PostMainMessage1246(m_openers.MainWindow(), name.GetString(), false);
  }

  if (parent == "MainOption" && OneOf(name, {"Tbxl", "Zxxl", "Mnks"})) {
    m_pages.ShowTrainingPage(name, msg);
    return;
  }
  if (parent == "HomeworkLayout" && name == "Homework") {
    SelectHomeworkPage(msg);
    return;
  }
  if (parent == "MainOption" && name == "Homepage") {
    m_pages.ShowHomePage(msg);
    return;
  }
  if (parent == "MessageLayout" && name == "Message") {
    m_pages.ShowMessagePage(msg);
    return;
  }
  if (FindParentControl(sender, "LyPeriod", 1) != nullptr) {
    CString digits = name;
    digits.Replace("OpPeriod", "");
    m_identity.OnPeriodSelected(std::atoi(digits.GetString()));
    return;
  }
  if (FindParentControl(sender, "tbPeriod", 1) != nullptr) {
    m_identity.OnGradeSelected(CString(sender->GetText()));
    return;
  }

  if (name == "OptionMore") return;
  if (parent == "MainOption" && name == "Track") {
    m_pages.SetCurrentOption(sender);
  } else if (parent == "WrongbookLayout" && name == "Wrongbook") {
    m_pages.ShowWrongbookPage(PageRouter::TakeOptionValue(sender, 0) != 0);
    return;
  } else if (parent == "WrongbookLayout" && name == "Keybook") {
    m_pages.ShowKeybookPage(msg);
    return;
  } else if (parent == "NewNotebookLayout" && name == "NewNotebook") {
    m_pages.ShowNewNotebookPage(msg);
    return;
  } else if (parent == "KeybookOption") {
    m_pages.OnKeybookOption(name);
  } else if (name == "OpStudyCenter") {
    m_pages.ShowStudyCenterPage(msg);
  } else if (name == "OpSkillAdvance") {
    m_pages.ShowSkillAdvancePage(msg);
  }
  RouteNotify(msg);
}

void CMainFrameWnd::SelectHomeworkPage(TNotifyUI& msg) {
  m_pages.SetCurrentOption(msg.pSender);
  m_pages.SetController(nullptr);
  m_pages.CreateController("Homework", "");
  auto* container = static_cast<CContainerUI*>(m_pm.FindControl("SortOption"));
  if (container == nullptr) {
    VEK_LOG(LOG_ERROR, "pLayoutControl == NULL");
    return;
  }
  container->RemoveAll();
  m_titleBar.ShowHomeworkDotByCount(m_run.homeworkToDo.load());

  // The list request is a job of its own executor while the loading window runs modally here; the
  // job closes the window, and its result is read once the job has ended (its requests are
  // bounded).
  bool listed = false;
  win::JobExecutor request(win::WorkerPool::kForever, 1);
  request.Run([&listed, this] {
    listed = RequestHomeworkListNow(m_services.requests, m_run.homeworkToDo);
    m_openers.CloseLoading(0);
  });
  m_openers.ShowLoading(m_hWnd, 1000, 0);
  request.WaitIdle(win::WorkerPool::kForever);
  const bool counted = !listed && RequestHomeworkCountsNow(m_services.requests, m_run.homeworkToDo);

  CControlUI* page = nullptr;
  if (!CNetCheck::IsNetworkAvailable(m_services.requests.network)) {
    page = new CCommonControlUI("Homework\\Homework_NoNetwork");
    container->Add(page);
  } else if (listed || (counted && InClass(ResourceRows::Of(m_services)))) {
    page = new CCommonControlUI("Homework");
    container->Add(page);
    if (!listed) {
      if (CControlUI* refresh = m_pm.FindSubControlByName(page, "LyRefreshHomoworkButton")) refresh->SetVisible(false);
    }
  } else if (!m_session.Get().special) {
    ::PostMessage(m_hWnd, WM_OPEN_TEACHER_PAGE, 0, 0);
    return;
  } else {
    page = new CCommonControlUI("Homework\\Homework_NoTeacher");
    if (CControlUI* add = m_pm.FindSubControlByName(page, "Homework_AddTeacher2")) add->SetVisible(false);
    container->Add(page);
    if (CControlUI* text = m_pm.FindSubControlByName(page, "ItemText")) text->SetText("暂未加入班级");
  }
  if (m_controllerMakers.IsInstanceOf("CHomeworkWndController", m_pages.Current())) SelectHomeworkSubTab();
}

// The sub-tab message 1215 keeps while it reselects the homework option.
void CMainFrameWnd::SelectHomeworkSubTab() {
  if (auto* homework = dynamic_cast<CHomeworkWndController*>(m_pages.Current())) homework->SelectTabByIndex(m_pendingHomeworkTab);
}
