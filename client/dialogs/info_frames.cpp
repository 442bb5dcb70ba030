/*
 * Fills small dialogs and answers their clicks, all on the frame skeleton. The page dialogs share
 * CWebPageFrame: its InitWindow passes an address to the browser control only after the address
 * check. The about dialog looks its version label up in InitWindow and writes it in OnWindowInit;
 * its links and the log upload go out through the window openers.
 */
#include "client/dialogs/info_frames.h"

#include "client/dialogs/policy_urls.h"

#include <string>

#include "client/core/message_window.h"
#include "client/core/vek_global.h"
#include "client/core/web_links.h"
#include "client/ui/cef_browser_ui.h"

using namespace DuiLib;

// GetInterface gives null for a control of another kind, so a name the layout uses for something
// else also counts as no browser.
CCefBrowserUI* FindBrowser(CPaintManagerUI& pm, const char* name) {
  CControlUI* control = pm.FindControl(name);
  return control != nullptr ? static_cast<CCefBrowserUI*>(control->GetInterface("CefBrowser")) : nullptr;
}

// ---- page dialogs --------------------------------------------------------------------------------

void CWebPageFrame::InitWindow() {
  CCefBrowserUI* page = FindBrowser(m_pm, "CefPage");
  if (page == nullptr) return;
  // A refused address leaves m_loaded empty and the browser control untouched.
  if (!IsWebPageAddress(m_url)) return;
  m_loaded = m_url;
  page->LoadUrl(m_url);
}

void CWebPageFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender != nullptr && msg.pSender->GetName() == "CloseBtn") Close(1);
}

// ---- about ---------------------------------------------------------------------------------------

void CAboutVekFrameWnd::InitWindow() { m_version = m_pm.FindControl("Assist_AboutVersionLable"); }

void CAboutVekFrameWnd::OnWindowInit(TNotifyUI&) {
  const std::string version = m_config.Get().version;
  if (m_version == nullptr || version.empty()) return;
  m_version->SetText(("版本：" + version).c_str());
}

void CAboutVekFrameWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const CDuiString name = msg.pSender->GetName();
  if (name == "AboutCloseBtn") {
    Close(1);
  } else if (name == "AboutShowLogUpload") {
    Close(1);
    // Runs once this dialog's modal loop has ended.
    const HWND main = m_openers.MainWindow();
    // The task holds the main window's handle and a copy of the openers, not this, because the
    // dialog may be gone when it runs.
    CMessageWindow::Post(main, [main, openers = m_openers] { openers.ShowUploadLog(main); });
  }
}

void CAboutVekFrameWnd::OnLink(TNotifyUI& msg) {
  if (msg.pSender == nullptr || std::string(msg.pSender->GetClass()) != "TextUI") return;
  auto* text = static_cast<CTextUI*>(msg.pSender->GetInterface("Text"));
  if (text == nullptr) return;
  // wParam is the index of the clicked link within the text.
  CDuiString* link = text->GetLinkContent(static_cast<int>(msg.wParam));
  if (link == nullptr || *link != "show_web") return;
  WebLinks::OpenWebLink(msg.pSender->GetUserData().GetData(), m_config.Get(), m_openers);
}

// ---- copyright and translation guide -----------------------------------------------------------

void CCopyrightFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender != nullptr && msg.pSender->GetName() == "CloseBtn") Close(1);
}

void CTransGuideFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender != nullptr && msg.pSender->GetName() == "confirm") Close(1);
}
