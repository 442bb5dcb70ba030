// The listeners of the acquisition's callers.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "client/core/download_file_thread.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/paper/paper_listener.h"
#include "client/server/curl_ex.h"
#include "platform/win/window.h"

namespace {

WPARAM IdParam(const CString& id) { return static_cast<WPARAM>(std::atol(id.GetString())); }

LPARAM Percent(float p) { return static_cast<LPARAM>(std::min(p, 99.0f)); }

void Post(HWND window, UINT message, const CString& id, LPARAM value) {
  if (window != nullptr) PostMessage(window, message, IdParam(id), value);
}

}  // namespace

// ---- main window ------------------------------------------------------------------------------

CMainFrameListener::CMainFrameListener(const CString& paperId, const CString& homeworkId,
                                       const JobServices& services, const WindowOpeners& openers)
    : paperId_(paperId),
      homeworkId_(homeworkId),
      mainWindow_(openers.MainWindow()),
      syncPaperScores_(services.scores.syncPaperScores),
      openers_(openers) {}

int CMainFrameListener::OnStart(int needsDownload) {
  background_ = needsDownload;
  if (needsDownload == 1) return 0;
  return openers_.ShowLoading(mainWindow_, 0, 0);
}

void CMainFrameListener::OnSuccess() {
  if (background_ != 0) {
    Post(mainWindow_, WM_PAPER_PROGRESS, paperId_, 100);
    Post(mainWindow_, WM_PAPER_DONE, paperId_, 0);
    return;
  }
  // The paper's scores from the service; a service not filled has nothing to synchronise.
  const int synced = syncPaperScores_ ? syncPaperScores_(paperId_, homeworkId_) : 0;
  openers_.CloseLoading(synced == 0 ? 1 : 0);
}

void CMainFrameListener::OnProgress(float percent) { Post(mainWindow_, WM_PAPER_PROGRESS, paperId_, Percent(percent)); }

void CMainFrameListener::OnFail() {
  if (background_ != 0) {
    Post(mainWindow_, WM_PAPER_DONE, paperId_, 1);
  } else {
    openers_.CloseLoading(0);
  }
}

bool CMainFrameListener::IsAlive() { return background_ != 0 || openers_.GetLoadingWindow() != nullptr; }

// ---- wrong-answer book ------------------------------------------------------------------------

CWrongbookListener::CWrongbookListener(const CString& paperId, const CString& extraId, const WindowOpeners& openers)
    : mainWindow_(openers.MainWindow()), paperId_(paperId), extraId_(extraId), openers_(openers) {}

int CWrongbookListener::OnStart(int) {
  started_ = true;
  return 0;
}

void CWrongbookListener::OnSuccess() {
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  openers_.CloseLoading(0);
  Post(mainWindow_, WM_PAPER_DONE, extraId_, 0);
}

void CWrongbookListener::OnProgress(float) {}

void CWrongbookListener::OnFail() {
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  openers_.CloseLoading(0);
  Post(mainWindow_, WM_PAPER_DONE, extraId_, 1);
}

bool CWrongbookListener::IsAlive() { return started_; }

// ---- PPR check tool ---------------------------------------------------------------------------

CPPRCheckListener::CPPRCheckListener(const CString& paperId, HWND toolWindow)
    : toolWindow_(toolWindow), paperId_(paperId) {}

int CPPRCheckListener::OnStart(int) {
  started_ = true;
  return 0;
}

void CPPRCheckListener::OnSuccess() { Post(toolWindow_, WM_PAPER_DONE, paperId_, 0); }

void CPPRCheckListener::OnProgress(float percent) { Post(toolWindow_, WM_PAPER_PROGRESS, paperId_, Percent(percent)); }

void CPPRCheckListener::OnFail() { Post(toolWindow_, WM_PAPER_DONE, paperId_, 1); }

bool CPPRCheckListener::IsAlive() { return started_; }
