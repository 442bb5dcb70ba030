/*
 * Sets up the toast when its window is made and closes it from its one-shot timer.
 */
#include "client/frame/warning_frame_wnd.h"

using namespace DuiLib;

// The timer starts first, so the toast still closes when the layout has no "WarnMsg" and the
// method returns early.
void CWarningFrameWnd::InitWindow() {
  ::SetTimer(m_hWnd, kCloseTimer, static_cast<UINT>(m_durationMs), nullptr);
  // All four are hidden first, so a kind outside 0 .. 3 shows no icon; kind 2 shows "Icon3".
  for (int kind = 0; kind < 4; ++kind) {
    const std::string name = "Icon" + std::to_string(kind + 1);
    if (CControlUI* icon = m_pm.FindControl(name.c_str())) icon->SetVisible(false);
  }
  if (m_kind >= 0 && m_kind < 4) {
    const std::string name = "Icon" + std::to_string(m_kind + 1);
    if (CControlUI* icon = m_pm.FindControl(name.c_str())) icon->SetVisible(true);
  }
  CControlUI* message = m_pm.FindControl("WarnMsg");
  if (message == nullptr) return;
  if (m_kind == 2 || m_kind == 3) message->SetAttribute("padding", "0,0,0,0");
  if (m_kind == 3) message->SetAttribute("font", "1");
  message->SetText(m_text.c_str());
  if (CControlUI* parent = message->GetParent()) parent->NeedUpdate();
}

LRESULT CWarningFrameWnd::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  if (wParam != kCloseTimer) {
    bHandled = FALSE;
    return 0;
  }
  ::KillTimer(m_hWnd, kCloseTimer);
  Close(1);
  bHandled = TRUE;
  return 0;
}
