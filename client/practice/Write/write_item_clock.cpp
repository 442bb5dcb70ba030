// The read-write practice window's answer clock (homework mode): the time left or used, the
// limit passing, and the submission on time-up with the report after it.
#include "client/practice/Write/write_item_frame.h"

#include <memory>
#include <string>

#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/product_texts.h"
#include "client/core/window_messages.h"
#include "client/db/homework_list.h"
#include "client/practice/Write/write_item_common.h"
#include "client/practice/Write/write_util.h"
#include "client/server/read_write_req.h"

using namespace DuiLib;

// Counts down with a limit and up without one: 65 seconds used of 1800 leave 1735 and read 28:55,
// while without a limit they read 01:05.
std::string CWriteItemFrame::AnswerTimeText(int limitSeconds, int usedSeconds) {
  const int value = limitSeconds > 0 ? limitSeconds - usedSeconds : usedSeconds;
  CString text;
  text.Format("%02d:%02d", value / 60, value % 60);
  return text.str();
}

// Both ways of submitting end here, the pending answers at opening and the paper on time-up.
void CWriteItemFrame::OpenSubmittedReport() {
  auto request = std::make_unique<MainWndMsgParam>();
  request->recreate = true;
  request->followUpMsg = WM_WRITE_REPORT_VIEW;
  request->followUpWParam = 4;
  PostPageRequest(m_openers.MainWindow(), WM_OPEN_WRITE_REPORT, std::move(request));
}

void CWriteItemFrame::StartAnswerClock() {
  ::SetForegroundWindow(GetHWND());
  const auto data = m_shared.Current(false);
  // Homework without a limit gets no tip, but the timer still starts and counts the time used.
  if (data->homework && data->homework->LimitTime >= 1) m_openers.ShowLimitTimeTip(GetHWND(), m_paperId);
  // The tip may stay up for a while, so the window is tested again before a timer is set on it.
  if (!::IsWindow(GetHWND())) return;
  ::SetTimer(GetHWND(), kAnswerTimer, 1000, nullptr);
  m_clockRunning = true;
}

void CWriteItemFrame::UpdateLeftTime() {
  if (m_mode != WriteMode::kHomework) return;
  CControlUI* label = m_pm.FindControl("LeftTime");
  if (label == nullptr) return;
  label->SetVisible(true);
  const auto data = m_shared.Current(false);
  // Without a homework record both values are 0 and the label reads 00:00.
  const int limit = data->homework ? data->homework->LimitTime : 0;
  const int used = data->homework ? data->homework->UseTime : 0;
  label->SetText(AnswerTimeText(limit, used).c_str());
}

void CWriteItemFrame::OnAnswerTimeTick() {
  // The homework record is the shared one: the time used grows in it (UI thread only while the
  // clock runs) and is stored at close.
  const auto data = m_shared.Current(false);
  tag_HomeworkItem* homework = data->homework.get();
  if (homework == nullptr) return;
  // The comparison is strict, so the last second is still shown. With a limit of 60, the tick that
  // finds 60 used shows 00:00 and raises it to 61, and the next tick ends the clock.
  if (homework->LimitTime > 0 && homework->LimitTime < homework->UseTime) {
    // Set back to the limit, so the paper is not submitted with more time than allowed.
    homework->UseTime = homework->LimitTime;
    ::KillTimer(GetHWND(), kAnswerTimer);
    m_clockRunning = false;
    // Another active window of this thread, such as an open dialog, is asked to close before the
    // time-up message is posted. Windows whose title is the product name with one of the two
    // suffixes are left alone. Both messages are posted, so they are handled after this tick has
    // returned.
    HWND front = ::GetActiveWindow();
    if (front != nullptr && front != GetHWND()) {
      char title[101] = {};
      ::GetWindowText(front, title, sizeof title);
      const std::string product = ProductTexts::Name().str();
      const std::string shown = title;
      if (shown != product + kTitleSuffix && shown != product + kSheetTitleSuffix) ::PostMessage(front, WM_CLOSE, 0, 0);
    }
    ::PostMessage(GetHWND(), WM_WRITE_TIME_UP, 0, 0);
    return;
  }
  if (CControlUI* label = m_pm.FindControl("LeftTime")) {
    label->SetText(AnswerTimeText(homework->LimitTime, homework->UseTime).c_str());
  }
  // Raised after the label is set, so the first tick shows the time as it stood at the start.
  homework->UseTime += 1;
}

void CWriteItemFrame::OnAnswerTimeUp() {
  HWND self = GetHWND();
  // A two-second pause before the paper goes in (it ends by its own time-out).
  m_openers.ShowLoading(self, 0, 2000);
  // The page on screen may hold unsaved input, so it is saved before the paper is submitted. A
  // paper without pages has nothing to save.
  if (m_pageCount > 0) {
    if (OnQuestionPage()) {
      CollectAnswers();
    } else {
      SaveComposition();
    }
  }
  const WriteMode mode = m_mode;
  const CString paperId = m_paperId;
  const CString selectionKey = m_selectionKey;
  int code = 0;
  // Repeats until the submission succeeds, the homework turns out to be expired, or the user
  // declines another try. Only the confirm result 1 goes round again.
  for (;;) {
    const auto data = m_shared.Current(false);
    const int useTime = data->homework ? data->homework->UseTime : 0;
    code = WriteUtil::RunBehindLoading(m_openers, write_item::FrontOr(self), "read-write paper " + paperId + " submitted on time-up",
                                       [mode, paperId, selectionKey, useTime, requests = m_requests] {
                                         return ReadWriteReq::SubmitPaper(requests, ModeNumber(mode), paperId, selectionKey, useTime);
                                       });
    if (code == write_item::kExpired) {
      msgpayload::Post<WM_HOMEWORK_EXPIRED>(m_openers.MainWindow());
      // An expired homework opens no report; the main window is told and takes over.
      return;
    }
    if (code == 0) break;
    if (m_openers.ShowConfirm(write_item::FrontOr(self), "{g 1}作答时间耗尽，自动提交失败\n请检查网络{/g}", "重试", "取消", 0, 1,
                              0) != 1) {
      break;
    }
  }
  // Reached with a nonzero code only when the user gave up, and then the shared record is not
  // marked as submitted.
  if (code != 0) {
    msgpayload::Post<WM_RETURN_TO_MAIN>(m_openers.MainWindow());
    return;
  }
  // The paper is in: its next attempt starts from zero.
  const double point = HomeworkList::GetHomework(paperId).Point;
  m_shared.Update([point](RWDataStruct::UISharedData& d) {
    d.submitted = true;
    d.point = point;
  });
  write_item::ShowLimitReachedModal(m_openers, write_item::FrontOr(self));
  OpenSubmittedReport();
}

LRESULT CWriteItemFrame::OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // Only the answer timer is handled here; other timer ids must reach the base class.
  if (wParam == kAnswerTimer) {
    OnAnswerTimeTick();
    return 0;
  }
  return FrameSkeleton::OnTimer(uMsg, wParam, lParam, bHandled);
}
