#include "client/account/message_frames.h"

#include <string>

using namespace DuiLib;

namespace {

void SetTextOf(CPaintManagerUI& pm, const char* name, const std::string& text) {
  if (CControlUI* control = pm.FindControl(name)) control->SetText(text.c_str());
}

void SelectPage(CPaintManagerUI& pm, const char* tabName, int page) {
  CControlUI* control = pm.FindControl(tabName);
  auto* tab = control != nullptr ? static_cast<CTabLayoutUI*>(control->GetInterface("TabLayout")) : nullptr;
  if (tab != nullptr) tab->SelectItem(page);
}

}  // namespace

// ---- loading window --------------------------------------------------------------------------

void CLoadingFrameWnd::SetTimeout(int ms) {
  m_timeoutMs = ms;
  if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) ::KillTimer(m_hWnd, kCloseTimer);
}

void CLoadingFrameWnd::InitWindow() {
  if (m_width > 0 && m_height > 0) {
    RECT rc{};
    ::GetWindowRect(m_hWnd, &rc);
    ::SetWindowPos(m_hWnd, nullptr, rc.left, rc.top, m_width, m_height, SWP_NOZORDER | SWP_NOMOVE);
  }
  if (!m_text.empty()) {
    SelectPage(m_pm, "tabLayout", 1);
    SetTextOf(m_pm, "msg", m_text);
    return;
  }
  SelectPage(m_pm, "tabLayout", 0);
  ::SetTimer(m_hWnd, kCloseTimer, m_timeoutMs != 0 ? m_timeoutMs : kDefaultTimeoutMs, nullptr);
}

bool CLoadingFrameWnd::OnMessage(UINT uMsg, WPARAM wParam, LPARAM, LRESULT& lRes) {
  if (uMsg == WM_TIMER && wParam == kCloseTimer) {
    // The timer keeps running; the window is gone by its next tick.
    ::PostMessage(m_hWnd, WM_CLOSE, static_cast<WPARAM>(-1), 0);
    lRes = 0;
    return true;
  }
  return false;
}

// ---- warning toast ---------------------------------------------------------------------------

void CWarningFrameWnd::InitWindow() {
  for (int kind = 0; kind < 4; ++kind) {
    std::string name = "Icon" + std::to_string(kind + 1);
    if (CControlUI* icon = m_pm.FindControl(name.c_str())) icon->SetVisible(kind == m_kind);
  }
  SetTextOf(m_pm, "WarnMsg", m_text);
  ::SetTimer(m_hWnd, kCloseTimer, m_displayMs > 0 ? m_displayMs : 1, nullptr);
}

bool CWarningFrameWnd::OnMessage(UINT uMsg, WPARAM wParam, LPARAM, LRESULT& lRes) {
  if (uMsg == WM_TIMER && wParam == kCloseTimer) {
    ::KillTimer(m_hWnd, kCloseTimer);
    Close(0);
    lRes = 0;
    return true;
  }
  return false;
}

// ---- confirmation box ------------------------------------------------------------------------

void CConfirmFrame::SetContent(const std::string& text, const std::string& okText, const std::string& cancelText,
                               int okLook, int cancelLook, int mode) {
  m_text = text;
  m_okText = okText;
  m_cancelText = cancelText;
  m_okLook = okLook;
  m_cancelLook = cancelLook;
  m_mode = mode;
}

void CConfirmFrame::InitWindow() {
  SetTextOf(m_pm, "Message", m_text);
  bool compact = m_mode == 1;
  SelectPage(m_pm, "TabButton", compact ? 1 : 0);
  SetTextOf(m_pm, compact ? "OKButton2" : "OKButton", m_okText);
  SetTextOf(m_pm, compact ? "CancelButton2" : "CancelButton", m_cancelText);
}

void CConfirmFrame::Notify(TNotifyUI& msg) {
  if (msg.sType != "click" || msg.pSender == nullptr) return;
  std::string name = msg.pSender->GetName();
  if (name == "OKButton" || name == "OKButton2") {
    Close(1);
  } else if (name == "CancelButton" || name == "CancelButton2") {
    Close(0);
  }
}
