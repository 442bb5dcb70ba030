/*
 * Runs the waiting cover, driven by its timers, by messages from the owner and by a worker that
 * counts pending uploads. StartUploadCheck gives the job a CheckState of its own, and the job
 * answers only with posted messages. StopUploadCheck raises the stop flag, wakes the pause and
 * waits until the job has ended; a new check and the destructor both go through it.
 */
#include "client/dialogs/loading_score_wnd.h"

#include <chrono>
#include <string>

#include "client/core/item_text.h"
#include "client/core/log.h"
#include "client/core/window_messages.h"
#include "client/db/upload_tables.h"
#include "client/db/resource_rows.h"
#include "platform/win/clock.h"

using namespace DuiLib;

namespace {

constexpr char kCancelQuestion[] = "{g 1}{p 10}确定取消评分? \n评分失败的题目将记为0分{/p}{/g}";

}  // namespace

CLoadingScoreWnd::CLoadingScoreWnd(const CString& setId, const CString& homeworkId, HWND owner, bool checkUploads,
                                   const WindowOpeners& openers, const JobServices::Scores& scores,
                                   const ResourceRows& rows)
    : m_setId(setId),
      m_homeworkId(homeworkId),
      m_owner(owner),
      m_checkUploads(checkUploads),
      m_openers(openers),
      m_scores(scores),
      m_rows(rows) {}

CLoadingScoreWnd::~CLoadingScoreWnd() { StopUploadCheck(); }

void CLoadingScoreWnd::InitWindow() {
  m_loadingPic = m_pm.FindControl("LoadingPic");
  ShowPage(0);
}

// Switches the page together with the timers that belong to it. m_page also decides in OnClick
// whether "close" is refused or asks to cancel.
void CLoadingScoreWnd::ShowPage(int page) {
  m_page = page;
  VEK_LOG(LOG_INFO, "CLoadingScoreWnd enter homeworkid=%s, paperpubno=%s", m_setId.GetString(),
          m_homeworkId.GetString());
  CTabLayoutUI* tab = FindTabLayout("tabLayout");
  if (tab == nullptr) return;
  tab->SelectItem(page);
  if (page == 0) {
    ::SetTimer(m_hWnd, kTimerAnimation, 40, nullptr);
    if (m_checkUploads) ::SetTimer(m_hWnd, kTimerStartCheck, 2000, nullptr);
  } else if (page == 1) {
    VEK_LOG(LOG_ERROR, "CLoadingScoreWnd timeout homeworkid=%s, paperpubno=%s", m_setId.GetString(),
            m_homeworkId.GetString());
    ::KillTimer(m_hWnd, kTimerAnimation);
    ::KillTimer(m_hWnd, kTimerStartCheck);
  }
}

LRESULT CLoadingScoreWnd::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  bHandled = TRUE;
  if (wParam == kTimerAnimation) {
    // Frames run from 1 to 15 and back to 1, so at 40 ms a step one round takes 600 ms.
    m_frame = m_frame + 1 > 15 ? 1 : m_frame + 1;
    if (m_loadingPic != nullptr) {
      const std::string image = "Assist\\Loading\\loading_" + std::to_string(m_frame) + ".png";
      m_loadingPic->SetBkImage(image.c_str());
    }
  } else if (wParam == kTimerStartCheck) {
    ::KillTimer(m_hWnd, kTimerStartCheck);
    StartUploadCheck();
  }
  return 0;
}

void CLoadingScoreWnd::StartUploadCheck() {
  // Without a usable homework id there is nothing to count by, so the owner gets the confirmation
  // at once.
  if (!IsNonZeroText(m_homeworkId)) {
    Finish();
    return;
  }
  // From here on a retry repeats the wait for uploads: it no longer marks recordings or sets the
  // score flag, and page 0 arms the start timer again.
  m_checkUploads = true;
  StopUploadCheck();  // a check still running gives way to the new one
  m_check = std::make_shared<CheckState>();
  const std::shared_ptr<CheckState> state = m_check;
  // Everything the job needs is copied here, so the worker touches neither the window object nor
  // m_rows.
  const CString userId = m_rows.GetCurrentUserInfo().Account;
  const CString homeworkId = m_homeworkId;
  const HWND window = m_hWnd;
  const HWND owner = m_owner;
  m_checkJob.Run([state, userId, homeworkId, window, owner] {
    // Counts 20 down to 1 with a query and a pause each; at 0 it reports failure, which is
    // therefore at least 20 * 500 ms = 10 s after the start.
    for (int checksLeft = kChecks;; --checksLeft) {
      // Tested before the count, so a stop during the last pause does not also report that the
      // checks ran out.
      if (state->Stopped()) {
        VEK_LOG(LOG_ERROR, "Timeout upload score, homeworkid=%s", homeworkId.GetString());
        return;
      }
      if (checksLeft == 0) {
        VEK_LOG(LOG_ERROR, "Fail to upload score, homeworkid=%s", homeworkId.GetString());
        ::PostMessage(window, WM_SCORE_CHECKS_RAN_OUT, 0, 0);
        return;
      }
      if (CRecDataForUpload::countPending(userId, homeworkId, false) == 0) {
        ::PostMessage(owner, WM_SCORE_CONFIRMED, 0, 1);
        ::PostMessage(window, WM_CLOSE, 1, 0);
        return;
      }
      // The pause runs on the platform clock; a stop ends it at once.
      const std::uint64_t until = GetTickCount64() + kCheckPauseMs;
      vek::MutexLock lock(state->lock);
      // Sleeps in 5 ms slices because the deadline is read from GetTickCount64, not from the
      // condition variable's own clock; the loop also absorbs early wakes.
      while (!state->stop && GetTickCount64() < until) {
        state->wake.wait_for(lock, std::chrono::milliseconds(5));
      }
    }
  });
}

// m_check exists from construction, so this can be called before any check has run. The wait lasts
// as long as a query already in progress, since the job looks at the flag only between queries.
void CLoadingScoreWnd::StopUploadCheck() {
  {
    vek::MutexLock lock(m_check->lock);
    m_check->stop = true;
  }
  m_check->wake.notify_all();
  m_checkJob.WaitIdle(win::WorkerPool::kForever);
}

void CLoadingScoreWnd::Finish() {
  ::KillTimer(m_hWnd, kTimerStartCheck);
  ::KillTimer(m_hWnd, kTimerAnimation);
  ::PostMessage(m_owner, WM_SCORE_CONFIRMED, 0, 1);
  Close(1);
}

LRESULT CLoadingScoreWnd::HandleCustomMessage(UINT uMsg, WPARAM, LPARAM lParam, BOOL& bHandled) {
  if (uMsg == WM_SCORE_WAIT_END) {
    if (lParam == 0) {
      StartUploadCheck();
    } else if (lParam == -1) {
      // The flag serves as the memory of an earlier failure. While it is off, the failure sets it
      // and asks the owner to score again, with page 0 still showing; once it is on, the failure
      // page comes up. A retry may set it too, so the next failure then goes straight to page 1.
      if (m_scores.StreamScoreOn()) {
        StopUploadCheck();
        ShowPage(1);
      } else {
        m_scores.SetStreamScoreOn(true);
        ::PostMessage(m_owner, WM_SCORE_AGAIN, 0, 0);
      }
    }
    return 0;
  }
  if (uMsg == WM_SCORE_CHECKS_RAN_OUT) {
    // The uploads did not finish in time: the student may retry or give up.
    ShowPage(1);
    return 0;
  }
  bHandled = FALSE;
  return 0;
}

void CLoadingScoreWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "close") {
    if (m_page == 0) {
      m_openers.ShowWarning(m_hWnd, 0, "评分中, 请稍候", 3000, 0, 100);
    } else {
      AskCancel();
    }
  } else if (name == "retry") {
    if (m_checkUploads) {
      VEK_LOG(LOG_INFO, "Continue check score upload, homeworkid=%s", m_homeworkId.GetString());
    } else {
      CRecDataForUpload::markOthersMissed(m_homeworkId);
      m_scores.SetStreamScoreOn(true);
    }
    ::PostMessage(m_owner, WM_SCORE_AGAIN, 0, 0);
    ShowPage(0);
  } else if (name == "cancel") {
    AskCancel();
  }
}

void CLoadingScoreWnd::AskCancel() {
  if (m_openers.ShowConfirm(m_hWnd, kCancelQuestion, "", "", 0, 1, 0) != 1) return;
  // Done before the owner is told to leave, so the rows are already settled when it acts on the
  // message.
  CRecDataForUpload::markMissed(m_homeworkId);
  ::PostMessage(m_owner, WM_EXIT_WITHOUT_ASKING, 0, 0);
  Close(1);
}
