// The two result upload loops and the upload indicator.
#include <chrono>
#include <memory>

#include "client/core/job_services.h"
#include "client/core/log.h"
#include "client/core/vek_global.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/server/upload_cycles.h"
#include "platform/mutex.h"

using namespace DuiLib;

namespace {

// A cycle that fails unexpectedly is tried again after this pause.
constexpr int kPauseAfterFault = 500;

}  // namespace

void CMainFrameWnd::StopUploading() {
  {
    vek::MutexLock lk(m_uploadLock);
    m_keepUploading.store(false);
  }
  m_uploadWake.notify_all();
}

void CMainFrameWnd::PauseUploads(int ms) {
  vek::MutexLock lk(m_uploadLock);
  m_uploadWake.wait_for(lk, std::chrono::milliseconds(ms), [this]() REQUIRES(m_uploadLock) { return !m_keepUploading.load(); });
}

void CMainFrameWnd::PostUploadScoreLoop() {
  VekGlobal::recUploadLoopEnded.store(false);
  if (!m_scoreWorker.PostTask([this] { UploadScoreLoop(); })) VekGlobal::recUploadLoopEnded.store(true);
}

void CMainFrameWnd::PostUploadFileLoop() {
  VekGlobal::dataUploadLoopEnded.store(false);
  if (!m_fileWorker.PostTask([this] { UploadAudioAndXmlLoop(); })) VekGlobal::dataUploadLoopEnded.store(true);
}

void CMainFrameWnd::RunUploadLoop(int (*cycle)(), int pauseBefore, const char* quitLine,
                                  std::atomic<bool>& ended) {
  for (;;) {
    if (pauseBefore > 0) PauseUploads(pauseBefore);
    if (!m_keepUploading.load()) {
      VEK_LOG(LOG_INFO, "%s", quitLine);
      ended.store(true);
      return;
    }
    int pause = 0;
    try {
      pause = cycle();
    } catch (...) {
      VEK_LOG(LOG_ERROR, "Upload cycle failed (%s)", quitLine);
      pause = kPauseAfterFault;
    }
    if (pause > 0) PauseUploads(pause);
  }
}

void CMainFrameWnd::UploadScoreLoop() {
  RunUploadLoop(&RunScoreUploadCycle, 10, "UploadScore quit", VekGlobal::recUploadLoopEnded);
}

void CMainFrameWnd::UploadAudioAndXmlLoop() {
  RunUploadLoop(&RunFileUploadCycle, 0, "UploadAudioAndXML quit", VekGlobal::dataUploadLoopEnded);
}

LRESULT CMainFrameWnd::OnUploadStatus(UINT, WPARAM wParam, LPARAM, BOOL&) {
  std::unique_ptr<int> count(reinterpret_cast<int*>(wParam));
  if (!count) return 0;
  const int n = *count;
  m_pendingUploads = n;
  if (n == 0) {
    SetUploadIndicator(false, "", true);
    return 1;
  }
  const auto available = CJobServices::Current().isNetworkAvailable;
  const bool online = available ? available() : true;
  CString tip;
  tip.Format(online ? "%d个录音上传中" : "无网络,%d个录音待上传", n);
  SetUploadIndicator(true, tip, online);
  return 1;
}

void CMainFrameWnd::SetUploadIndicator(bool visible, const CString& tooltip, bool online) {
  if (CControlUI* indicator = m_pm.FindControl("HrAudioUpload")) indicator->SetVisible(visible);
  if (CControlUI* button = m_pm.FindControl("BtnAudioUpload")) button->SetToolTip(tooltip.GetString());
  if (!visible) return;
  if (CControlUI* animation = m_pm.FindControl("GifAudioUpload")) animation->SetVisible(online);
  if (CControlUI* label = m_pm.FindControl("LbAudioUpload")) label->SetVisible(!online);
}
