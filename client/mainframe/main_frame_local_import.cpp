// The local paper import's rows (1212, 1213): LocalImport (local_import.h) does the work.
#include "client/core/window_messages.h"
#include "client/mainframe/main_frame_wnd.h"

LRESULT CMainFrameWnd::OnLocalImport(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&) {
  if (uMsg == WM_IMPORT_LOCAL_PAPER) {
    m_import.Choose(m_hWnd);
  } else {
    m_import.OnProgress(m_hWnd, wParam, lParam);
  }
  return 1;
}
