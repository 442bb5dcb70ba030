#include "client/popups/board_frame.h"

LRESULT CBoardFrame::OnSysCommand(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = TRUE;
  return 1;
}
