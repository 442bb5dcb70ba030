/*
 * Closes the overlay with result 1 on its own message or its close button.
 */
#include "client/frame/trans_layout_frame.h"

#include "client/core/window_messages.h"

using namespace DuiLib;

LRESULT CTransLayoutFrameWnd::HandleCustomMessage(UINT uMsg, WPARAM, LPARAM, BOOL& bHandled) {
  // Other messages are reported as not handled.
  bHandled = uMsg == WM_CLOSE_TRANS_LAYOUT;
  if (bHandled) Close(1);
  return 0;
}

void CTransLayoutFrameWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender != nullptr && msg.pSender->GetName() == "ScoreTipCloseBtn") Close(1);
}
