// 1221: the pending count and the title bar's upload indicator; the loops themselves are
// UploadLoops (upload_loops.h).
#include <memory>

#include "client/core/job_services.h"
#include "client/mainframe/main_frame_wnd.h"

using namespace DuiLib;

LRESULT CMainFrameWnd::OnUploadStatus(UINT, WPARAM wParam, LPARAM, BOOL&) {
  std::unique_ptr<int> count(reinterpret_cast<int*>(wParam));
  if (!count) return 0;
  const int n = *count;
  m_uploads.SetPending(n);
  if (n == 0) {
    m_titleBar.SetUploadIndicator(false, "", true);
    return 1;
  }
  const auto available = m_services.requests.isNetworkAvailable;
  const bool online = available ? available() : true;
  CString tip;
  tip.Format(online ? "%d个录音上传中" : "无网络,%d个录音待上传", n);
  m_titleBar.SetUploadIndicator(true, tip, online);
  return 1;
}

