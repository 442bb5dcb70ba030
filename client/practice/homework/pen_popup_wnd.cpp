/*
 * Turns the pop-up's two buttons into messages for the blackboard window and answers system
 * commands through one static handler that other windows can share.
 */
#include "client/practice/homework/pen_popup_wnd.h"

#include "client/core/window_messages.h"

LRESULT CPenPopUpWnd::HandleSysCommand(WPARAM wParam, BOOL& bHandled) {
  if (wParam == win::SC_CLOSE) {
    ::PostQuitMessage(0);
    bHandled = TRUE;
    return 0;
  }
  bHandled = FALSE;
  return 0;
}

LRESULT CPenPopUpWnd::OnSysCommand(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  return HandleSysCommand(wParam, bHandled);
}

// The messages are posted, not sent, so the click does not wait for the blackboard.
void CPenPopUpWnd::OnClick(DuiLib::TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "BtnPen") {
    ::PostMessage(m_blackboard, WM_BOARD_LEAVE, 0, 0);
  } else if (name == "BtnErase") {
    ::PostMessage(m_blackboard, WM_BOARD_ERASE, 0, 0);
  }
}
