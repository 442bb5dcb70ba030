// The main window's notifications: the dispatcher by type, the click table of its own controls
// and the routing of page notifications to the current page controller by name prefix.
//
// Seams for later features (each does nothing until its feature fills it): the identity page
// and district labels of window initialisation, the exit sequence of "CloseBtn", the Me and
// teacher pages, the identity and district handlers, the feedback window, the message window,
// the hover pop-ups, the score tip of the "Main_" prefix. The "Main_" prefix's drop-down menu
// is main_frame_menu.cpp's and its "NewUpdate" the updater's (update_launch.h). The module
// entries behind "work_module" are module_entries.cpp's; the work-item router
// RouteWorkItemClick asks CMainHandler (main_handler.cpp).
#include <cstdlib>

#include "client/core/client_config.h"
#include "client/core/window_openers_front.h"
#include "client/core/log.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/module_names.h"
#include "client/core/service_hosts.h"
#include "client/core/string_util.h"
#include "client/core/study_context.h"
#include "client/core/vek_global.h"
#include "client/core/web_links.h"
#include "client/core/window_lookup.h"
#include "client/core/window_messages.h"
#include "client/db/user_tables.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/mainframe/main_handler.h"
#include "client/mainframe/update_launch.h"
#include "client/server/advert_info.h"
#include "client/server/net_check.h"
#include "client/server/user_account.h"

using namespace DuiLib;

namespace {

// RouteNotify compares a control's name prefix with these as whole strings, so "Listen" does not
// cover "ListenExam" and each compound name needs its own entry. A prefix absent here still counts
// as a module prefix when CheckResource accepts it.
const char* const kModulePrefixes[] = {"Listen", "Practice", "Special",   "Examine",    "Homework",    "Me",
                                       "Teacher", "Essay",   "Symbol",    "Follow",     "Write",       "WriteExam",
                                       "ListenExam", "ListenClass", "Word", "UnitExam", "Text"};

// The Me page's class buttons, which open the class page.
const char* const kClassClickParts[] = {"Me_AddTeacher", "Me_MyInfoAddClass", "Me_ChangeClass", "Me_MyInfoChangeClass"};

bool OneOf(const CString& name, const char* const* list, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (name == list[i]) return true;
  }
  return false;
}

}  // namespace

// The router is made with the window and lives with it.
bool CMainFrameWnd::RouteWorkItemClick(TNotifyUI& msg) {
  // The row of this item is the one 1140 repaints.
  if (msg.pSender != nullptr) RememberClickedItem(CString(msg.pSender->GetName()));
  // A false return makes RouteNotify stop before the page controller sees the click, so without a
  // handler work items do nothing.
  auto* router = m_mainHandler.get();
  if (router == nullptr) return false;
  if (router->MainWindow() == nullptr) router->SetMainWindow(GetHWND());
  return RouteWorkItemToHandler(*router, msg);
}

// The name is turned into a module type before the feed is asked. An unset feed answers false,
// which leaves kModulePrefixes as the only source of module prefixes.
bool CMainFrameWnd::CheckResource(const CString& prefix) const {
  const auto check = m_feeds.checkResource;
  return check && check(ModuleNames::GetModuleTypeByName(prefix));
}

// A type without a branch is dropped. Clicks pass through OnClick, whose own table can settle a
// name before RouteNotify sees it, while focus loss, links and item selections go to RouteNotify
// directly.
void CMainFrameWnd::Notify(TNotifyUI& msg) {
  const CDuiString& type = msg.sType;
  if (type == "windowinit") {
    OnWindowInit(msg);
  } else if (type == "click") {
    OnClick(msg);
  } else if (type == "selectchanged") {
    WindowLookup::SetWaitCursor();
    OnSelectChanged(msg);
    WindowLookup::SetArrowCursor();
  } else if (type == "killfocus" || type == "link" || type == "itemselect") {
    RouteNotify(msg);
  } else if (type == "setfocus") {
    if (msg.pSender != nullptr) RouteNotify(msg);
  } else if (type == "return") {
    m_titleBar.FocusHead();
  } else if (type == "mouseenter") {
    m_hover.Enter(msg);
  } else if (type == "mouseleave") {
    m_hover.Leave(msg);
  }
}

// The first matching test wins, so a name needing its own action must be caught before the final
// RouteNotify: "Main_Mail" would end there in the "Main" branch, which consumes it without opening
// anything.
void CMainFrameWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  m_hover.HideCard();
  const CString name(msg.pSender->GetName());
  CControlUI* parent = msg.pSender->GetParent();
  const CString parentName = parent != nullptr ? CString(parent->GetName()) : CString();
  if (name == "MinBtn") {
    ::PostMessage(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (name == "MaxBtn") {
    ::PostMessage(m_hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  } else if (name == "RestoreBtn") {
    ::PostMessage(m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  } else if (m_adverts.OnClick(name)) {
  } else if (name == "DownloadBtn") {
    // The button's user data holds the name of another control, and a click is replayed as if that
    // control had sent it. The replay enters at RouteNotify, so the names in this function's table
    // are not matched for it.
    const CString target(msg.pSender->GetUserData());
    if (CControlUI* control = m_pm.FindControl(target)) {
      TNotifyUI click;
      click.sType = "click";
      click.pSender = control;
      RouteNotify(click);
    } else {
      VEK_LOG(LOG_ERROR, "Fail to find control with id:%s", target.GetString());
    }
  } else if (name == "IdCloseBtn") {
    LogoutFromIdentity();
  } else if (name == "BtnDistrictInfo" || name == "Me_BtnArea") {
    ShowDistrictWindow(msg.pSender);
  } else if (name == "work_module" || name == "work_module_sc_mnks") {
    if (name == "work_module_sc_mnks") {
      // The mock-test entry of the study centre: the remembered mock-test grade is recorded as
      // the current resource of section 2.
      m_feeds.study.SetCurrentResource(m_feeds.study.GetMnksGradeResId(), 2);
    }
    OnWorkModuleClick(msg);
    RouteNotify(msg);
  } else if (name == "CloseBtn") {
    ExitApplication(true);
  } else if (name == "MeHeadBtn" || name == "NickName" || name == "BtnJumpToMeInfo") {
    m_pages.OpenMePage(2);
  } else if (name == "BtnIdentifyNext") {
    m_identity.ConfirmIdentity();
  } else if (name == "BtnStartToLearn") {
    m_identity.SendProfile([this] { ShowStartLayout(); });
  } else if (name == "BtnReturnToID") {
    m_identity.ShowIdentityLayout();
  } else if (name == "Main_Mail") {
    m_pages.OpenMePage(3);
  } else if (name == "Main_Phone") {
    m_pages.OpenMePage(4);
  } else if (name == "Main_Message") {
    BOOL handled = FALSE;
    // The message handler is called directly; handled only completes its signature and is not read
    // afterwards.
    OnOpenMessageWindow(0, 0, 0, handled);
  } else if (name == "BtnJumpIdentity" || name == "BtnJumpDistrict") {
    m_identity.RememberSkipped();
    ContinueStartup();
  } else if (name == "Main_FeedbackBtn") {
    // The log upload and feedback window over the main window.
    m_openers.ShowUploadLog(m_hWnd);
  } else if ([&] {
               // A substring test, unlike the exact comparisons around it: "Me_ChangeClass" also
               // matches a longer name such as "Me_ChangeClass2".
               for (const char* part : kClassClickParts) {
                 if (name.Find(part) >= 0) return true;
               }
               return false;
             }()) {
    m_pages.OpenClassPageFromMe(name);
  } else if (parentName == "MainOption" || parentName == "ModuleOption" || parentName == "HomeworkLayout") {
    // The selection change does the work.
  } else if (name == "Return") {
    m_pages.OnReturnClick();
  } else if (name == "Homepage_StudyInfoMoreItem") {
    m_pages.ShowStudyInfoPage(msg);
  } else if (name == "BtnZxxlModule") {
    auto request = std::make_unique<MainWndMsgParam>();
    // atoi gives 0 for empty or non-numeric user data, and the message is then still posted, with
    // 0 as its number.
    request->number3 = std::atoi(CString(msg.pSender->GetUserData()).GetString());
    msgpayload::Post<WM_OPEN_ZXXL_DETAIL>(m_hWnd, std::move(request));
  } else {
    RouteNotify(msg);
  }
}

// The account change is applied before the session's account is read for the province and city.
// The district window is created only while none is kept, and stays hidden until
// ShowDistrictWindow places it.
void CMainFrameWnd::OnWindowInit(TNotifyUI&) {
  BOOL handled = FALSE;
  OnAccountChanged(0, 0, 0, handled);
  if (!m_district.Kept()) {
    const UserRow user = m_session.Account();
    CString province, city;
    province.Format("%d", user.Province_id);
    city.Format("%d", user.City_id);
    m_district.Keep(m_openers.ShowDistrictSelect(m_hWnd, this, province.GetString(), city.GetString()));
    if (::IsWindow(m_district.Handle())) ::ShowWindow(m_district.Handle(), SW_HIDE);
  }
  m_identity.RefreshDistrictLabels();
}

void CMainFrameWnd::ShowDistrictWindow(CControlUI* sender) {
  CWindowWnd* window = m_district.Get();
  if (window == nullptr || sender == nullptr) return;
  HWND district = m_district.Handle();
  if (::IsWindowVisible(district)) return;
  const RECT at = sender->GetPos();
  // The corner lies 5 pixels below the sender's left edge and is converted from client to screen
  // coordinates: left 10 and bottom 40 give (10, 45), which becomes (110, 245) when the client
  // area starts at screen (100, 200).
  POINT corner{at.left, at.bottom + 5};
  ::ClientToScreen(m_hWnd, &corner);
  ::SetWindowPos(district, nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  window->ShowWindow(true, true);
}

void CMainFrameWnd::LogoutFromIdentity() {
  if (!CNetCheck::CheckNetworkWithTip(m_openers, m_services.requests.network)) {
    m_feeds.ForceClose();
    return;
  }
  if (CUserUtil::Logout(m_services.requests) == 0) {
    // The active user is cleared only after the logout has succeeded, and before the shutdown
    // starts. A failed logout keeps both the stored user and the window.
    CUserTable::setActiveUser("");
    m_openers.Shutdown(true);
    return;
  }
  m_openers.ShowWarning(m_hWnd, 0, "退出失败, 请重试!", 2500, 320, 100);
}

// Returns false when the notification is dropped: no sender, a focus or return event of the wrong
// prefix, or a work item the router refused. Otherwise it returns true, even if there was no
// controller to receive it.
bool CMainFrameWnd::RouteNotify(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return false;
  const CString name(msg.pSender->GetName());
  CString prefix, suffix;
  int number = 0;
  CWndController::SplitControlName(name, prefix, suffix, number);
  const CDuiString& type = msg.sType;
  // This test has to come before the focus filter below, which drops a killfocus from any prefix
  // but "Me".
  if (name == "OpTbBook" && type == "killfocus") {
    if (m_pages.Current() != nullptr) m_pages.Current()->Notify(suffix, number, msg);
    return true;
  }
  if ((type == "killfocus" || type == "return") && prefix != "Me") return false;
  if (type == "setfocus" && prefix != "Teacher") return false;
  // Everything with this prefix ends here, whether or not the suffix is recognised, so such a
  // control never reaches CreateController and cannot replace the page.
  if (prefix == "Main") {
    if (suffix == "ExamineBtn" && type == "click") m_openers.ShowScoreTip(m_hWnd);
    if (suffix == "DropmenuBtn" && type == "click") m_titleBar.ShowDropDownMenu(m_hWnd);
    if (suffix == "NewUpdate" && type == "click") updater::ShowUpdaterWindow(m_hWnd, m_feeds.updatePrompt);
    return true;
  }
  const bool modulePrefix =
      OneOf(prefix, kModulePrefixes, std::size(kModulePrefixes)) || (!prefix.IsEmpty() && CheckResource(prefix));
  CControlUI* parent = msg.pSender->GetParent();
  const bool columnTab = parent != nullptr && CString(parent->GetName()) == "FloatSortItems";
  // Controls inside a page go to the controller already in place. A name with neither number nor
  // suffix, a tab of "FloatSortItems", or the lack of a current controller falls through to
  // CreateController instead.
  if (modulePrefix && (number > 0 || !suffix.IsEmpty()) && !columnTab && m_pages.Current() != nullptr) {
    if ((suffix == "WorkItem" || (prefix == "Homework" && (suffix == "ItemStar" || suffix == "Score"))) &&
        !RouteWorkItemClick(msg)) {
      return false;
    }
    m_pages.Current()->Notify(suffix, number, msg);
    return true;
  }
  m_pages.CreateController(prefix, CString(msg.pSender->GetUserData()));
  // Current() is asked again because the call above may have changed it, and it can still be null.
  if (m_pages.Current() != nullptr) m_pages.Current()->Notify(suffix, number, msg);
  return true;
}
