/*
 * Shows a paper's parts with their points and turns clicks into requests to the main window.
 * Opening practice, returning to the paper's origin and showing the report all go out as messages,
 * while m_mode and bit 2 of m_modeFlags decide which request is sent and whether the practice
 * window is rebuilt. Submission runs SubmitTask on a pool thread behind the loading window; that
 * task updates the shared data and asks for the report, and SubmitPaper then only turns the
 * returned code into a message for the student.
 */
#include "client/practice/Write/write_answer_sheet_frame.h"

#include <memory>

#include "client/core/main_requests.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/message_window.h"
#include "client/core/string_util.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/essay_table.h"
#include "client/db/homework_list.h"
#include "client/practice/Write/write_item_frame.h"
#include "client/practice/Write/write_shared_data.h"
#include "client/practice/Write/write_util.h"
#include "client/server/read_write_req.h"
#include "client/ui/control_display.h"
#include "client/ui/frame_makers.h"

using namespace DuiLib;

namespace {

// SubmitTask returns this code before it changes any shared data, and SubmitPaper answers it with
// WM_HOMEWORK_EXPIRED instead of a warning.
constexpr int kExpired = 91007;

// Asks for a newly created report window and has WM_WRITE_REPORT_VIEW with 4 follow it. It uses
// nothing but the handle passed in, because SubmitTask calls it from a pool thread.
void PostReport(HWND main) {
  auto request = std::make_unique<MainWndMsgParam>();
  request->recreate = true;
  request->followUpMsg = WM_WRITE_REPORT_VIEW;
  request->followUpWParam = 4;
  PostPageRequest(main, WM_OPEN_WRITE_REPORT, std::move(request));
}

}  // namespace

void CWriteAnswerSheetFrame::RegisterMaker(FrameMakers& makers, const WindowOpeners& openers,
                                           const JobServices::Requests& requests, WriteSharedData& shared) {
  // All three are captured by reference and handed on to each frame, so they must outlive the
  // registered maker.
  makers.Register("CWriteAnswerSheetFrame", [&openers, &requests, &shared](const FrameArgs&) {
    auto* frame = new CWriteAnswerSheetFrame(openers, requests, shared);
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

void CWriteAnswerSheetFrame::InitControls() {
  CWriteNaviFrame::InitControls();
  CString title;
  if (m_mode == WriteMode::kCorrection) {
    title = "错题订正";
  } else {
    title.Format("%s-答题卡", m_paperName.GetString());
  }
  SetControlText("LbTitle", title.str());
  // Must come after the text is set, since the width is fitted to the label's current title.
  ControlDisplay::FitLabelWidth(m_pm.FindControl("LbTitle"), &m_pm);
}

// An essay counts as done (3) once its extra row holds a draft; without that row it is open (0).
// Question items use the same two values.
int CWriteAnswerSheetFrame::GetEssayNodeState(const WriteNaviEntry& part) {
  return part.essay.exRow && !part.essay.exRow->Draft.IsEmpty() ? 3 : 0;
}

std::string CWriteAnswerSheetFrame::FormatQuestionNodeText(const WriteNaviEntry& part) {
  CString text;
  // A combination's own total takes precedence over the summary's. A total of 12.5 is shown as
  // "(12.5分)" after the name.
  const double total = part.combination ? part.combination->TotalPoint : part.summary.totalPoint;
  text.Format("%s (%.1f分)", part.summary.name.GetString(), total);
  return text.str();
}

std::string CWriteAnswerSheetFrame::FormatEssayNodeText(const WriteNaviEntry& part) {
  if (!part.essay.exRow) return std::string();
  CString text;
  // The essay name is held as UTF-8 and has to be converted for the control, unlike the question
  // name above, which is used as it is.
  text.Format("%s (%.1f分)", CStringUtil::Utf8ToAnsiString(part.essay.Name.GetString()).GetString(),
              part.essay.exRow->MaxScore);
  return text.str();
}

// All six controls must exist. If one is missing the method returns early, so neither the count is
// filled in nor the countdown started.
void CWriteAnswerSheetFrame::UpdateSummary() {
  static const char* const kNeeded[] = {"LbScore",     "LbStar",    "LbFinishTime",
                                        "LbLeftCount", "TbComRate", "TbUnfinshPage"};
  for (const char* name : kNeeded) {
    if (m_pm.FindControl(name) == nullptr) return;
  }
  CTabLayoutUI* unfinished = FindTabLayout("TbUnfinshPage");
  if (m_unanswered > 0) {
    CString count;
    count.Format("%d", m_unanswered);
    SetControlText("LbLeftCount", count.str());
    if (unfinished != nullptr) unfinished->SelectItem(0);
    if (CTabLayoutUI* rate = FindTabLayout("TbComRate")) rate->SelectItem(0);
  } else if (unfinished != nullptr) {
    unfinished->SelectItem(1);
  }
  // Only a homework with a limit above 0 gets a countdown. Setting the timer again on a later call
  // replaces the one with the same id, so ticks do not pile up.
  const auto data = m_shared.Current(false);
  if (m_mode == WriteMode::kHomework && data->homework && data->homework->LimitTime > 0) {
    ::SetTimer(GetHWND(), kAnswerTimer, 1000, nullptr);
    // Shown at once because the first tick comes only after a second.
    ShowTimeLeft();
  }
}

void CWriteAnswerSheetFrame::OnClick(TNotifyUI& msg) {
  const std::string name = msg.pSender->GetName();
  if (name == "BtnClose") {
    CloseToOrigin();
  } else if (name == "BtnReturn") {
    ReturnToPractice();
  } else if (name == "BtnSubmit") {
    SubmitPaper();
  } else if (std::string(msg.pSender->GetClass()) == "OptionUI") {
    OnItemSelect(msg.pSender);
  }
}

LRESULT CWriteAnswerSheetFrame::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // The value replaces all flags. With 3, bit 2 is set and a tree click rebuilds the practice
  // window; with 1 it is clear and the window is only raised. A zero value is left to the base
  // class.
  if (uMsg == WM_WRITE_REPORT_VIEW && wParam != 0) {
    m_modeFlags = static_cast<int>(wParam);
    return 1;
  }
  return CWriteNaviFrame::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}

void CWriteAnswerSheetFrame::RaisePractice(bool recreate, const WriteJumpRequest* jump) {
  // Stays null when the window is only to be raised; a request is built just for the recreate
  // case, which also closes the current window.
  std::unique_ptr<MainWndMsgParam> request;
  if (recreate) {
    request = std::make_unique<MainWndMsgParam>();
    request->recreate = true;
    request->closeCurrent = true;
  }
  OpenWithJump(WM_OPEN_WRITE_ITEM, std::move(request), jump, CWriteItemFrame::kTitleSuffix);
}

void CWriteAnswerSheetFrame::OnItemSelect(CControlUI* sender) {
  if (m_mode == WriteMode::kCorrection) {
    // Correcting a mistake: the practice window is raised where it is.
    RaisePractice(false, nullptr);
    return;
  }
  const WriteJumpRequest jump = JumpOf(sender);
  RaisePractice((m_modeFlags & 2) != 0, &jump);
}

void CWriteAnswerSheetFrame::ReturnToPractice() {
  // With bit 2 clear the student goes back to the practice window as it stands. With it set a new
  // window is built, which needs a position, so the jump below names the paper's last item.
  if ((m_modeFlags & 2) == 0 || m_parts.empty()) {
    RaisePractice(false, nullptr);
    return;
  }
  WriteJumpRequest jump;
  const WriteNaviEntry& last = m_parts.back();
  if (last.isComposition) {
    jump.compositionId = last.essay.EssayID;
  } else if (!last.summary.questions.empty() && !last.summary.questions.back().items.empty()) {
    const WriteItemMark& item = last.summary.questions.back().items.back();
    jump.combinationId = item.combinationId;
    jump.questionId = item.questionId;
    jump.preOrder = item.preOrder;
    jump.order = item.order;
  }
  RaisePractice(true, &jump);
}

void CWriteAnswerSheetFrame::CloseToOrigin() {
  const CString homeworkId = m_mode == WriteMode::kHomework ? m_paperId : CString();
  // The study plan is tried first, with an empty id outside homework mode. Only if it does not
  // take the request does the selection key decide: without a key the homework is opened, or
  // failing that the main window is shown; with a key the selection page is opened.
  if (MainRequests::ActivateStudyPlan(m_openers.MainWindow(), homeworkId.str())) return;
  if (m_selectionKey.IsEmpty()) {
    if (!m_openers.OpenHomeworkById(homeworkId, false)) msgpayload::Post<WM_RETURN_TO_MAIN>(m_openers.MainWindow());
    return;
  }
  auto request = std::make_unique<MainWndMsgParam>();
  request->recreate = true;
  PostPageRequest(m_openers.MainWindow(), WM_OPEN_WRITE_SELECT, std::move(request));
}

int CWriteAnswerSheetFrame::SubmitTask(const JobServices::Requests& requests, WriteSharedData& shared, HWND main) {
  // Mode, id and use time come from the shared data and not from the frame, so the pool thread
  // touches no window members.
  const auto data = shared.Current(false);
  const WriteMode mode = data->mode;
  const CString id = data->homeworkId;
  const int useTime = mode == WriteMode::kHomework && data->homework ? data->homework->UseTime : 0;
  // The selection key is sent for own practice only and the use time for homework only; other
  // modes send an empty key and 0.
  const int result = ReadWriteReq::SubmitPaper(requests, ModeNumber(mode), id, mode == WriteMode::kOwnPractice ? data->selectionKey : CString(), useTime);
  if (result == kExpired) return result;
  if (mode == WriteMode::kCorrection) {
    shared.Update([result](RWDataStruct::UISharedData& d) {
      // In correction mode the result is a count. 2 means submitted with something corrected, 0
      // means submitted with notCorrected set, and -1 means not submitted, in which case no report
      // is requested either.
      d.submitted = result >= 0;
      if (!d.mistake) d.mistake = std::make_shared<RWDataStruct::UISharedData::MistakeDetail>();
      d.mistake->notCorrected = result <= 0;
    });
    if (result >= 0) PostReport(main);
    return result;
  }
  if (result != 0) return result;
  // Done before the report request is posted, so the main window cannot act on that request while
  // this call is still pending.
  if (mode == WriteMode::kHomework) shared.TakeSubmitted(id);
  PostReport(main);
  return 0;
}

void CWriteAnswerSheetFrame::SubmitPaper() {
  HWND self = GetHWND();
  const bool byExam = m_mode != WriteMode::kHomework;
  // Empty essay drafts are looked up only for homework, and only when no unanswered question was
  // found already.
  const bool unanswered = CReadWriteTable::hasUnhandledEmpty(byExam, m_paperId, m_selectionKey) ||
                          (m_mode == WriteMode::kHomework && EssayTbl::HasEmptyDraft(m_paperId));
  // An answer of 1 leaves the paper open with its timers still running; any other answer goes on
  // to submit. A complete paper is submitted without asking.
  if (unanswered &&
      m_openers.ShowConfirm(self, "{g 1}确认交卷? 还有题目未作答{/g}", "取消", "交卷", 1, 0, 0) == 1) {
    return;
  }
  ::KillTimer(self, kAnswerTimer);
  // The practice window keeps a timer of its own, which stopping this window's timer does not
  // reach.
  if (HWND practice = FindPracticeWindow()) ::KillTimer(practice, CWriteItemFrame::kAnswerTimer);
  // The request services and the main window's handle are copied into the job, because it can
  // outlast the wait. -1 also comes back when the loading window gives up or the pool does not
  // accept the job.
  const int result = WriteUtil::RunBehindLoading(m_openers, self, "read-write paper " + m_paperId + " submitted from the answer sheet",
                                                 [requests = m_requests, &shared = m_shared, main = m_openers.MainWindow()] {
                                                   return SubmitTask(requests, shared, main);
                                                 });
  if (result == kExpired) {
    msgpayload::Post<WM_HOMEWORK_EXPIRED>(m_openers.MainWindow());
  } else if (result == -1) {
    m_openers.ShowWarning(self, 0, "题目同步或提交失败", 3000, 0, 0);
  } else if (result == -2) {
    m_openers.ShowWarning(self, 0, "提交作文失败", 3000, 0, 0);
  } else if (result == -3) {
    m_openers.ShowWarning(self, 0, "获取作文历史成绩失败 ", 3000, 0, 0);
  }
}
