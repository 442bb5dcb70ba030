#include "client/account/me_info_frame.h"

#include <string>

#include "client/core/window_openers_front.h"
#include "client/core/message_window.h"
#include "client/core/signed_in_session.h"
#include "client/core/vek_global.h"
#include "client/core/window_lookup.h"
#include "client/core/window_messages.h"
#include "platform/dui/dui.h"

using namespace DuiLib;

namespace {

std::string ParentName(CControlUI* control) {
  CControlUI* parent = control != nullptr ? control->GetParent() : nullptr;
  return parent != nullptr ? std::string(parent->GetName()) : std::string();
}

}  // namespace

CMeInfoFrame::~CMeInfoFrame() {
  if (m_hWnd != nullptr) ::KillTimer(m_hWnd, kCloseTimer);
}

const std::vector<std::string>& CMeInfoFrame::ClientClasses() const {
  static const std::vector<std::string> classes{"ButtonUI", "OptionUI"};
  return classes;
}

void CMeInfoFrame::InitWindow() {
  m_profilePic = m_pm.FindControl("profile_pic");
  m_logout = m_pm.FindControl("logout");
  m_profileStatus = m_pm.FindControl("profile_status");
  m_profileArrow = m_pm.FindControl("profile_arrow");
  const UserRow user = m_session.Account();
  if (m_profileStatus != nullptr && m_profileArrow != nullptr && user.UserType != 7 && user.UserType != 101 &&
      user.Mail.IsEmpty()) {
    m_profileStatus->SetVisible(true);
    m_profileArrow->SetVisible(true);
  }
  ::SetTimer(m_hWnd, kCloseTimer, 1000, nullptr);
}

LRESULT CMeInfoFrame::HandleCustomMessage(UINT uMsg, WPARAM, LPARAM, BOOL& bHandled) {
  if (uMsg == WM_ME_INFO_ARM) {
    m_armed = true;
    bHandled = TRUE;
    return 1;
  }
  bHandled = FALSE;
  return 0;
}

LRESULT CMeInfoFrame::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  bHandled = TRUE;
  if (wParam == kCloseTimer && m_armed && WindowLookup::GetWindowUnderCursor() != m_hWnd) Close(1);
  return 1;
}

void CMeInfoFrame::Notify(TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_MOUSEENTER || msg.sType == DUI_MSGTYPE_MOUSELEAVE) {
    Hover(msg, msg.sType == DUI_MSGTYPE_MOUSEENTER);
    return;
  }
  FrameSkeleton::Notify(msg);
}

void CMeInfoFrame::Hover(TNotifyUI& msg, bool enter) {
  const std::string parent = ParentName(msg.pSender);
  if (parent == "layout_profile" && m_profilePic != nullptr) {
    m_profilePic->SetAttribute("bkimage", enter ? "file='NewMain\\Icon_Profile_Hover.png' dest='5,7,21,23'"
                                                : "file='NewMain\\Icon_Profile.png' dest='5,7,21,23'");
  } else if (parent == "layout_logout" && m_logout != nullptr) {
    m_logout->SetAttribute("bkimage", enter ? "file='NewMain\\Icon_Exit_Hover.png' dest='5,2,21,18'"
                                            : "file='NewMain\\Icon_Exit.png' dest='5,2,21,18'");
  }
}

void CMeInfoFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  if (ParentName(msg.pSender) == "layout_profile") {
    ::PostMessage(m_openers.MainWindow(), WM_OPEN_ME_PAGE, 0, 2);
    Close(1);
  } else if (std::string(msg.pSender->GetName()) == "logout") {
    CMessageWindow::Post(nullptr, [openers = m_openers] { openers.Logout(); });
  }
}
