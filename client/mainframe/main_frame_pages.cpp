// The controller factory and the page openers of the main window: the page container
// "SortOption" gets the module's page, the current controller is replaced and the new one gets
// its first notification. Controllers come from ControllerMakers (each module feature registers
// its class); a page whose controller class is not registered shows without one.
#include <cstdint>

#include "client/core/frame_util.h"
#include "client/core/module_names.h"
#include "client/db/user_tables.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/ui/common_control_ui.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/frame_controls.h"

using namespace DuiLib;

namespace {

// An attached option value is kept in the option's tag with this marker bit, so that an
// attached 0 differs from no value.
constexpr UINT_PTR kAttachedMarker = UINT_PTR{1} << 32;

}  // namespace

// The value goes through a 32-bit unsigned type so that a negative one is not sign-extended over
// the marker: -1 is stored as 0x1FFFFFFFF, and 0 as 0x100000000.
void CMainFrameWnd::AttachOptionValue(CControlUI* option, int value) {
  if (option != nullptr) option->SetTag(kAttachedMarker | static_cast<std::uint32_t>(value));
}

// Reading consumes the value: the tag is reset to 0, so a second call returns the fallback until
// AttachOptionValue is called again. The low 32 bits are cast back to int, which turns 0xFFFFFFFF
// into -1.
int CMainFrameWnd::TakeOptionValue(CControlUI* option, int fallback) {
  if (option == nullptr || (option->GetTag() & kAttachedMarker) == 0) return fallback;
  const int value = static_cast<int>(static_cast<std::uint32_t>(option->GetTag() & 0xFFFFFFFFu));
  option->SetTag(0);
  return value;
}

// A module name without a row leaves the current controller in place. The row's fixed type, when
// it has one, overrides the type derived from moduleText.
void CMainFrameWnd::CreateController(CString moduleName, CString moduleText) {
  moduleText = ModuleNames::GetModuleTypeByName(moduleText);
  const ControllerRow* row = FindControllerRow(moduleName);
  if (row == nullptr) return;
  const CString typeText = row->fixedType != nullptr ? CString(row->fixedType) : moduleText;
  // The current controller is kept; the read-write one only for its own module type (the
  // read-write tabs of both types share its class, and a kept "12" listed the wrong papers).
  if (ControllerMakers::IsInstanceOf(row->classKey, m_pController) &&
      (std::string(row->classKey) != "CWriteWndController" || typeText == m_controllerType)) {
    return;
  }
  // The previous controller goes through SetController before m_pController is assigned directly
  // below.
  SetController(nullptr);
  ControllerInputs inputs;
  inputs.typeText = typeText;
  inputs.paintManager = &m_pm;
  inputs.homepageHandler = m_homepageHandler;
  inputs.studyInfoHandler = m_studyInfoHandler;
  m_pController = ControllerMakers::Make(row->classKey, inputs);
  // Kept for the comparison above, which decides at the next call whether a read-write controller
  // may stay.
  m_controllerType = typeText;
}

// The controller is returned to the caller and not installed as m_pController; a name other than
// these three gives null.
CWndController* CMainFrameWnd::CreateTrainingController(const CString& name) {
  const char* classKey = name == "Tbxl"   ? "CTbxlWndController"
                         : name == "Mnks" ? "CMnksWndController"
                         : name == "Zxxl" ? "CZxxlWndController"
                                          : nullptr;
  if (classKey == nullptr) return nullptr;
  ControllerInputs inputs;
  inputs.paintManager = &m_pm;
  return ControllerMakers::Make(classKey, inputs);
}

// The caller's message is reused: its type is overwritten and the sender's user data becomes
// moduleText before the controller is notified. A controller that CreateController kept is
// notified as well.
void CMainFrameWnd::OpenModuleController(const CString& pageName, TNotifyUI& msg, const CString& moduleText) {
  CreateController(pageName, moduleText);
  if (m_pController == nullptr) return;
  msg.sType = "no_col_init";
  if (msg.pSender != nullptr) msg.pSender->SetUserData(moduleText);
  m_pController->Notify(CString(), 0, msg);
}

void CMainFrameWnd::SendFirstNotification(const char* type, CControlUI* sender) {
  if (m_pController == nullptr) return;
  TNotifyUI msg;
  msg.sType = type;
  msg.pSender = sender;
  m_pController->Notify(CString(), 0, msg);
}

// Takes ownership of the page: it is deleted when the container is missing and otherwise handed to
// the container. A null page just empties the container and still returns true.
bool CMainFrameWnd::PutPage(CControlUI* page) {
  auto* container = static_cast<CContainerUI*>(m_pm.FindControl("SortOption"));
  if (container == nullptr) {
    delete page;
    return false;
  }
  // By default DuiLib destroys the removed controls, so pointers into the old page must not be
  // used after this.
  container->RemoveAll();
  if (page != nullptr) container->Add(page);
  return true;
}

void CMainFrameWnd::ShowStudyInfoPage(TNotifyUI&) {
  PutPage(new CCommonControlUI("StudyInfo"));
  ControllerInputs inputs;
  inputs.paintManager = &m_pm;
  inputs.studyInfoHandler = m_studyInfoHandler;
  SetController(ControllerMakers::Make("CStudyInfoWndController", inputs));
  SendFirstNotification("InitWindow", nullptr);
  FrameUtil::PostMainMessage1246("StudyInfo", true);
}

void CMainFrameWnd::ShowWrongbookPage(bool flag) {
  m_wrongbookBadges.MarkOpened();
  PutPage(new CCommonControlUI("Wrongbook"));
  CControlUI* mainOption = m_pm.FindControl("MainOption");
  CControlUI* option = mainOption != nullptr ? m_pm.FindSubControlByName(mainOption, "Wrongbook") : nullptr;
  // GetInterface gives null for a control that is not an option. OnReturnClick reselects
  // m_pCurrentOption, so with null here the return button has no tab to go back to.
  m_pCurrentOption = option != nullptr ? static_cast<COptionUI*>(option->GetInterface("Option")) : nullptr;
  ControllerInputs inputs;
  inputs.paintManager = &m_pm;
  inputs.typeText = flag ? "1" : "0";  // the wrongbook controller's flag
  SetController(ControllerMakers::Make("CWrongbookWndController", inputs));
  SendFirstNotification("InitMessage", nullptr);
}

void CMainFrameWnd::ShowKeybookPage(TNotifyUI& msg) {
  PutPage(new CCommonControlUI("Keybook"));
  m_pCurrentOption = msg.pSender != nullptr ? static_cast<COptionUI*>(msg.pSender->GetInterface("Option")) : nullptr;
}

// The content area is emptied for every option, but only "OpWrongbook" goes on to open something,
// and that replaces the whole page in "SortOption".
void CMainFrameWnd::OnKeybookOption(const CString& optionName) {
  CControlUI* sort = m_pm.FindControl("SortOption");
  CControlUI* content = sort != nullptr ? m_pm.FindSubControlByName(sort, "LyContent") : nullptr;
  if (auto* box = content != nullptr ? static_cast<CContainerUI*>(content->GetInterface("Container")) : nullptr) {
    box->RemoveAll();
  }
  if (optionName == "OpWrongbook") ShowWrongbookPage(false);
}

bool CMainFrameWnd::PutLayoutPage(const char* layoutFile) {
  CDialogBuilderCallbackEx callback;
  CDialogBuilder builder;
  // A layout that cannot be built yields null, which PutPage treats as an empty page.
  return PutPage(builder.Create(layoutFile, nullptr, &callback, &m_pm, nullptr));
}

// Expects the page to be in the container already, so that the controller can find its controls
// during the first notification. The current option is updated even when no controller can be
// made.
void CMainFrameWnd::InstallPageController(const char* classKey, ControllerInputs inputs, TNotifyUI& msg,
                                          const char* type, std::shared_ptr<void> handler) {
  m_pCurrentOption = msg.pSender != nullptr ? static_cast<COptionUI*>(msg.pSender->GetInterface("Option")) : nullptr;
  inputs.paintManager = inputs.paintManager != nullptr ? inputs.paintManager : &m_pm;
  SetController(ControllerMakers::Make(classKey, inputs));
  if (m_pController == nullptr) return;
  // The handler must be set before the notification below, which may already need it.
  if (handler) m_pController->SetHandler(std::move(handler));
  msg.sType = type;
  m_pController->Notify(CString(), 0, msg);
}

void CMainFrameWnd::ShowNewNotebookPage(TNotifyUI& msg) {
  if (CControlUI* marker = m_pm.FindControl("NewNotebook_New")) marker->SetVisible(false);
  PutLayoutPage("Layout\\NewNotebook.xml");
  InstallPageController("CNewNotebookWndController", ControllerInputs{}, msg, "InitMessage");
}

void CMainFrameWnd::ShowStudyCenterPage(TNotifyUI& msg) {
  PutLayoutPage("Layout\\StudyCenter.xml");
  // The controller receives a shared copy of the handler that RouteWorkItemClick uses, so both
  // work on the same object.
  InstallPageController("CStudyCenterController", ControllerInputs{}, msg, "init", m_mainHandler);
}

void CMainFrameWnd::ShowSkillAdvancePage(TNotifyUI& msg) {
  PutLayoutPage("Layout\\SkillAdvance.xml");
  InstallPageController("CSkillAdvanceController", ControllerInputs{}, msg, "init");
}

void CMainFrameWnd::ReselectModuleTab() {
  COptionUI* selected = FrameUtil::FindSelectedOption(&m_pm, "FloatSortItems");
  if (selected != nullptr) {
    // DuiLib ignores Selected(true) on an option that is already selected. Deselecting it first
    // makes the second call raise "selectchanged", which Notify passes to OnSelectChanged to load
    // the tab again.
    selected->Selected(false);
    selected->Selected(true);
    return;
  }
  // Without a selected tab there is nothing to reselect, so the current controller is notified
  // directly, with m_pReturn as the sender.
  SendFirstNotification("no_col_init", m_pReturn);
}

void CMainFrameWnd::OnReturnClick() {
  if (m_pReturn != nullptr && CString(m_pReturn->GetUserData()) == "Me") return;  // the Me page
  // A homework page returns by selecting its "Homework_Expired" option and leaves m_pCurrentOption
  // alone, even when that option is not found.
  if (ControllerMakers::IsInstanceOf("CHomeworkWndController", m_pController)) {
    CControlUI* expired = m_pm.FindControl("Homework_Expired");
    if (auto* option = expired != nullptr ? static_cast<COptionUI*>(expired->GetInterface("Option")) : nullptr) {
      option->Selected(true);
    }
    return;
  }
  if (m_pCurrentOption != nullptr) {
    // The same off-and-on step as in ReselectModuleTab, here to reopen the page of the remembered
    // option.
    m_pCurrentOption->Selected(false);
    m_pCurrentOption->Selected(true);
  }
}
