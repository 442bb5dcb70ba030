/*
 * Asks a question and returns the answer as the WPARAM of a posted WM_CLOSE, which DuiLib hands
 * back as the modal result.
 */
#include "client/dialogs/examine_resume_frame.h"

#include "client/core/vek_global.h"

using namespace DuiLib;

void CExamineResumeFrame::InitWindow() {
  m_closeButton = m_pm.FindControl("CloseBtn");
  if (CControlUI* message = m_pm.FindControl("Msg")) message->SetText(m_message.c_str());
  // Only these two captions change; for any other mode text the buttons keep what the layout gave
  // them.
  if (m_modeText.empty() || m_modeText == "0") {
    SetControlText("Resume", "继续练习");
    SetControlText("Restart", "重新练习");
  }
}

void CExamineResumeFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (msg.pSender == m_closeButton) {
    ::PostMessage(m_hWnd, WM_CLOSE, static_cast<WPARAM>(-1), 0);
  } else if (name == "Resume") {
    ::PostMessage(m_hWnd, WM_CLOSE, 1, 0);
  } else if (name == "Restart") {
    ::PostMessage(m_hWnd, WM_CLOSE, 0, 0);
  }
}

LRESULT CExamineResumeFrame::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  return HandleSharedTimer(m_hWnd, m_openers.MainWindow(), wParam, bHandled);
}

LRESULT CExamineResumeFrame::HandleSharedTimer(HWND window, HWND main, WPARAM timerId, BOOL& bHandled) {
  // Windows timers repeat until killed, so killing this one makes the disabling happen once.
  // Static, with both handles passed in, so that other windows can use it without an instance.
  if (timerId == kTimerDisableMain) {
    ::EnableWindow(main, FALSE);
    ::KillTimer(window, kTimerDisableMain);
  }
  bHandled = TRUE;
  return 1;
}
