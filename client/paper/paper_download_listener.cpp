// The listener of windows that open a paper themselves: the loading window when every package
// is present, else the download window with its retry box.
#include <algorithm>
#include <cstdlib>

#include "client/core/download_file_thread.h"
#include "client/core/frame_util.h"
#include "client/core/job_services.h"
#include "client/core/window_messages.h"
#include "client/paper/paper_listener.h"
#include "client/server/curl_ex.h"
#include "platform/win/window.h"

namespace {

int SyncPaperScores(const CString& paperId, const CString& homeworkId) {
  auto sync = CJobServices::Current().syncPaperScores;
  return sync ? sync(paperId, homeworkId) : 0;
}

}  // namespace

CDownloadListener::CDownloadListener(const CString& paperId, const CString& homeworkId, HWND owner)
    : paperId_(paperId), homeworkId_(homeworkId), owner_(owner) {}

int CDownloadListener::OnStart(int needsDownload) {
  downloadWindowFlag_ = needsDownload;
  if (needsDownload == 0) return FrameUtil::ShowLoading(owner_, 0, 0);
  // The download window remembers itself in the download state when it is made; the worker
  // takes it from there.
  DownloadState::downloadWindow = nullptr;
  int result = FrameUtil::ShowDownload(owner_, paperId_.str());
  if (result == 0) return 1;
  if (result == 1) return 0;
  return FrameUtil::ShowConfirm(owner_, "{g 1}获取试题失败, 请重试{/g}", "重试", "取消", 0, 1, 0) == 1 ? 2 : 0;
}

HWND CDownloadListener::DownloadWindow() const {
  if (downloadWindowFlag_ == 0) return nullptr;
  HWND window = DownloadState::downloadWindow.load();
  return window != nullptr && IsWindow(window) ? window : nullptr;
}

void CDownloadListener::OnSuccess() {
  int synced = SyncPaperScores(paperId_, homeworkId_);
  HWND window = DownloadWindow();
  if (window != nullptr) {
    PostMessage(window, WM_PAPER_PROGRESS, static_cast<WPARAM>(std::atol(paperId_)), 100);
    PostMessage(window, WM_PAPER_DONE, static_cast<WPARAM>(std::atol(paperId_)), 0);
    return;
  }
  FrameUtil::CloseLoading(synced == 0 ? 1 : 0);
}

void CDownloadListener::OnProgress(float percent) {
  HWND window = DownloadWindow();
  if (window != nullptr) {
    PostMessage(window, WM_PAPER_PROGRESS, static_cast<WPARAM>(std::atol(paperId_)),
                static_cast<LPARAM>(std::min(percent, 99.0f)));
  }
}

void CDownloadListener::OnFail() {
  if (downloadWindowFlag_ == 0) {
    FrameUtil::CloseLoading(0);
  } else if (HWND window = DownloadWindow()) {
    PostMessage(window, WM_PAPER_DONE, static_cast<WPARAM>(std::atol(paperId_)), 2);
  }
}

bool CDownloadListener::IsAlive() {
  if (downloadWindowFlag_ != 0) return DownloadWindow() != nullptr;
  return FrameUtil::GetLoadingWindow() != nullptr;
}
