// The main window's page routing: the controller factory, the page openers that fill the page
// container "SortOption", and the controller-specific refreshes of a return to the main window.
// Controllers come from the run's registry of controller makers the router is handed (each
// module feature registers its class there); a page whose controller class is not registered
// shows without one.
#include "client/mainframe/page_router.h"

#include <cstdint>
#include <memory>
#include <string>

#include "client/core/window_openers_front.h"
#include "client/core/homework_time.h"
#include "client/core/main_requests.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/module_names.h"
#include "client/core/program_config.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/homework_list.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/homepage_handler.h"
#include "client/mainframe/homework_wnd_controller.h"
#include "client/mainframe/teacher_wnd_controller.h"
#include "client/mainframe/wnd_controller.h"
#include "client/mainframe/wrongbook_badges.h"
#include "client/server/net_check.h"
#include "client/ui/common_control_ui.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/frame_controls.h"

using namespace DuiLib;

namespace {

// An attached option value is kept in the option's tag with this marker bit, so that an
// attached 0 differs from no value.
constexpr UINT_PTR kAttachedMarker = UINT_PTR{1} << 32;

// GetInterface returns null for a control that is not an option, so a null control and a wrong
// type both give null.
COptionUI* AsOption(CControlUI* control) {
  return control != nullptr ? static_cast<COptionUI*>(control->GetInterface("Option")) : nullptr;
}

}  // namespace

// The router owns the current controller; going through SetController deletes it.
PageRouter::~PageRouter() { SetController(nullptr); }

void PageRouter::Bind(HWND main) {
  main_ = main;
  // FindControl searches the loaded layout, so Bind has to run after the layout is built; a
  // missing button leaves return_ null, which OnReturnClick allows for.
  return_ = pm_.FindControl("Return");
}

// The old controller is deleted before the new one is stored, so the argument must not be the
// current controller. The type is cleared here, which is why CreateController records it
// afterwards.
void PageRouter::SetController(CWndController* controller) {
  delete controller_;
  controller_ = controller;
  controllerType_.Empty();
}

void PageRouter::SetCurrentOption(CControlUI* control) { option_ = AsOption(control); }

void PageRouter::AttachOptionValue(CControlUI* option, int value) {
  // The cast to 32 bits stops a negative value from spreading its sign into the bits above the
  // marker: -1 is stored as 0x1FFFFFFFF and 0 as 0x100000000. The tag must be 64 bits wide for
  // this.
  if (option != nullptr) option->SetTag(kAttachedMarker | static_cast<std::uint32_t>(value));
}

// Reading consumes the value: the tag returns to 0, so a second call yields the fallback. The low
// 32 bits of 0x1FFFFFFFF come back as -1, while an unmarked tag yields the fallback and is left
// alone.
int PageRouter::TakeOptionValue(CControlUI* option, int fallback) {
  if (option == nullptr || (option->GetTag() & kAttachedMarker) == 0) return fallback;
  const int value = static_cast<int>(static_cast<std::uint32_t>(option->GetTag() & 0xFFFFFFFFu));
  option->SetTag(0);
  return value;
}

// ---- the controller factory ----------------------------------------------------------------------

void PageRouter::CreateController(CString moduleName, CString moduleText) {
  moduleText = ModuleNames::GetModuleTypeByName(moduleText);
  const ControllerRow* row = FindControllerRow(moduleName);
  // An unknown module name returns here and leaves the current controller in place.
  if (row == nullptr) return;
  const CString typeText = row->fixedType != nullptr ? CString(row->fixedType) : moduleText;
  // The current controller is kept; the read-write one only for its own module type (the
  // read-write tabs of both types share its class, and a kept "12" listed the wrong papers).
  if (controllerMakers_.IsInstanceOf(row->classKey, controller_) &&
      (std::string(row->classKey) != "CWriteWndController" || typeText == controllerType_)) {
    return;
  }
  SetController(nullptr);
  ControllerInputs inputs;
  inputs.typeText = typeText;
  inputs.paintManager = &pm_;
  inputs.homepageHandler = handlers_.homepage;
  inputs.studyInfoHandler = handlers_.studyInfo;
  controller_ = MakeController(row->classKey, inputs);
  // Set last because SetController has emptied it; the comparison above needs the type of the
  // controller now in place.
  controllerType_ = typeText;
}

CWndController* PageRouter::CreateTrainingController(const CString& name) {
  const char* classKey = name == "Tbxl"   ? "CTbxlWndController"
                         : name == "Mnks" ? "CMnksWndController"
                         : name == "Zxxl" ? "CZxxlWndController"
                                          : nullptr;
  if (classKey == nullptr) return nullptr;
  ControllerInputs inputs;
  inputs.paintManager = &pm_;
  return MakeController(classKey, inputs);
}

void PageRouter::OpenModuleController(const CString& pageName, TNotifyUI& msg, const CString& moduleText) {
  CreateController(pageName, moduleText);
  if (controller_ == nullptr) return;
  msg.sType = "no_col_init";
  // The module text reaches the controller through the sender's user data, which must be set
  // before Notify. The caller's msg is altered as well: its type becomes no_col_init.
  if (msg.pSender != nullptr) msg.pSender->SetUserData(moduleText);
  controller_->Notify(CString(), 0, msg);
}

void PageRouter::SendFirstNotification(const char* type, CControlUI* sender) {
  if (controller_ == nullptr) return;
  TNotifyUI msg;
  msg.sType = type;
  msg.pSender = sender;
  controller_->Notify(CString(), 0, msg);
}

// Takes ownership of the page: it goes to the container or, when there is none, is deleted here. A
// null page just empties the container.
bool PageRouter::PutPage(CControlUI* page) {
  auto* container = static_cast<CContainerUI*>(pm_.FindControl("SortOption"));
  if (container == nullptr) {
    delete page;
    return false;
  }
  // DuiLib's RemoveAll normally deletes the children, so pointers into the previous page must not
  // be used after this.
  container->RemoveAll();
  if (page != nullptr) container->Add(page);
  return true;
}

bool PageRouter::PutLayoutPage(const char* layoutFile) {
  CDialogBuilderCallbackEx callback;
  CDialogBuilder builder;
  // A layout that cannot be built comes back from the builder as null, which leaves the container
  // empty.
  return PutPage(builder.Create(layoutFile, nullptr, &callback, &pm_, nullptr));
}

// The inputs arrive by value and the run-wide members are then overwritten, so callers fill in
// just what differs per page. The paint manager is not among those members and has to be set by
// the caller. The pointers are borrowed, so a controller must not outlive what they point to.
CWndController* PageRouter::MakeController(const char* classKey, ControllerInputs inputs) const {
  inputs.services = &services_;
  inputs.openers = openers_;
  inputs.controllers = &controllers_;
  inputs.studyPlans = &studyPlans_;
  inputs.currentStudyPlan = &currentStudyPlan_;
  inputs.run = &run_;
  inputs.session = &session_;
  inputs.dubs = &dubs_;
  inputs.study = &study_;
  inputs.config = &config_;
  inputs.adverts = &adverts_;
  inputs.frameMakers = &makers_;
  return controllerMakers_.Make(classKey, inputs);
}

void PageRouter::InstallPageController(const char* classKey, ControllerInputs inputs, TNotifyUI& msg,
                                       const char* type, std::shared_ptr<CMainHandler> handler) {
  option_ = AsOption(msg.pSender);
  inputs.paintManager = inputs.paintManager != nullptr ? inputs.paintManager : &pm_;
  SetController(MakeController(classKey, inputs));
  if (controller_ == nullptr) return;
  // The handler is attached before the first notification, since that notification may already
  // need it.
  if (handler) controller_->SetHandler(std::move(handler));
  msg.sType = type;
  controller_->Notify(CString(), 0, msg);
}

// ---- the page openers ----------------------------------------------------------------------------

void PageRouter::ShowTrainingPage(const CString& name, TNotifyUI& msg) {
  if (!::IsWindow(main_)) return;
  // The page goes in before the controller is initialised, so that init can find the page's
  // controls.
  PutPage(new CCommonControlUI(name));
  option_ = AsOption(msg.pSender);
  SetController(CreateTrainingController(name));
  if (controller_ != nullptr) {
    msg.sType = "init";
    controller_->Notify(CString(), 0, msg);
  }
}

void PageRouter::ShowHomePage(TNotifyUI& msg) {
  // The home page handler keeps its page across switches: built once, then put back. The
  // leaving controller hands the page back first.
  SetController(nullptr);
  auto* home = handlers_.homepage.get();
  CControlUI* page = home != nullptr ? home->GetPage() : nullptr;
  if (page != nullptr) {
    page->SetVisible(true);
    PutPage(page);
  } else {
    page = new CCommonControlUI("Homepage");
    PutPage(page);
  }
  if (home != nullptr) home->SetPage(page);
  ControllerInputs inputs;
  inputs.homepageHandler = handlers_.homepage;
  InstallPageController("CHomepageWndController", inputs, msg, "InitHomepage");
}

void PageRouter::ShowMessagePage(TNotifyUI& msg) {
  PutPage(new CCommonControlUI("Message"));
  InstallPageController("CMessageWndController", ControllerInputs{}, msg, "InitMessage");
}

void PageRouter::ShowStudyInfoPage(TNotifyUI&) {
  PutPage(new CCommonControlUI("StudyInfo"));
  ControllerInputs inputs;
  inputs.paintManager = &pm_;
  inputs.studyInfoHandler = handlers_.studyInfo;
  SetController(MakeController("CStudyInfoWndController", inputs));
  SendFirstNotification("InitWindow", nullptr);
  MainRequests::PostMainMessage1246(openers_.MainWindow(), "StudyInfo", true);
}

void PageRouter::ShowWrongbookPage(bool flag) {
  wrongbook_.MarkOpened();
  PutPage(new CCommonControlUI("Wrongbook"));
  CControlUI* mainOption = pm_.FindControl("MainOption");
  // This page can be opened from the keybook without a sender of its own, so the option is looked
  // up below MainOption; if it is not found, option_ becomes null and a return click has nothing
  // to reselect.
  option_ = AsOption(mainOption != nullptr ? pm_.FindSubControlByName(mainOption, "Wrongbook") : nullptr);
  ControllerInputs inputs;
  inputs.paintManager = &pm_;
  inputs.typeText = flag ? "1" : "0";  // the wrongbook controller's flag
  SetController(MakeController("CWrongbookWndController", inputs));
  SendFirstNotification("InitMessage", nullptr);
}

void PageRouter::ShowKeybookPage(TNotifyUI& msg) {
  PutPage(new CCommonControlUI("Keybook"));
  option_ = AsOption(msg.pSender);
}

void PageRouter::OnKeybookOption(const CString& optionName) {
  CControlUI* sort = pm_.FindControl("SortOption");
  CControlUI* content = sort != nullptr ? pm_.FindSubControlByName(sort, "LyContent") : nullptr;
  if (auto* box = content != nullptr ? static_cast<CContainerUI*>(content->GetInterface("Container")) : nullptr) {
    // The old content is removed whichever option was chosen; OpWrongbook then replaces the whole
    // page, while another name leaves the area empty.
    box->RemoveAll();
  }
  if (optionName == "OpWrongbook") ShowWrongbookPage(false);
}

void PageRouter::ShowNewNotebookPage(TNotifyUI& msg) {
  if (CControlUI* marker = pm_.FindControl("NewNotebook_New")) marker->SetVisible(false);
  PutLayoutPage("Layout\\NewNotebook.xml");
  InstallPageController("CNewNotebookWndController", ControllerInputs{}, msg, "InitMessage");
}

void PageRouter::ShowStudyCenterPage(TNotifyUI& msg) {
  PutLayoutPage("Layout\\StudyCenter.xml");
  InstallPageController("CStudyCenterController", ControllerInputs{}, msg, "init", handlers_.main);
}

void PageRouter::ShowSkillAdvancePage(TNotifyUI& msg) {
  PutLayoutPage("Layout\\SkillAdvance.xml");
  InstallPageController("CSkillAdvanceController", ControllerInputs{}, msg, "init");
}

void PageRouter::OpenMePage(int entry) {
  MainRequests::PostMainMessage1246(openers_.MainWindow(), "Me", false);
  ControllerInputs inputs;
  inputs.paintManager = &pm_;
  SetController(MakeController("CMeWndController", inputs));
  if (option_ != nullptr && option_->IsSelected()) option_->Selected(false, false);
  PutPage(new CCommonControlUI("Me"));
  if (entry == 2 || entry == 3 || entry == 4) {
    // The selection reaches the new controller, which shows the profile.
    if (COptionUI* profile = AsOption(pm_.FindControl("Me_Profile"))) profile->Selected(true);
    if (CControlUI* title = pm_.FindControl("Me_LblTitle")) title->SetText("我的资料");
  }
  // Entry 3 selects the profile and then presses the e-mail button, entry 4 the phone button, and
  // entry 2 stops at the profile.
  const char* button = entry == 3 ? "Me_MyInfoModifyEmail" : entry == 4 ? "Me_MyInfoChangePhone" : nullptr;
  if (button != nullptr && controller_ != nullptr) {
    TNotifyUI click;
    click.sType = "click";
    click.pSender = pm_.FindControl(button);
    if (click.pSender != nullptr) {
      CString prefix, suffix;
      int number = 0;
      // The click is delivered straight to the controller, so the name is split here into the
      // suffix and number that are passed to Notify.
      CWndController::SplitControlName(CString(button), prefix, suffix, number);
      controller_->Notify(suffix, number, click);
    }
  }
}

void PageRouter::OpenTeacherPage(const CString& accountId, const CString& returnPage, bool changeMode) {
  ControllerInputs inputs;
  inputs.paintManager = &pm_;
  inputs.typeText = accountId;
  CWndController* teacher = MakeController("CTeacherWndController", inputs);
  // The mode is set while the controller is still a local, before InitTeacherWnd reaches it; the
  // cast also covers a null result.
  if (auto* page = dynamic_cast<CTeacherWndController*>(teacher)) page->SetChangeMode(changeMode);
  SetController(teacher);
  PutPage(new CCommonControlUI("Teacher"));
  if (option_ != nullptr && CString(option_->GetName()) == "Homework" && option_->IsSelected()) {
    option_->Selected(false, false);
  }
  if (controller_ == nullptr) return;
  // The string is allocated after the null check because nothing here frees it: ownership goes to
  // the receiver of InitTeacherWnd through wParam.
  auto* page = new CString(returnPage);
  TNotifyUI init;
  init.sType = "InitTeacherWnd";
  init.wParam = reinterpret_cast<WPARAM>(page);
  controller_->Notify(CString("InitTeacherWnd"), 0, init);
}

void PageRouter::OpenClassPageFromMe(const CString& name) {
  if (!CNetCheck::CheckNetworkWithTip(openers_, services_.requests.network)) return;
  CString accountId = ResourceRows::Of(services_).GetCurrentUserInfo().Account;
  // The two Me_MyInfo names use the user's own account. Other names may carry an account number: a
  // split number of 12 replaces the account with "12", and 0 keeps the user's own.
  if (name.Find("Me_MyInfoAddClass") < 0 && name.Find("Me_MyInfoChangeClass") < 0) {
    CString prefix, suffix;
    int number = 0;
    CWndController::SplitControlName(name, prefix, suffix, number);
    if (number > 0) accountId.Format("%d", number);
  }
  // Me_MyInfoChangeClass does not contain the text Me_ChangeClass, so both names have to be
  // tested.
  const bool change = name.Find("Me_ChangeClass") >= 0 || name.Find("Me_MyInfoChangeClass") >= 0;
  OpenTeacherPage(accountId, "Me", change);
}

void PageRouter::ReselectModuleTab() {
  COptionUI* selected = FrameUtil::FindSelectedOption(&pm_, "FloatSortItems");
  if (selected != nullptr) {
    // An option that is already selected ignores a second selection, so it is cleared first to
    // make its notification fire again and reload the tab.
    selected->Selected(false);
    selected->Selected(true);
    return;
  }
  // Without a selected tab the controller gets the same notification type as when
  // OpenModuleController opens a module, with the Return button as sender.
  SendFirstNotification("no_col_init", return_);
}

void PageRouter::OnReturnClick() {
  if (return_ != nullptr && CString(return_->GetUserData()) == "Me") return;  // the Me page
  // The homework page goes back to its Homework_Expired option instead of reselecting the main
  // tab, hence the early return.
  if (controllerMakers_.IsInstanceOf("CHomeworkWndController", controller_)) {
    if (COptionUI* option = AsOption(pm_.FindControl("Homework_Expired"))) option->Selected(true);
    return;
  }
  if (option_ != nullptr) {
    option_->Selected(false);
    option_->Selected(true);
  }
}

// ---- a return to the main window -----------------------------------------------------------------

bool PageRouter::RunReturnRefreshes(WPARAM, LPARAM lParam, const std::function<void()>& centreMain) {
  CWndController* controller = controller_;
  if (controller == nullptr) return false;
  // The controller's class decides which of the ReturnTo steps act; the two reshow steps run for
  // whatever controller is current. A true result means that a paper frame or the dub list was
  // brought back.
  ReturnToHomework(controller, lParam);
  ReturnToWrite(controller);
  ReturnToExamine(controller, centreMain);
  const bool reshown = ReshowCcPaperFrame(controller) == 0;
  ReturnToStudyCenter(controller);
  ReturnToSkillAdvance(controller);
  if (ReshowDubList()) return true;
  return reshown;
}

void PageRouter::ReturnToHomework(CWndController* controller, LPARAM lParam) {
  if (!controllerMakers_.IsInstanceOf("CHomeworkWndController", controller)) return;
  if (auto* homework = dynamic_cast<CHomeworkWndController*>(controller)) StopHomeworkTiming(homework->CurrentHomeworkId());
  // Posted rather than sent, so the tabs refresh after this return has been handled; a non-zero
  // lParam suppresses it.
  if (lParam == 0) ::PostMessage(main_, WM_REFRESH_HOMEWORK_TABS, 0, 0);
}

// The use time of a homework ends when the student comes back from it, unless an item of a
// homework still runs (the item windows' flag; the homework-mode flag only names the score
// tables and stays set after a homework's scores were synchronised); homework of the types 10
// and 12 are not timed here.
void PageRouter::StopHomeworkTiming(const CString& homeworkId) {
  if (run_.itemWindowRunning.load()) return;
  if (homeworkId.IsEmpty() || homeworkId == "0") return;
  tag_HomeworkItem item;
  HomeworkList::LoadHomework(homeworkId, item);
  if (item.Type == 10 || item.Type == 12) return;
  homeworkTime_.SetEnd(homeworkId, false, false, true);
}

// The study centre and the skill advance reload what a practice may have changed (each
// controller's refresh knows its own views).
void PageRouter::ReturnToStudyCenter(CWndController* controller) const {
  if (controllerMakers_.IsInstanceOf("CStudyCenterController", controller)) controller->Refresh();
}

void PageRouter::ReturnToSkillAdvance(CWndController* controller) const {
  if (controllerMakers_.IsInstanceOf("CSkillAdvanceController", controller)) controller->Refresh();
}

void PageRouter::ReturnToWrite(CWndController* controller) {
  if (controllerMakers_.IsInstanceOf("CWriteWndController", controller)) ReselectModuleTab();
}

void PageRouter::ReturnToExamine(CWndController* controller, const std::function<void()>& centreMain) {
  if (!controllerMakers_.IsInstanceOf("CExamineWndController", controller)) return;
  if (config_.Get().ExamSimModeVersion == "1" && centreMain) centreMain();
  ReselectModuleTab();
}

int PageRouter::ReshowCcPaperFrame(CWndController* controller) {
  CWindowWnd* frame = controller->FindFrame(WM_OPEN_CC_PAPER);
  // The result -1 means nothing was reshown: there is no paper frame, its window is gone, or it is
  // already visible.
  if (frame == nullptr || !::IsWindow(frame->GetHWND()) || ::IsWindowVisible(frame->GetHWND())) return -1;
  ::ShowWindow(main_, SW_SHOWNOACTIVATE);
  // The other frames are closed before the hidden paper frame is shown, so that it comes back
  // alone.
  controller->CloseOtherFrames(WM_OPEN_CC_PAPER);
  ::ShowWindow(frame->GetHWND(), SW_SHOW);
  ::SetForegroundWindow(frame->GetHWND());
  return 0;
}

bool PageRouter::ReshowDubList() {
  if (::FindWindow("DubListFrame", nullptr) == nullptr) return false;
  auto request = std::make_unique<MainWndMsgParam>();
  // With recreate false the open list is kept, and the follow-up message refreshes it; the request
  // is moved into the posted message, so it must not be used here afterwards.
  request->recreate = false;
  request->followUpMsg = WM_REFRESH_LIST;
  msgpayload::Post<WM_OPEN_DUB_LIST>(main_, std::move(request));
  return true;
}
