// The Me page: its notifications, the first initialisation (retried until it succeeds), the
// profile with its period and grade lists, the class block, the partner account, the e-mail
// help and the verification-code count-down.
#include "client/mainframe/me_wnd_controller.h"


#include "client/core/program_config.h"
#include "client/core/window_openers_front.h"
#include "client/core/log.h"
#include "client/core/main_window_timers.h"
#include "client/core/message_window.h"
#include "client/core/reference_lists.h"
#include "client/core/string_util.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/controller_factory.h"
#include "client/paper/controller_mgr.h"
#include "client/server/user_account.h"
#include "client/ui/control_display.h"
#include "platform/win/job_executor.h"

using namespace DuiLib;

namespace {


// The thin scroll bar of the page body: empty arrow buttons, the common thumb images.
constexpr const char* kScrollStyle =
    "button1normalimage=\"file=''\" button1hotimage=\"file=''\" button1pushedimage=\"file=''\" "
    "button2normalimage=\"file=''\" button2hotimage=\"file=''\" button2pushedimage=\"file=''\" "
    "thumbnormalimage=\"file='Common\\Icon_ScrollBar_Normal.png' corner='0,2,0,2'\" "
    "thumbhotimage=\"file='Common\\Icon_ScrollBar_Hover.png' corner='0,2,0,2'\" "
    "thumbpushedimage=\"file='Common\\Icon_ScrollBar_Pushed.png' corner='0,2,0,2'\"";

// For these account types InitPage hides several profile blocks and ShowClassInfo hides the button
// for changing class.
bool IsEducationAccount(int userType) { return userType == 7 || userType == 101; }

// A missing control and a control of another kind both come back as nullptr, because GetInterface
// answers null for an interface the control lacks. Callers therefore need a single null check.
template <class T>
T* As(CControlUI* control, const char* iface) {
  return control != nullptr ? static_cast<T*>(control->GetInterface(iface)) : nullptr;
}

// The element is handed over raw: the combo it is added to owns it and deletes it on RemoveAll.
CListLabelElementUI* ListElement(const CString& text) {
  auto* element = new CListLabelElementUI;
  element->SetText(text.GetString());
  element->SetFixedHeight(20);
  return element;
}

}  // namespace

// Null services are allowed: the base class then gets null network and lookups, and the page works
// with a default set. The controllers and the session are references and must exist.
CMeWndController::CMeWndController(CPaintManagerUI* paintManager, const JobServices* services,
                                   const WindowOpeners& openers, CControllerMgr& controllers,
                                   SignedInSessionRecord& session, const ProgramConfigRecord* config,
                                   const FrameMakers* makers)
    : CImgCacheQueueInterface(config, services != nullptr ? services->requests.network : nullptr,
                              services != nullptr ? services->requests.lookups : nullptr),
      m_openers(openers), m_services(services != nullptr ? *services : JobServices()), m_controllers(controllers),
      m_session(session), m_config(config), m_makers(makers) {
  m_pPaintManager = paintManager;
  m_pageKind = kPageKind;
  SetPageId(kBaseName);
  // The key depends on the page id set just before. It has to be registered before
  // QueryPartnerAccount starts, since the delayed answer looks the page up under this name.
  m_name = PageKey();
  m_controllers.Active(m_name);
  // Delayed display tasks go through the task window of the UI thread: made here, on that thread.
  CMessageWindow::Instance();
  QueryPartnerAccount();
}

CMeWndController::~CMeWndController() {
  // Unregistering comes first, so a partner answer that arrives from now on finds the name
  // inactive and leaves this object alone.
  m_controllers.Destroy(m_name);
  // A queued head job is taken back; a running one is waited for (the pool then lets go of it).
  if (m_jobPosted.load()) VekGlobal::GetThreadPool().RemoveRequest(this);
  // The timer belongs to the main window, not to the page, and would go on ticking after the page
  // is gone.
  StopCountDown();
  ClearRequests();
}

CControlUI* CMeWndController::Find(const char* name) const {
  return m_pPaintManager != nullptr ? m_pPaintManager->FindControl(name) : nullptr;
}

// Once InitPage has found the main frame the search is limited to its subtree; before that the
// whole window is searched.
CControlUI* CMeWndController::FindInMainFrame(const char* name) const {
  if (m_pPaintManager == nullptr) return nullptr;
  if (m_mainFrame != nullptr) return m_pPaintManager->FindSubControlByName(m_mainFrame, name);
  return m_pPaintManager->FindControl(name);
}

// A name the layout lacks is silently skipped, so callers that depend on a control must check for
// it themselves.
void CMeWndController::SetText(const char* name, const CString& text) const {
  if (CControlUI* c = Find(name)) c->SetText(text.GetString());
}

CString CMeWndController::TextOf(const char* name) const {
  CControlUI* c = Find(name);
  return c != nullptr ? CString(c->GetText()) : CString();
}

void CMeWndController::Notify(const CString& suffix, int number, TNotifyUI& msg) {
  // The page's initialisation selects its period and grade, whose notifications come back here
  // through the main window: they neither start it again (it would recurse without end) nor
  // reach the handlers before it is done.
  if (m_initialising) return;
  // The first notification of whatever type starts the initialisation. If it fails, that
  // notification is dropped after the warning and the next one tries again; if it succeeds, the
  // same notification goes on to the dispatch below.
  if (!m_initialised) {
    m_initialising = true;
    const bool initialised = InitPage(msg);
    m_initialising = false;
    if (!initialised) {
      HWND owner = m_pPaintManager != nullptr ? m_pPaintManager->GetPaintWindow() : nullptr;
      m_openers.ShowWarning(owner, 0, "初始化页面失败, 请重试", 2000, 400, 100);
      return;
    }
  }
  const CDuiString& type = msg.sType;
  // These two have done their work by starting the initialisation above; there is nothing further
  // to handle.
  if (type == "windowinit" || type == "InitMeWnd") return;
  if (type == "click") {
    OnClick(suffix, msg);
  } else if (type == "selectchanged") {
    OnListItemSelect(suffix, number, msg);
  } else if (type == "itemselect") {
    OnItemSelect(suffix, msg);
  } else if (type == "killfocus" || type == "return") {
    // Leaving an edit field and pressing return get the base controller's handling, not a
    // page-specific one.
    CWndController::Notify(suffix, number, msg);
  } else if (type == "RequestCodeTimer") {
    OnCodeTimer();
  } else if (type == "link") {
    auto* text = As<CTextUI>(msg.pSender, "Text");
    // The class name is compared as well as the interface, so a control derived from the text
    // control under another class name is ignored.
    if (text == nullptr || CString(msg.pSender->GetClass()) != "TextUI") return;
    // The notification carries the index of the clicked link in wParam; the content is null when
    // the index has no link.
    CDuiString* content = text->GetLinkContent(static_cast<int>(msg.wParam));
    if (content != nullptr && *content == "show_email_tip") ShowEmailTipBox();
  }
}

void CMeWndController::OnListItemSelect(const CString& text, int, TNotifyUI&) {
  if (text == "Profile") ShowProfile();
}

void CMeWndController::OnItemSelect(const CString& suffix, TNotifyUI& msg) {
  // The combo's displayed text is passed on, since OnPeriodSelected finds the period by name and
  // not by id.
  if (suffix == "ComPeriod" && msg.pSender != nullptr) OnPeriodSelected(CString(msg.pSender->GetText()));
}

// May run several times: pointers found by a failed attempt are kept and only the missing ones are
// looked up again. A false return leaves m_initialised unset, so Notify repeats the call on the
// next notification.
bool CMeWndController::InitPage(TNotifyUI& msg) {
  // The sender's paint manager takes precedence over the one given at construction, so the lookups
  // below search the window the notification came from.
  if (msg.pSender != nullptr && msg.pSender->GetManager() != nullptr) m_pPaintManager = msg.pSender->GetManager();
  if (m_pPaintManager == nullptr) return false;
  if (m_mainTab == nullptr) {
    m_mainTab = As<CTabLayoutUI>(Find("Me_MainTabCtrlLayout"), "TabLayout");
    if (m_mainTab == nullptr) return false;
    m_mainTab->SetVisible(true);
  }
  if (m_profileTab == nullptr) {
    m_profileTab = As<CTabLayoutUI>(Find("Me_MyInfoLayout"), "TabLayout");
    if (m_profileTab == nullptr) return false;
  }
  if (m_mainFrame == nullptr) {
    m_mainFrame = As<CContainerUI>(Find("Me_MainFrame"), "Container");
    if (m_mainFrame == nullptr) return false;
  }
  if (m_scrollFrame == nullptr) {
    m_scrollFrame = As<CContainerUI>(Find("Me_MainFrame_2"), "Container");
    if (m_scrollFrame == nullptr) return false;
  }
  m_scrollFrame->SetAttribute("vscrollbarstyle", kScrollStyle);
  if (CScrollBarUI* bar = m_scrollFrame->GetVerticalScrollBar()) {
    bar->SetAttribute("width", "7");
    bar->SetAttribute("showbutton1", "false");
    bar->SetAttribute("showbutton2", "false");
  }
  const UserRow user = m_session.Account();
  // The presence of these controls is checked before their texts are touched. Me_LyCanChangeName
  // is used further down without a null check, so it must stay in this list.
  for (const char* name : {"Me_NewEmail", "Me_NewEmailCode", "Me_MyInfoEmail", "Me_MyInfoModifyEmail",
                           "Me_RequestEmailCode", "Me_EmailTip", "Me_EmailWarning", "Me_txtOldPhone", "Me_OldPhone",
                           "Me_NewPhoneCode", "Me_NewPhone", "Me_RequestPhoneCode", "Me_ChgPhoneTip",
                           "Me_CanChangeName", "Me_LyCanChangeName"}) {
    if (Find(name) == nullptr) return false;
  }
  // Without a bound address the label keeps its layout text, and the button offers binding instead
  // of changing.
  if (!user.Mail.IsEmpty()) SetText("Me_MyInfoEmail", "安全邮箱：" + user.Mail);
  SetText("Me_MyInfoModifyEmail", user.Mail.IsEmpty() ? "马上绑定" : "修改邮箱");
  SetText("Me_RequestEmailCode", "获取验证码");
  Find("Me_LyCanChangeName")->SetVisible(false);
  if (!InitProfileControls()) return false;
  ::PostMessage(m_pPaintManager->GetPaintWindow(), WM_HOMEWORK_BADGE, 0, 0);
  if (IsEducationAccount(user.UserType)) {
    CControlUI* blocks[] = {Find("Me_Profile_Space_1"), Find("Me_Profile_Space_2"), Find("Me_Profile_Lower_Half"),
                            Find("Me_MyInfoUnRegister")};
    // The four blocks are hidden together or not at all: if the layout lacks one of them, the
    // others stay as they are.
    if (blocks[0] && blocks[1] && blocks[2] && blocks[3]) {
      for (CControlUI* block : blocks) block->SetVisible(false);
    }
    // Type 7 gets the hidden blocks but not this row; the partner id is shown for type 101 when
    // the account has one.
    if (user.UserType == 101 && !user.partner_user_id.IsEmpty()) {
      if (CControlUI* other = Find("Me_MyInfoOther")) other->SetAttribute("inset", "0,0,0,0");
      if (CControlUI* edu = Find("LyEduID")) edu->SetVisible(true);
      SetText("LblEduID", user.partner_user_id);
    }
  }
  // The partner block needs both the client setting at 1 and user type 0, so education accounts do
  // not see it even with the setting on.
  if (CControlUI* jk = Find("LyJKInfo")) {
    jk->SetVisible(ProgramConfigRecord::ClientSettings(m_config).mobile_login_education_jk == 1 && user.UserType == 0);
  }
  // Set last, after the early returns above, so that a half-prepared page is never taken for a
  // finished one.
  m_initialised = true;
  return true;
}

bool CMeWndController::InitProfileControls() {
  m_infoSwitch = As<CTabLayoutUI>(Find("TabInfoBtnSwitch"), "TabLayout");
  if (m_infoSwitch == nullptr) return false;
  m_infoSwitch->SelectItem(0);
  m_nameEdit = As<CEditUI>(Find("Me_MyInfoNameEdit"), "Edit");
  if (m_nameEdit == nullptr) return false;
  // The name starts out as plain display text; the edit must not accept typing at this point.
  m_nameEdit->SetReadOnly(true);
  m_periodSwitch = As<CTabLayoutUI>(Find("TabPeriodGrade"), "TabLayout");
  if (m_periodSwitch == nullptr) return false;
  m_periodSwitch->SelectItem(0);
  // This is a working copy: the lookup fills in the period and grade names from the ids, and the
  // copy goes back into the session only when the lookup succeeds.
  UserRow user = m_session.Account();
  const ReferenceLists* lists = m_services.accounts.referenceLists;
  if (lists != nullptr && lists->FindNameById(user.School_year_id, user.Grade_id, user.SchoolYearName, user.GradeName)) {
    m_session.SetAccount(user);
  }
  m_periodList = As<CComboUI>(Find("Me_ComPeriod"), "Combo");
  m_gradeList = As<CComboUI>(Find("Me_ComGrade"), "Combo");
  if (m_periodList == nullptr || m_gradeList == nullptr) return false;
  // FillPeriodGradeLists uses both combos without checking them, so it has to come after the test
  // above.
  FillPeriodGradeLists();
  auto* grade = As<CLabelUI>(Find("LbGrade"), "Label");
  auto* period = As<CLabelUI>(Find("LbPeriod"), "Label");
  CControlUI* edit = Find("LyEdit");
  CControlUI* logout = Find("Me_MyInfoLogout");
  auto* area = As<CLabelUI>(Find("LbArea"), "Label");
  if (grade == nullptr || period == nullptr || edit == nullptr || logout == nullptr || area == nullptr ||
      Find("Me_BtnArea") == nullptr) {
    return false;
  }
  logout->SetVisible(true);
  // The labels show the values of the current user's resource row, whereas the combos above were
  // filled from the account's ids.
  const ResourceRow resource = ResourceRows::Of(m_services).GetCurrentUserInfo();
  // Level 1 shows 初中, 2 shows 小学 and 3 shows 高中; another value leaves the label blank.
  const char* periodText = resource.SchoolLevel == 1 ? "初中" : resource.SchoolLevel == 2 ? "小学"
                           : resource.SchoolLevel == 3 ? "高中" : "";
  period->SetText(periodText);
  period->SetTextColor(0xFF000000);
  grade->SetText(resource.Grade.GetString());
  grade->SetTextColor(0xFF000000);
  // The area is stored as UTF-8 and is converted for display, unlike the grade text above.
  area->SetText(CStringUtil::Utf8ToAnsiString(resource.area.GetString()).GetString());
  area->SetTextColor(0xFF000000);
  return true;
}

// Lists the periods but only the grades of the account's own period. An account whose period id
// matches nothing gets an empty grade list and no selection.
void CMeWndController::FillPeriodGradeLists() {
  m_periodList->RemoveAll();
  m_gradeList->RemoveAll();
  const UserRow user = m_session.Account();
  for (const PeriodInfo& period : PeriodList()) {
    m_periodList->Add(ListElement(period.name));
    if (period.id != user.School_year_id) continue;
    // The item just added is the last one, so its index is the count less one: if the second
    // period matches, the count is 2 and item 1 is selected. Periods after it are still added as
    // the loop goes on.
    m_periodList->SelectItem(m_periodList->GetCount() - 1);
    for (const GradeInfo& grade : period.grades) {
      m_gradeList->Add(ListElement(grade.name));
      if (grade.id == user.Grade_id) m_gradeList->SelectItem(m_gradeList->GetCount() - 1);
    }
  }
}

// Without reference lists the result is empty, so the loops over it do nothing and the combos stay
// empty.
std::vector<PeriodInfo> CMeWndController::PeriodList() const {
  const ReferenceLists* lists = m_services.accounts.referenceLists;
  return lists != nullptr ? lists->GetPeriodList() : std::vector<PeriodInfo>();
}

void CMeWndController::OnPeriodSelected(const CString& periodName) {
  if (m_gradeList == nullptr) return;
  // The old grades go even if the name matches no period, so grades of the previous period cannot
  // be left on offer.
  m_gradeList->RemoveAll();
  for (const PeriodInfo& period : PeriodList()) {
    if (period.name != periodName) continue;
    for (const GradeInfo& grade : period.grades) m_gradeList->Add(ListElement(grade.name));
    // No grade is selected for the student; the prompt stands in the combo until one is picked.
    m_gradeList->SetText("请选择");
  }
}

// Index 0 is the profile itself, 1 the e-mail page, 2 the e-mail help and 3 the phone page;
// OnCodeTimer and ShowEmailHelp rely on the same numbers.
void CMeWndController::ShowSubPage(int index) {
  if (m_profileTab != nullptr) m_profileTab->SelectItem(index);
  if (index == 0) {
    // Returning to the profile abandons a running count-down. The timer stops before the buttons
    // are enabled again, and a tick still under way finds page 0, which has no code button to
    // disable.
    StopCountDown();
    for (const char* name : {"Me_NewEmail", "Me_NewEmailCode", "Me_EmailTip", "Me_OldPhone", "Me_NewPhone",
                             "Me_ChgPhoneTip", "Me_NewPhoneCode"}) {
      SetText(name, "");
    }
    for (const char* name : {"Me_RequestEmailCode", "Me_RequestPhoneCode"}) {
      if (CControlUI* button = Find(name)) {
        button->SetEnabled(true);
        button->SetText("获取验证码");
      }
    }
    ShowAccount();
  } else if (index == 3) {
    SetText("Me_txtOldPhone", CUserUtil::MaskPhone(m_session.Account().Account));
  }
}

void CMeWndController::ShowProfile() {
  if (m_mainTab != nullptr) m_mainTab->SelectItem(0);  // the profile item
  if (m_nameEdit != nullptr) {
    m_nameEdit->SetText(CUserUtil::GetDisplayName(m_session).GetString());
    // The width is measured from the edit's text, so this must follow the SetText above.
    FitNameWidth();
  }
  ShowAccount();
  ShowClassInfo();
}

// Sizes the edit to its text with a little slack and the frame around it slightly wider: a name
// measured at 60 gives 62 for the edit and 74 for "LyEdit".
void CMeWndController::FitNameWidth() {
  if (m_nameEdit == nullptr) return;
  const SIZE size = ControlDisplay::MeasureText(m_pPaintManager, m_nameEdit->GetText().GetData(), m_nameEdit->GetFont());
  m_nameEdit->SetFixedWidth(size.cx + 2);
  if (CControlUI* edit = Find("LyEdit")) edit->SetFixedWidth(size.cx + 14);
}

void CMeWndController::ShowAccount() {
  SetText("Me_MyInfoAccount", "登录账号：" + CUserUtil::MaskPhone(m_session.Account().Account));
}

void CMeWndController::ShowClassInfo() {
  auto* tab = As<CTabLayoutUI>(FindInMainFrame("TabLyClassInfo"), "TabLayout");
  if (tab == nullptr) return;
  const ResourceRow resource = ResourceRows::Of(m_services).GetCurrentUserInfo();
  // An empty class id and "0" both mean that the student is in no class; tab item 1 shows that
  // state, and the fields of item 0 are left untouched.
  if (resource.ClassID.IsEmpty() || resource.ClassID == "0") {
    tab->SelectItem(1);
    return;
  }
  tab->SelectItem(0);
  // Fields missing from the layout are skipped. The teacher and the school also get their text as
  // a tooltip.
  auto set = [this](const char* name, const CString& text, bool tip) {
    if (CControlUI* c = FindInMainFrame(name)) {
      c->SetText(text.GetString());
      if (tip) c->SetToolTip(text.GetString());
    }
  };
  set("LbClassName", resource.ClassName, false);
  set("LbClassID", resource.ClassID, false);
  set("LbTeacher", resource.TeacherFirstName + resource.TeacherGivenName + "老师", true);
  set("LbSchool", resource.SchoolName, true);
  set("LbStudyNo", resource.StudentNo.IsEmpty() ? CString("未填写") : resource.StudentNo, false);
  set("LbParentPhone", resource.FamilyPhone.IsEmpty() ? CString("未填写") : resource.FamilyPhone, false);
  if (CControlUI* change = FindInMainFrame("Me_MyInfoChangeClass")) {
    change->SetVisible(!IsEducationAccount(m_session.Account().UserType));
  }
}

// Only the area's display text is used; the other two arguments are ignored.
void CMeWndController::SetAreaText(const CString& area, const CString&, const CString&) {
  SetText("Me_BtnArea", area);
}

// The worker thread merely carries the page pointer; it is first dereferenced in the delayed task,
// after the registry confirms the name is active. Name, window and requests are captured by value,
// so the worker reads nothing through the page.
void CMeWndController::QueryPartnerAccount() {
  const CString name = m_name;
  CMeWndController* self = this;
  CControllerMgr* controllers = &m_controllers;
  // The registry is the main window's record's, which outlives the window: the answer runs only
  // while the window exists, and then only while this page is still alive in it.
  const HWND window = m_pPaintManager != nullptr ? m_pPaintManager->GetPaintWindow() : nullptr;
  // A thread of its own: the page opens at once and the reply never holds the UI thread.
  // The session is the run's, which outlives the main window and its pages.
  SignedInSessionRecord* session = &m_session;
  win::JobExecutor::Program().Run([self, name, controllers, window, session, requests = m_services.requests] {
    // When the query fails no task is posted, and the partner block keeps the texts it already
    // has.
    if (!CUserUtil::GetPartnerBindInfo(requests, *session)) return;
    CMessageWindow::PostDelayed(window, 100, [self, name, controllers] {
      if (controllers->IsActive(name)) self->ShowPartnerAccount();
    });
  });
}

void CMeWndController::ShowPartnerAccount() {
  // Find also answers null without a paint manager, so passing this test makes the direct uses of
  // the manager below valid.
  CControlUI* block = Find("LyJKInfo");
  if (block == nullptr) return;
  // Both controls are searched inside the block and are optional; one missing does not keep the
  // other from being updated.
  CControlUI* action = m_pPaintManager->FindSubControlByName(block, "Me_MyInfoJKAction");
  CControlUI* account = m_pPaintManager->FindSubControlByName(block, "Me_MyInfoJKAccount");
  const bool bound = m_session.PartnerBindFlag() != 0;
  if (action != nullptr) action->SetText(bound ? "解除绑定" : "绑定账号");
  if (account != nullptr) {
    CString text = "教考账号：";
    text += bound ? m_session.PartnerAccountId() : CString("未绑定");
    account->SetText(text.GetString());
  }
}

CString CMeWndController::FilledEmailWarning() {
  CControlUI* warning = Find("Me_EmailWarning");
  if (warning == nullptr) return "";
  // The address is put in as text where the template says "%s"; the template is never a format.
  CString text(warning->GetUserData());
  const int at = text.Find("%s");
  // Mid skips the two characters of the placeholder. With "mail %s now" the position is 5: Left(5)
  // gives "mail ", the address follows, and Mid(7) gives " now". A template without the
  // placeholder is shown unchanged.
  if (at >= 0) text = text.Left(at) + ProgramConfigRecord::ClientSettings(m_config).company_mail + text.Mid(at + 2);
  warning->SetText(text.GetString());
  return text;
}

void CMeWndController::ShowEmailTipBox() {
  const CString text = FilledEmailWarning();
  // An empty text may come from a missing control or from an empty template; only the missing
  // control ends the call here.
  if (text.IsEmpty() && Find("Me_EmailWarning") == nullptr) return;
  // Grey text (the centre flag), modal.
  m_openers.ShowInfo(m_pPaintManager->GetPaintWindow(), text.GetString(), "我知道了", 320, 180, 0, true, true);
}

// Opening the help fills the warning before its page is shown. Closing it returns to the e-mail
// page with the focus in the code field, ready for typing.
void CMeWndController::ShowEmailHelp(bool show) {
  if (show) {
    FilledEmailWarning();
    if (m_profileTab != nullptr) m_profileTab->SelectItem(2);
    return;
  }
  if (m_profileTab != nullptr) m_profileTab->SelectItem(1);
  if (CControlUI* code = Find("Me_NewEmailCode")) code->SetFocus();
}

// Shows "60 s" at once and leaves 59 for the first tick, so the display does not wait a second to
// start. The button is disabled to block a second request meanwhile.
void CMeWndController::StartCountDown(CControlUI* button) {
  m_countDown = 60;
  if (button != nullptr) {
    CString text;
    text.Format("%d s", m_countDown);
    button->SetText(text.GetString());
    button->SetEnabled(false);
  }
  --m_countDown;
  // Setting a timer with the same window and id replaces the running one, so a restart does not
  // produce double ticks.
  if (m_pPaintManager != nullptr) ::SetTimer(m_pPaintManager->GetPaintWindow(), main_timers::kCodeCountDown, 1000, nullptr);
}

void CMeWndController::StopCountDown() {
  if (m_pPaintManager != nullptr) ::KillTimer(m_pPaintManager->GetPaintWindow(), main_timers::kCodeCountDown);
}

// Each tick shows the count and then lowers it. After the start the first tick shows 59 and the
// sixtieth shows 0, leaving -1; the sixty-first finds it negative, stops the timer and offers the
// button again.
void CMeWndController::OnCodeTimer() {
  const int page = m_profileTab != nullptr ? m_profileTab->GetCurSel() : -1;
  // The button and the tip are chosen by the page now showing, and are null together. On other
  // pages, such as the help, a tick lowers the count without touching a control.
  const char* button = page == 1 ? "Me_RequestEmailCode" : page == 3 ? "Me_RequestPhoneCode" : nullptr;
  const char* tip = page == 1 ? "Me_EmailTip" : page == 3 ? "Me_ChgPhoneTip" : nullptr;
  if (m_countDown < 0) {
    StopCountDown();
    if (button != nullptr) {
      if (CControlUI* c = Find(button)) {
        c->SetEnabled(true);
        c->SetText("重新获取");
      }
      SetText(tip, "");
    }
    return;
  }
  CString text;
  text.Format("%d s", m_countDown);
  --m_countDown;
  if (button != nullptr) {
    if (CControlUI* c = Find(button)) {
      c->SetText(text.GetString());
      // Disabled again on every tick, so the button stays blocked for the whole count even if
      // something enabled it in between.
      c->SetEnabled(false);
    }
  }
}

void RegisterMeController(ControllerMakers& makers) {
  makers.Register<CMeWndController>(
      "CMeWndController", [](const ControllerInputs& in) -> CWndController* {
        // The constructor binds the registry and the session as references, so without either no
        // page is made and the caller receives nullptr. The services are passed as a pointer,
        // which may be null.
        return in.controllers != nullptr && in.session != nullptr
                   ? new CMeWndController(in.paintManager, in.services, in.openers, *in.controllers, *in.session,
                                          in.config, in.frameMakers)
                   : nullptr;
      });
}
