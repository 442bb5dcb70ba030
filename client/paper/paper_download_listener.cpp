// The listener of windows that open a paper themselves: the loading window when every package
// is present (a paper that is not ready behind it tells the student why), else the download
// window with its retry box.
#include <algorithm>
#include <cstdlib>

#include "client/core/download_file_thread.h"
#include "client/core/log.h"
#include "client/core/window_messages.h"
#include "client/paper/paper_listener.h"
#include "client/server/curl_ex.h"
#include "platform/win/window.h"

namespace {

// How often a loading window closed early is shown again before the student is told.
constexpr int kReshownLoadings = 3;

}  // namespace

CDownloadListener::CDownloadListener(const CString& paperId, const CString& homeworkId, HWND owner,
                                     const JobServices& services, const WindowOpeners& openers)
    : paperId_(paperId),
      homeworkId_(homeworkId),
      owner_(owner),
      syncPaperScores_(services.scores.syncPaperScores),
      openers_(openers) {}

bool CDownloadListener::WaitInLoadingWindow() {
  // A loading window closed while the worker still runs (another task's close, which finds any
  // loading window) is shown again: the student's click still opens the paper once it is ready.
  int result = openers_.ShowLoading(owner_, 0, 0);
  for (int again = 0; result == 0 && outcome_.load() == kRunning && again < kReshownLoadings; ++again) {
    VEK_LOG(LOG_WARNING, "paper %s: the loading window closed before the paper was ready, shown again",
            paperId_.GetString());
    result = openers_.ShowLoading(owner_, 0, 0);
  }
  if (result == 1 || outcome_.load() == kReady) return true;
  const char* text = nullptr;
  switch (outcome_.load()) {
    case kNotPrepared:
      VEK_LOG(LOG_ERROR, "paper %s not opened: its packages could not be prepared", paperId_.GetString());
      text = "获取试题失败, 请重试";
      break;
    case kScoresRefused:
      VEK_LOG(LOG_ERROR, "paper %s not opened: its scores were not synchronised", paperId_.GetString());
      text = "分数同步失败, 请重试";
      break;
    default:
      VEK_LOG(LOG_ERROR, "paper %s not opened: the loading window ended (%d) before the paper was ready",
              paperId_.GetString(), result);
      text = "试题加载超时, 请重试";
      break;
  }
  openers_.ShowWarning(owner_, 0, text, 3000, 0, 100);
  return false;
}

int CDownloadListener::OnStart(int needsDownload) {
  downloadWindowFlag_ = needsDownload;
  if (needsDownload == 0) return WaitInLoadingWindow() ? 1 : 0;
  // The download window remembers itself in the download state when it is made; the worker
  // takes it from there.
  DownloadState::downloadWindow = nullptr;
  int result = openers_.ShowDownload(owner_, paperId_.str());
  if (result == 0) return 1;
  if (result == 1) return 0;
  return openers_.ShowConfirm(owner_, "{g 1}获取试题失败, 请重试{/g}", "重试", "取消", 0, 1, 0) == 1 ? 2 : 0;
}

HWND CDownloadListener::DownloadWindow() const {
  if (downloadWindowFlag_ == 0) return nullptr;
  HWND window = DownloadState::downloadWindow.load();
  return window != nullptr && IsWindow(window) ? window : nullptr;
}

void CDownloadListener::OnSuccess() {
  // A service not filled has nothing to synchronise.
  int synced = syncPaperScores_ ? syncPaperScores_(paperId_, homeworkId_) : 0;
  outcome_ = synced == 0 ? kReady : kScoresRefused;
  HWND window = DownloadWindow();
  if (window != nullptr) {
    PostMessage(window, WM_PAPER_PROGRESS, static_cast<WPARAM>(std::atol(paperId_)), 100);
    PostMessage(window, WM_PAPER_DONE, static_cast<WPARAM>(std::atol(paperId_)), 0);
    return;
  }
  openers_.CloseLoading(synced == 0 ? 1 : 0);
}

void CDownloadListener::OnProgress(float percent) {
  HWND window = DownloadWindow();
  if (window != nullptr) {
    PostMessage(window, WM_PAPER_PROGRESS, static_cast<WPARAM>(std::atol(paperId_)),
                static_cast<LPARAM>(std::min(percent, 99.0f)));
  }
}

void CDownloadListener::OnFail() {
  outcome_ = kNotPrepared;
  if (downloadWindowFlag_ == 0) {
    openers_.CloseLoading(0);
  } else if (HWND window = DownloadWindow()) {
    PostMessage(window, WM_PAPER_DONE, static_cast<WPARAM>(std::atol(paperId_)), 2);
  }
}

bool CDownloadListener::IsAlive() {
  if (downloadWindowFlag_ != 0) return DownloadWindow() != nullptr;
  return openers_.GetLoadingWindow() != nullptr;
}
