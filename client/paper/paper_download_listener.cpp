// The listener of windows that open a paper themselves: the loading window when every package
// is present, else the download window with its retry box.
#include <algorithm>
#include <cstdlib>

#include "client/core/download_file_thread.h"
#include "client/core/frame_util.h"
#include "client/core/job_services.h"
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
  // The download window follows with the window factory's download dialogs; until then the
  // loading window serves both cases.
  return FrameUtil::ShowLoading(owner_, 0, 0);
}

void CDownloadListener::OnSuccess() {
  int synced = SyncPaperScores(paperId_, homeworkId_);
  HWND window = downloadWindow_.load();
  if (window != nullptr && IsWindow(window)) {
    PostMessage(window, WM_PAPER_PROGRESS, static_cast<WPARAM>(std::atol(paperId_)), 100);
    PostMessage(window, WM_PAPER_DONE, static_cast<WPARAM>(std::atol(paperId_)), 0);
    return;
  }
  FrameUtil::CloseLoading(synced == 0 ? 1 : 0);
}

void CDownloadListener::OnProgress(float percent) {
  HWND window = downloadWindow_.load();
  if (window != nullptr && IsWindow(window)) {
    PostMessage(window, WM_PAPER_PROGRESS, static_cast<WPARAM>(std::atol(paperId_)),
                static_cast<LPARAM>(std::min(percent, 99.0f)));
  }
}

void CDownloadListener::OnFail() {
  HWND window = downloadWindow_.load();
  if (window == nullptr) {
    FrameUtil::CloseLoading(0);
  } else if (IsWindow(window)) {
    PostMessage(window, WM_PAPER_DONE, static_cast<WPARAM>(std::atol(paperId_)), 2);
  }
}

bool CDownloadListener::IsAlive() {
  HWND window = downloadWindow_.load();
  if (downloadWindowFlag_ != 0 && window != nullptr) return IsWindow(window);
  return FrameUtil::GetLoadingWindow() != nullptr;
}
