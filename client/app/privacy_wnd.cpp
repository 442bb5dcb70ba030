#include "client/app/privacy_wnd.h"

#include "client/dialogs/policy_urls.h"
#include "client/core/web_host.h"
#include "client/core/window_messages.h"
#include "client/ui/cef_browser_ui.h"
#include "client/ui/frame_makers.h"

using namespace DuiLib;

CPrivacyWnd::CPrivacyWnd(const std::string& layoutName, int confirmRequired, const ProgramConfigRecord& config)
    : layoutName_(layoutName),
      layoutFile_("Layout\\Privacy\\" + layoutName),
      confirmRequired_(confirmRequired),
      config_(config) {}

CString CPrivacyWnd::PageUrl() const {
  const char* path = layoutName_ == "PrivacyInfoWnd.xml" ? "/pc-html/privacy.html" : "/pc-html/privacy_reg.html";
  return ServiceWebBase(config_.Get()) + path;
}

void CPrivacyWnd::InitWindow() {
  close_ = m_pm.FindControl("btnClose");
  confirm_ = m_pm.FindControl("btnConfirm");
  cancel_ = m_pm.FindControl("btnCancel");
  CControlUI* control = m_pm.FindControl("CefPrivacy");
  auto* browser = control != nullptr ? static_cast<CCefBrowserUI*>(control->GetInterface("CefBrowser")) : nullptr;
  // Only a web page: a configured address of another scheme would get the local pages' rights.
  const CString url = PageUrl();
  if (browser != nullptr && IsWebPageAddress(url)) browser->LoadUrl(url);
}

void CPrivacyWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  if (msg.pSender == close_) {
    Close(0);
  } else if (msg.pSender == cancel_) {
    if (confirmRequired_ == 0) {
      Close(0);
    } else if (CControlUI* notice = m_pm.FindControl("LbConfirm")) {
      notice->SetVisible(true);
    }
  } else if (msg.pSender == confirm_) {
    Close(1);
  }
}

LRESULT CPrivacyWnd::HandleCustomMessage(UINT uMsg, WPARAM, LPARAM, BOOL& bHandled) {
  // Posted by the page script's "showPrivacy": handled, nothing else happens.
  if (uMsg == WM_SHOW_PRIVACY) return 0;
  bHandled = FALSE;
  return 0;
}

void CPrivacyWnd::RegisterMaker(FrameMakers& makers, const ProgramConfigRecord& config) {
  makers.Register("CPrivacyWnd", [&config](const FrameArgs& args) {
    auto* frame = new CPrivacyWnd(args.Get<CString>(0).str(), args.Get<int>(1), config);
    return MadeFrame{frame, &frame->PaintManager()};
  });
}
