#include "client/account/edu_ext_login_frame.h"

#include "client/ui/cef_browser_ui.h"
#include "platform/dui/dui.h"

using namespace DuiLib;

CEduExtLoginFrame::CEduExtLoginFrame(HWND owner, std::string title, std::string address)
    : m_owner(owner), m_title(std::move(title)), m_address(std::move(address)) {
  if (m_owner != nullptr) ::ShowWindow(m_owner, SW_HIDE);
}

CEduExtLoginFrame::~CEduExtLoginFrame() {
  if (m_owner != nullptr && ::IsWindow(m_owner)) ::ShowWindow(m_owner, SW_SHOW);
}

void CEduExtLoginFrame::InitWindow() {
  SetControlText("Title", m_title);
  CControlUI* content = m_pm.FindControl("CefContent");
  auto* browser = content != nullptr ? static_cast<CCefBrowserUI*>(content->GetInterface("CefBrowser")) : nullptr;
  if (browser != nullptr) browser->LoadUrl(m_address.c_str());
}

void CEduExtLoginFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender != nullptr && std::string(msg.pSender->GetName()) == "close") Close(1);
}
