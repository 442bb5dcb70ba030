// The main window's exit: the question (with the pending-upload warning), then timers and
// upload loops stopped, the cloud engine logged out, the global release under a busy window,
// and the window closed.
#include "client/core/window_openers_front.h"
#include "client/core/log.h"
#include "client/core/release_res_thread.h"
#include "client/core/vek_global.h"
#include "client/db/upload_tables.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/scoring/ai_cloud_task.h"
#include "client/server/net_check.h"
#include "platform/http/http_client.h"

using namespace DuiLib;

namespace {

constexpr UINT_PTR kExitTimers[] = {1010, 1012, 1013, 1011, 1030, 1031, 1014, 1043, 1055, 1058};

}  // namespace

bool CMainFrameWnd::ExitApplication(bool ask) {
  if (ask) {
    const int pending = CRecDataForUpload::countPendingData(ResourceRows::Of(m_services).GetCurrentUserInfo().Account);
    if (pending > 0) {
      const bool online = CNetCheck::IsNetworkAvailable(m_services.requests.network);
      CString text;
      text.Format("<l 15><f 2><c #FF0000>%s</c>%s</f></l>", online ? "成绩录音上传中" : "成绩录音待上传",
                  online ? ",现在退出将导致老师收不到您的成绩记录"
                         : ",当前网络不给力,现在退出将导致老师收不到您的成绩记录");
      if (m_openers.ShowConfirm(m_hWnd, text.GetString(), "再等一会", "马上退出", 1, 0, 0) != 0) return false;
    } else if (m_openers.ShowConfirm(m_hWnd, "{g 1}确定退出Vek中学吗？{/g}", "确定", "取消", 1, 0, 0) != 1) {
      return false;
    }
  }
  m_pages.SetController(nullptr);
  m_run.closing.store(true);
  // Downloads still running give up: the program is leaving.
  HttpClient::StopAll(true);
  for (UINT_PTR timer : kExitTimers) ::KillTimer(m_hWnd, timer);
  StopUploading();
  m_services.requests.TrackEvent("Event_CPU_Info", "", "");
  if (!m_session.Token().empty() && m_services.scores.cloud != nullptr) m_services.scores.cloud->Uninit();
  CReleaseResThread::PostAndWait(m_hWnd, m_openers, m_services.release);
  Close(0);
  return true;
}
