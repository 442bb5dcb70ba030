/*
 * Polls the upload tables until a homework's recordings or a mistake's answers no longer wait,
 * then lets the window go on. RedoWhenUploaded and WhenMistakeReported each post a job to the
 * thread pool, so the sleeping between checks does not block their caller. The job runs the shared
 * loop Until and reports back through a message or a posted function. When the checks run out, the
 * redo is not started, whereas the mistake's follow-up runs all the same.
 */
#include "client/exam/upload_wait.h"

#include <utility>

#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/upload_tables.h"
#include "platform/win/clock.h"
#include "platform/win/window.h"

namespace {

// The wait of RedoWhenUploaded on a pool thread.
class UploadWaitJob : public ThreadRequest {
 public:
  // The strings are held by value because the job outlives the call that created it.
  UploadWaitJob(HWND window, CString homeworkId, CString userId)
      : window_(window), homeworkId_(std::move(homeworkId)), userId_(std::move(userId)) {}
  int Execute() override {
    UploadWait::ThenRedo(window_, homeworkId_, userId_);
    // A job the pool accepted frees itself, so no member may be touched after this.
    delete this;
    return 0;
  }

 private:
  HWND window_;
  CString homeworkId_;
  CString userId_;
};

// The wait of WhenMistakeReported on a pool thread.
class MistakeWaitJob : public ThreadRequest {
 public:
  MistakeWaitJob(HWND window, CString mistakeId, CString userId, std::function<void()> then)
      : window_(window), mistakeId_(std::move(mistakeId)), userId_(std::move(userId)), then_(std::move(then)) {}
  int Execute() override {
    if (!UploadWait::WaitForMistake(mistakeId_, userId_, UploadWait::kChecks)) {
      VEK_LOG(LOG_ERROR, "Correction of mistake %s not submitted", mistakeId_.GetString());
    }
    // Reached after success and after a timeout alike; the result of the wait only decides whether
    // an error is logged.
    CMessageWindow::Post(window_, std::move(then_));
    delete this;
    return 0;
  }

 private:
  HWND window_;
  CString mistakeId_;
  CString userId_;
  std::function<void()> then_;
};

// Up to `checks` checks kCheckMs apart, the first at once: true as soon as nothing waits.
bool Until(int checks, const std::function<bool()>& nothingWaits) {
  // There is no sleep before the first check or after the last: 40 checks make 39 pauses of 500
  // ms, about 19.5 s plus the time of the queries. A count of zero or less returns false without a
  // query.
  for (int check = 0; check < checks; ++check) {
    if (check > 0) Sleep(UploadWait::kCheckMs);
    if (nothingWaits()) return true;
  }
  return false;
}

}  // namespace

namespace UploadWait {

bool Wait(const CString& homeworkId, const CString& userId, int checks) {
  return Until(checks, [&] { return CRecDataForUpload::countPending(userId, homeworkId, false) == 0; });
}

bool WaitForMistake(const CString& mistakeId, const CString& userId, int checks) {
  return Until(checks, [&] { return CRecDataForUpload::countPendingOfMistake(userId, mistakeId) == 0; });
}

void WhenMistakeReported(HWND window, const CString& mistakeId, const CString& userId, std::function<void()> then) {
  // The job gets a copy of `then`; moving it would leave nothing to post below when the pool
  // refuses the job.
  auto* job = new MistakeWaitJob(window, mistakeId, userId, then);
  if (!VekGlobal::GetThreadPool().PostRequest(job)) {
    VEK_LOG(LOG_ERROR, "Correction wait PostRequest failed, mistake=%s", mistakeId.GetString());
    // Execute never runs for a refused job, so its own delete does not happen and it is freed
    // here.
    delete job;
    CMessageWindow::Post(window, std::move(then));
  }
}

bool ThenRedo(HWND window, const CString& homeworkId, const CString& userId) {
  if (Wait(homeworkId, userId, kChecks)) {
    // The window may have been closed during the wait, so it is tested only now, just before the
    // post.
    if (!::IsWindow(window)) return false;
    VEK_LOG(LOG_INFO, "[5.1.0] All score uploaded");
    return ::PostMessage(window, WM_REDO, 0, 0) != FALSE;
  }
  VEK_LOG(LOG_ERROR, "Fail to upload score, homeworkid=%s", homeworkId.GetString());
  return false;
}

void RedoWhenUploaded(HWND window, bool hasHomework, const CString& homeworkId, const CString& userId) {
  // Nothing can be pending without a homework, so the message is posted directly and no pool
  // thread is used.
  if (!hasHomework) {
    ::PostMessage(window, WM_REDO, 0, 0);
    return;
  }
  auto* job = new UploadWaitJob(window, homeworkId, userId);
  if (!VekGlobal::GetThreadPool().PostRequest(job)) {
    VEK_LOG(LOG_ERROR, "Upload wait PostRequest failed, homeworkid=%s", homeworkId.GetString());
    delete job;
  }
}

}  // namespace UploadWait
