// The main window's notifications: the dispatcher by type, the click table of its own controls
// and the routing of page notifications to the current page controller by name prefix.
//
// Seams for later features (each does nothing until its feature fills it): window
// initialisation (account, identity, district), the exit sequence of "CloseBtn", the Me and
// teacher pages, the identity and district handlers, "LogoAD", the feedback window, the message
// window, the work-module entries, the hover pop-ups, the score tip, drop-down menu and
// updater of the "Main_" prefix, the page selection (OnSelectChanged) and the work-item
// router RouteWorkItemClick (true until the homework feature).
#include <cstdlib>

#include "client/core/common_util.h"
#include "client/core/frame_util.h"
#include "client/core/log.h"
#include "client/core/main_wnd_records.h"
#include "client/core/vek_global.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/mainframe/main_handler.h"
#include "client/server/advert_info.h"

using namespace DuiLib;

namespace {

constexpr UINT kMsgZxxlDetail = 1311;

const char* const kModulePrefixes[] = {"Listen", "Practice", "Special",   "Examine",    "Homework",    "Me",
                                       "Teacher", "Essay",   "Symbol",    "Follow",     "Write",       "WriteExam",
                                       "ListenExam", "ListenClass", "Word", "UnitExam", "Text"};

// Controls of the main window whose features are still to come: a click on one does nothing.
const char* const kSeamClicks[] = {"CloseBtn",        "MeHeadBtn",        "NickName",       "BtnJumpToMeInfo",
                                   "LogoAD",          "Main_FeedbackBtn", "BtnIdentifyNext", "BtnStartToLearn",
                                   "BtnReturnToID",   "IdCloseBtn",       "BtnDistrictInfo", "Me_BtnArea",
                                   "work_module",     "work_module_sc_mnks", "Main_Mail",   "Main_Phone",
                                   "Main_Message",     "BtnJumpIdentity", "BtnJumpDistrict"};
const char* const kSeamClickParts[] = {"Me_AddTeacher", "Me_MyInfoAddClass", "Me_ChangeClass", "Me_MyInfoChangeClass"};

bool OneOf(const CString& name, const char* const* list, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (name == list[i]) return true;
  }
  return false;
}

}  // namespace

// The router is made on the first work-item click and lives with the window.
bool CMainFrameWnd::RouteWorkItemClick(TNotifyUI& msg) {
  if (!m_mainHandler) m_mainHandler = std::make_shared<CMainHandler>(GetHWND());
  return RouteWorkItemToHandler(*std::static_pointer_cast<CMainHandler>(m_mainHandler), msg);
}

bool CMainFrameWnd::CheckResource(const CString& prefix) const {
  const auto check = MainFrameFeeds::checkResource;
  return check && check(CCommonUtil::GetModuleTypeByName(prefix));
}

void CMainFrameWnd::Notify(TNotifyUI& msg) {
  const CDuiString& type = msg.sType;
  if (type == "windowinit") return;  // OnWindowInit: account, identity and district
  if (type == "click") {
    OnClick(msg);
  } else if (type == "selectchanged") {
    FrameUtil::SetWaitCursor();
    OnSelectChanged(msg);
    FrameUtil::SetArrowCursor();
  } else if (type == "killfocus" || type == "link" || type == "itemselect") {
    RouteNotify(msg);
  } else if (type == "setfocus") {
    if (msg.pSender != nullptr) RouteNotify(msg);
  } else if (type == "return") {
    if (m_pMeHeadBtn != nullptr) m_pMeHeadBtn->SetFocus();
  }
  // "mouseenter" and "mouseleave": the hover pop-ups.
}

void CMainFrameWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  if (m_hoverWnd != nullptr && ::IsWindowVisible(m_hoverWnd)) ::ShowWindow(m_hoverWnd, SW_HIDE);
  const CString name(msg.pSender->GetName());
  CControlUI* parent = msg.pSender->GetParent();
  const CString parentName = parent != nullptr ? CString(parent->GetName()) : CString();
  if (name == "MinBtn") {
    ::PostMessage(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (name == "MaxBtn") {
    ::PostMessage(m_hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  } else if (name == "RestoreBtn") {
    ::PostMessage(m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  } else if (name == "TextAD") {
    OpenTextAdvert();
  } else if (name == "Advertising") {
    CString url;
    if (VekGlobal::HasAdvertInfo()) {
      const std::vector<RecommendAdRow> icons = VekGlobal::GetAdvertInfo()->IconAd();
      if (!icons.empty()) url = icons.front().url;
    }
    if (!url.IsEmpty()) CCommonUtil::ShellOpen(nullptr, "open", url, "", "", SW_SHOWNORMAL);
    VEK_LOG(LOG_DEBUG, "IconAD URL = %s ", url.GetString());
  } else if (name == "DownloadBtn") {
    const CString target(msg.pSender->GetUserData());
    if (CControlUI* control = m_pm.FindControl(target)) {
      TNotifyUI click;
      click.sType = "click";
      click.pSender = control;
      RouteNotify(click);
    } else {
      VEK_LOG(LOG_ERROR, "Fail to find control with id:%s", target.GetString());
    }
  } else if (OneOf(name, kSeamClicks, std::size(kSeamClicks))) {
    // Features still to come (see the file's head).
  } else if ([&] {
               for (const char* part : kSeamClickParts) {
                 if (name.Find(part) >= 0) return true;
               }
               return false;
             }()) {
    // The teacher page.
  } else if (parentName == "MainOption" || parentName == "ModuleOption" || parentName == "HomeworkLayout") {
    // The selection change does the work.
  } else if (name == "Return") {
    OnReturnClick();
  } else if (name == "Homepage_StudyInfoMoreItem") {
    ShowStudyInfoPage(msg);
  } else if (name == "BtnZxxlModule") {
    auto* request = new MainWndMsgParam;
    request->number3 = std::atoi(CString(msg.pSender->GetUserData()).GetString());
    if (!::PostMessage(m_hWnd, kMsgZxxlDetail, reinterpret_cast<WPARAM>(request), 0)) delete request;
  } else {
    RouteNotify(msg);
  }
}

void CMainFrameWnd::OpenTextAdvert() {
  CString url;
  if (VekGlobal::HasAdvertInfo()) {
    CAdvertInfo* info = VekGlobal::GetAdvertInfo();
    const int n = info->TextAdPos.load();
    const std::vector<RecommendAdRow> adverts = info->TextAd();
    if (info->TextAdCount.load() >= n && n > 0 && n - 1 < static_cast<int>(adverts.size())) {
      url = adverts[static_cast<size_t>(n - 1)].url;
    }
  }
  if (!url.IsEmpty()) CCommonUtil::ShellOpen(nullptr, "open", url, "", "", SW_SHOWNORMAL);
  VEK_LOG(LOG_DEBUG, "TextAD URL = %s ", url.GetString());
}

bool CMainFrameWnd::RouteNotify(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return false;
  const CString name(msg.pSender->GetName());
  CString prefix, suffix;
  int number = 0;
  CWndController::SplitControlName(name, prefix, suffix, number);
  const CDuiString& type = msg.sType;
  if (name == "OpTbBook" && type == "killfocus") {
    if (m_pController != nullptr) m_pController->Notify(suffix, number, msg);
    return true;
  }
  if ((type == "killfocus" || type == "return") && prefix != "Me") return false;
  if (type == "setfocus" && prefix != "Teacher") return false;
  if (prefix == "Main") return true;  // score tip, drop-down menu, updater
  const bool modulePrefix =
      OneOf(prefix, kModulePrefixes, std::size(kModulePrefixes)) || (!prefix.IsEmpty() && CheckResource(prefix));
  CControlUI* parent = msg.pSender->GetParent();
  const bool columnTab = parent != nullptr && CString(parent->GetName()) == "FloatSortItems";
  if (modulePrefix && (number > 0 || !suffix.IsEmpty()) && !columnTab && m_pController != nullptr) {
    if ((suffix == "WorkItem" || (prefix == "Homework" && (suffix == "ItemStar" || suffix == "Score"))) &&
        !RouteWorkItemClick(msg)) {
      return false;
    }
    m_pController->Notify(suffix, number, msg);
    return true;
  }
  CreateController(prefix, CString(msg.pSender->GetUserData()));
  if (m_pController != nullptr) m_pController->Notify(suffix, number, msg);
  return true;
}
