/*
 * Shows the graded result of a read-write paper and routes the user onward from it. The window is
 * filled in two stages: the init methods set title, countdown, score and tree from the shared
 * data, then a WM_WRITE_REPORT_VIEW message brings the open flag, which picks the buttons and is
 * kept for closing. The static functions hold the decisions (buttons, node states, countdown text)
 * and take plain values, so they work without a window. Leaving the report is done by posting
 * requests to the main window. The submitted flag lives in the shared data and is read afresh from
 * the current snapshot, because other windows work on the same data.
 */
#include "client/practice/Write/write_report_frame.h"

#include <ctime>
#include <memory>

#include "client/core/main_requests.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/message_window.h"
#include "client/core/score_bands.h"
#include "client/core/string_util.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/essay_table.h"
#include "client/db/homework_list.h"
#include "client/practice/Write/write_shared_data.h"
#include "client/ui/control_display.h"
#include "client/ui/frame_makers.h"

using namespace DuiLib;

namespace {

constexpr const char* kNotPublished = "答案将在练习结束后公布";

// May be null, so callers test it before reading a member. The returned pointer keeps the record
// alive even if the shared data is replaced meanwhile.
std::shared_ptr<RWDataStruct::UISharedData::MistakeDetail> Mistake(WriteSharedData& shared) {
  return shared.Current(false)->mistake;
}

}  // namespace

// The maker keeps references to its arguments, so openers, requests and shared must outlive the
// registration, not just this call.
void CWriteReportFrame::RegisterMaker(FrameMakers& makers, const WindowOpeners& openers,
                                      const JobServices::Requests& requests, WriteSharedData& shared) {
  makers.Register("CWriteReportFrame", [&openers, &requests, &shared](const FrameArgs&) {
    auto* frame = new CWriteReportFrame(openers, requests, shared);
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

// The flag is tested bit by bit, and a combination not listed yields -1, on which OnOpenFlags
// leaves the buttons alone. For homework with publish mode 1 the result also depends on
// publication: flag 4 gives 20 before it and 12 after it, flag 2 gives 16 and then 8.
int CWriteReportFrame::ButtonsFor(const ButtonCase& c, int flag) {
  const bool opened = (flag & (1 | 2 | 8)) != 0;
  const int standard = (flag & 4) != 0 ? 12 : opened ? 8 : -1;
  if (c.mode == WriteMode::kHomework) {
    if (c.publishMode == 2) return standard;
    if (c.publishMode != 1) return -1;
    if (opened) return c.published ? 8 : 16;
    if ((flag & 4) != 0) return c.published ? 12 : 20;
    return -1;
  }
  if (c.mode == WriteMode::kCorrection) {
    // Bits are added to a base value here. Flag 16 gives 8 for a mistake corrected before and 40
    // otherwise; flag 4 gives 44 when the attempt failed, 12 when it was corrected before, and 76
    // for a first success.
    if ((flag & 16) != 0) return 8 | (c.correctedBefore ? 0 : 32);
    if ((flag & 4) != 0) return 12 | (c.notCorrected ? 32 : c.correctedBefore ? 0 : 64);
    return -1;
  }
  return standard;
}

// While answers are hidden the state tells just whether something was entered, so the tree can't
// give away a grade. Otherwise an unanswered item stays open, whatever its score.
int CWriteReportFrame::QuestionState(bool answersHidden, const WriteItemMark& item) {
  if (answersHidden) return item.answered ? 3 : 0;
  if (!item.answered) return 0;
  // Scores are doubles, so full marks are recognised with a small tolerance rather than by
  // equality. With 2 points, a score of 2 gives 1, a score of 1 gives 4 and a score of 0 gives 2.
  // An answered item worth 0 points counts as correct.
  if (item.point - item.score < 0.000000001) return 1;
  if (item.point > item.score && item.score > 0) return 4;
  return 2;
}

// Grades a composition by percentage instead of by full marks. Without a result row it is open;
// while answers are hidden, a Point above -1 shows as done and nothing more is revealed.
int CWriteReportFrame::EssayState(bool answersHidden, const WriteNaviEntry& part) {
  const auto& ex = part.essay.exRow;
  if (!ex) return 0;
  if (answersHidden || ex->Point < -1) return answersHidden && ex->Point > -1 ? 3 : 0;
  // The MaxScore test avoids a division by zero; such a row gets 0 percent and so state 2. The
  // limits differ in kind: 80 already counts as state 1, but exactly 60 is still 2, and 4 needs
  // more than 60.
  const float percent = ex->MaxScore > 0 ? static_cast<float>(ex->Point / ex->MaxScore * 100) : 0.0f;
  if (percent >= 80) return 1;
  if (percent > 60) return 4;
  return 2;
}

// Splits the seconds into days, hours and minutes and starts the text at the largest unit that
// isn't zero. 93784 seconds become 1 day, 2 hours and 3 minutes; the remaining 4 seconds are
// dropped.
std::string CWriteReportFrame::CountdownText(std::int64_t secondsLeft) {
  const std::int64_t days = secondsLeft / 86400;
  const std::int64_t hours = secondsLeft % 86400 / 3600;
  const std::int64_t minutes = secondsLeft % 3600 / 60;
  CString text;
  // Integer division truncates toward zero, so -30 seconds gives 0 in all three units; the test of
  // secondsLeft itself is what catches the last minute's worth of negative values.
  if (days < 0 || hours < 0 || minutes < 0 || secondsLeft < 0) {
    text = "答案将在结束后公布";
  } else if (days > 0) {
    text.Format("{l 3}离答案公布还有{n}%d天%d小时%d分钟{/n}{l}", static_cast<int>(days), static_cast<int>(hours),
                static_cast<int>(minutes));
  } else if (hours > 0) {
    text.Format("{l 3}离答案公布还有{n}%d小时%d分钟{/n}{l}", static_cast<int>(hours), static_cast<int>(minutes));
  } else if (minutes > 0) {
    text.Format("{l 3}离答案公布还有{n}%d分钟{/n}{l}", static_cast<int>(minutes));
  } else {
    // Reached with 0 to 59 seconds left, where the minutes are 0; the text says one minute
    // instead.
    text = "{l 3}离答案公布还有{n}1分钟{/n}{l}";
  }
  return text.str();
}

// Reads the clock on each call, so the result can change while the window is open. It goes by the
// deadline, whereas Published() goes by the homework's status, and OnClick relies on the latter.
bool CWriteReportFrame::AnswersHidden() const {
  return m_mode == WriteMode::kHomework && m_publishMode == 1 && m_deadline > static_cast<std::int64_t>(std::time(nullptr));
}

bool CWriteReportFrame::Submitted() const { return m_shared.Current(false)->submitted; }

void CWriteReportFrame::InitControls() {
  CWriteNaviFrame::InitControls();
  CString title;
  if (InCorrection()) {
    const auto mistake = Mistake(m_shared);
    // An earlier correction takes precedence over the submitted flag, so a mistake corrected
    // before keeps its title even after another attempt.
    title = mistake && mistake->correctedBefore ? "已订正错题详情" : Submitted() ? "错题订正" : "错题详情";
  } else {
    title.Format("%s-报告页", m_paperName.GetString());
  }
  SetControlText("LbTitle", title.str());
  ControlDisplay::FitLabelWidth(m_pm.FindControl("LbTitle"), &m_pm);
  const std::int64_t left = m_deadline - static_cast<std::int64_t>(std::time(nullptr));
  const std::string countdown = CountdownText(left);
  SetControlText("LbDisable", countdown);
  if (left < 0) {
    if (CControlUI* label = m_pm.FindControl("LbDisable")) label->SetAttribute("textpadding", "0,10,0,0");
  }
  // A paper without points counts as 0 percent and therefore gets the picture for results below
  // 60.
  const double percent = m_totalPoints > 0 ? m_score / m_totalPoints * 100 : 0;
  if (CControlUI* finish = m_pm.FindControl("VerFinish")) {
    finish->SetBkImage(percent < 60 ? "Write/NaviPage_Finish_Bad.png" : "Write/NaviPage_Finish.png");
  }
  if (CControlUI* rank = m_pm.FindControl("BtnRank")) rank->SetVisible(HomeworkList::IsRankVisible(m_paperId));
}

// Does nothing unless all the named controls exist; the unchecked use of LbStar and LbFinishTime
// further down depends on that test, so a control used that way must be in the list.
void CWriteReportFrame::UpdateSummary() {
  static const char* const kNeeded[] = {"LbScore", "LbStar", "LbFinishTime", "LbLeftCount", "TbComRate"};
  for (const char* name : kNeeded) {
    if (m_pm.FindControl(name) == nullptr) return;
  }
  CString score;
  score.Format("%.2lf / %.2lf 分", m_score, m_totalPoints);
  SetControlText("LbScore", score.str());
  const float percent = m_totalPoints > 0 ? static_cast<float>(m_score / m_totalPoints * 100) : 0.0f;
  CString star;
  star.Format("file='Symbol/%s'", ScoreBands::GetStarImageName(percent).GetString());
  m_pm.FindControl("LbStar")->SetBkImage(star.GetString());
  CControlUI* finish = m_pm.FindControl("LbFinishTime");
  // Replaces the whole text, including the time used that OnOpenFlags appends, so this has to run
  // before the open flag is handled.
  finish->SetText(("完成时间:" + m_finishTime.str()).c_str());
  finish->SetVisible(m_mode == WriteMode::kHomework);
  if (CTabLayoutUI* rate = FindTabLayout("TbComRate")) rate->SelectItem(1);
  // What is left to answer belongs to the answer sheet.
  if (CControlUI* left = m_pm.FindControl("TbUnfinshPage")) left->SetVisible(false);
  const auto data = m_shared.Current(false);
  if (CControlUI* difficulty = m_pm.FindControl("LbDifficultyRate")) {
    // A negative difficulty means there is none to show; the small margin lets a value of 0
    // through despite rounding.
    difficulty->SetVisible(data->difficulty > -0.0001);
    if (data->difficulty > -0.0001) {
      CString text;
      // The label's own text from the layout serves as the format pattern and is then overwritten
      // with the result, so the layout must supply a placeholder for a floating-point number.
      text.Format(difficulty->GetText().c_str(), data->difficulty);
      difficulty->SetText(text.GetString());
    }
  }
}

std::string CWriteReportFrame::FormatQuestionNodeText(const WriteNaviEntry& part) {
  CString text;
  text.Format("%s (%.1f分/%.1f分)", part.summary.name.GetString(), part.summary.score, part.summary.totalPoint);
  return text.str();
}

// The stored name is UTF-8 and is converted for display. A negative Point is shown as 0, so -1 of
// 15 reads 0.0 and 15.0; without a result row the text is empty.
std::string CWriteReportFrame::FormatEssayNodeText(const WriteNaviEntry& part) {
  const auto& ex = part.essay.exRow;
  if (!ex) return std::string();
  CString text;
  text.Format("%s (%.1f分/%.1f分)", CStringUtil::Utf8ToAnsiString(part.essay.Name.GetString()).GetString(),
              ex->Point > 0 ? ex->Point : 0.0, ex->MaxScore);
  return text.str();
}

// Second stage of the set-up, run when the main window reports where the report was opened from.
// It stores the flag for CloseReport and expects UpdateSummary to have written the finish time
// already.
void CWriteReportFrame::OnOpenFlags(int flag) {
  m_modeFlags = flag;
  ButtonCase c;
  c.mode = m_mode;
  c.publishMode = m_publishMode;
  c.published = Published();
  if (const auto mistake = Mistake(m_shared)) {
    c.correctedBefore = mistake->correctedBefore;
    c.notCorrected = mistake->notCorrected;
  }
  const int buttons = ButtonsFor(c, flag);
  if (buttons >= 0) ShowButtons(static_cast<unsigned>(buttons));
  const auto data = m_shared.Current(false);
  if (m_mode == WriteMode::kHomework && data->homework && data->homework->LimitTime > 0) {
    // Right after a submission the time comes from the shared data; for the other flags it is read
    // from the homework list.
    const int used = flag == 4 ? data->homework->UseTime : HomeworkList::GetHomework(m_paperId).UseTime;
    if (CControlUI* finish = m_pm.FindControl("LbFinishTime")) {
      CString text;
      // Minutes are not carried into hours: 754 seconds show as 12:34 and 3725 seconds as 62:05.
      // The text is appended to the label, so handling a flag twice would add it twice.
      text.Format(" 耗时%02d:%02d", used / 60, used % 60);
      finish->SetText((std::string(finish->GetText()) + text.str()).c_str());
    }
  }
}

// Null when the tree has no selectable node; OnWindowInit takes that as a failed load.
CControlUI* CWriteReportFrame::FirstNode() {
  std::vector<CControlUI*>* group = m_pm.GetOptionGroup("SecNaviGroup");
  return group != nullptr && !group->empty() ? group->front() : nullptr;
}

void CWriteReportFrame::OnWindowInit(TNotifyUI&) {
  const auto data = m_shared.Current(false);
  HWND self = GetHWND();
  // The hint about mistakes is held back while homework answers are hidden, since it would reveal
  // that something was wrong.
  if (!InCorrection() && data->submitted && !(m_mode == WriteMode::kHomework && m_publishMode == 1 && AnswersHidden())) {
    int mistakes = CReadWriteTable::countNotFull(m_selectionKey);
    // Compositions are counted for a whole paper only; with a selection key the report covers a
    // single chosen part, and its items have been counted above.
    if (m_selectionKey.IsEmpty()) {
      mistakes += EssayTbl::CountLowScores(m_paperId, m_mode == WriteMode::kHomework ? EssayTbl::kHomeworkTable : EssayTbl::kExamTable);
    }
    if (mistakes > 0) {
      if (CControlUI* wrongbook = m_pm.FindControl("BtnWrongbook")) {
        wrongbook->SetVisible(true);
        CMessageWindow::PostDelayed(self, 500, [this] {
          // The button is looked up again when the delay is over, so its position is the one after
          // layout.
          if (CControlUI* button = m_pm.FindControl("BtnWrongbook")) m_openers.ShowWrongbookTip(GetHWND(), button->GetPos());
        });
      }
    }
  }
  if (InCorrection() && data->submitted) {
    const bool corrected = !(data->mistake && data->mistake->notCorrected);
    // Captures the handle and a copy of the openers instead of this, so the delayed call doesn't
    // reach into the frame object. A missing mistake record counts as corrected.
    CMessageWindow::PostDelayed(self, 800, [self, corrected, openers = m_openers] {
      openers.ShowWarning(self, corrected ? 1 : 0, corrected ? "订正成功" : "订正失败", 3000, 0, 0);
    });
  }
  if (CControlUI* first = FirstNode()) {
    if (auto* option = dynamic_cast<COptionUI*>(first)) option->Selected(true, false);
  } else {
    m_openers.ShowWarning(self, 0, "加载失败, 请退出重试", 3000, 0, 0);
  }
  // The feedback window is opened only when ShowHomeworkFail returns -1, which keeps the two from
  // appearing together.
  if (m_mode == WriteMode::kHomework && data->submitted && m_openers.ShowHomeworkFail(self, m_paperId) == -1) {
    m_openers.ShowHomeworkFeedback(self, m_paperId, 3000);
  }
}

// Named buttons are matched first; what remains and is an option counts as a tree node. For
// homework, a node opens its answer under publish mode 2, or under mode 1 once published;
// otherwise a notice appears.
void CWriteReportFrame::OnClick(TNotifyUI& msg) {
  const std::string name = msg.pSender->GetName();
  if (name == "BtnClose") {
    CloseReport();
  } else if (name == "BtnFinish") {
    FinishReport();
  } else if (name == "BtnAnswer") {
    ShowFirstAnswer();
  } else if (name == "BtnRank") {
    m_openers.ShowScoreRank(GetHWND(), m_paperId.str(), "");
  } else if (name == "BtnRevise") {
    ReviseMistake();
  } else if (name == "BtnNextMistake") {
    NextMistake();
  } else if (name == "BtnWrongbook") {
    OpenWrongbook();
  } else if (name == "LbDifficultyRate") {
    m_openers.ShowDifficultyRate(GetHWND());
  } else if (std::string(msg.pSender->GetClass()) == "OptionUI") {
    const bool mayOpen = m_mode != WriteMode::kHomework || m_publishMode == 2 || (m_publishMode == 1 && Published());
    if (mayOpen) {
      OnItemSelect(msg.pSender);
    } else {
      m_openers.ShowWarning(GetHWND(), 2, kNotPublished, 3000, 0, 0);
    }
  }
}

// A zero wParam carries no open flag and goes on to the base class like any other message.
LRESULT CWriteReportFrame::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (uMsg == WM_WRITE_REPORT_VIEW && wParam != 0) {
    OnOpenFlags(static_cast<int>(wParam));
    return 1;
  }
  return CWriteNaviFrame::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}

// Opens the answer view at the item behind the node. For a selection's report the window is
// requested anew, while a whole paper leaves recreate false.
void CWriteReportFrame::OnItemSelect(CControlUI* node) {
  const WriteJumpRequest jump = JumpOf(node);
  auto request = std::make_unique<MainWndMsgParam>();
  request->recreate = !m_selectionKey.IsEmpty();
  OpenWithJump(WM_OPEN_WRITE_ANSWER, std::move(request), &jump, kAnswerViewSuffix);
}

void CWriteReportFrame::ShowFirstAnswer() {
  if (CControlUI* first = FirstNode()) OnItemSelect(first);
}

// The ways out are tried in order: an active study plan, then the selection window, then the place
// the open flag names. The homework id stays empty in the other modes.
void CWriteReportFrame::CloseReport() {
  const CString homeworkId = m_mode == WriteMode::kHomework ? m_paperId : CString();
  if (MainRequests::ActivateStudyPlan(m_openers.MainWindow(), homeworkId.str())) return;
  if (!m_selectionKey.IsEmpty()) {
    msgpayload::PostText<WM_WRITE_TEXT>(m_openers.MainWindow(), m_paperId.str());
    return;
  }
  // Compares the flag as a whole, unlike ButtonsFor, which tests bits. A new open flag therefore
  // needs its own case here.
  switch (m_modeFlags) {
    case 1: {
      auto request = std::make_unique<MainWndMsgParam>();
      PostPageRequest(m_openers.MainWindow(), WM_OPEN_WRITE_HOME, std::move(request));
      break;
    }
    case 2:
      // If the homework can't be opened by its id, the main window is shown instead.
      if (!m_openers.OpenHomeworkById(homeworkId, false)) msgpayload::Post<WM_RETURN_TO_MAIN>(m_openers.MainWindow());
      break;
    case 4:
      msgpayload::Post<WM_RETURN_TO_MAIN>(m_openers.MainWindow());
      // Posted after the return to the main window, so the wrongbook is opened on top of it.
      if (InCorrection() && Submitted()) msgpayload::Post<WM_MAIN_WRONGBOOK>(m_openers.MainWindow(), 1);
      break;
    case 16:
      msgpayload::Post<WM_RETURN_TO_MAIN>(m_openers.MainWindow());
      break;
    default:
      break;
  }
}

// Takes the same first two exits as CloseReport but then ignores the open flag and returns to the
// main window in every case.
void CWriteReportFrame::FinishReport() {
  const CString homeworkId = m_mode == WriteMode::kHomework ? m_paperId : CString();
  if (MainRequests::ActivateStudyPlan(m_openers.MainWindow(), homeworkId.str())) return;
  if (!m_selectionKey.IsEmpty()) {
    msgpayload::PostText<WM_WRITE_TEXT>(m_openers.MainWindow(), m_paperId.str());
    return;
  }
  msgpayload::Post<WM_RETURN_TO_MAIN>(m_openers.MainWindow());
  if (InCorrection() && Submitted()) msgpayload::Post<WM_MAIN_WRONGBOOK>(m_openers.MainWindow(), 1);
}

void CWriteReportFrame::ReviseMistake() {
  if (!InCorrection()) return;
  // The submitted flag must be cleared before the practice window is requested; otherwise the new
  // attempt would start with data that says it was handed in.
  m_shared.Update([](RWDataStruct::UISharedData& d) { d.submitted = false; });
  auto request = std::make_unique<MainWndMsgParam>();
  request->recreate = true;
  PostPageRequest(m_openers.MainWindow(), WM_OPEN_WRITE_ITEM, std::move(request));
}

// The paper id tells the wrongbook which mistake is being left; it is sent after the return to the
// main window.
void CWriteReportFrame::NextMistake() {
  if (!InCorrection()) return;
  msgpayload::Post<WM_RETURN_TO_MAIN>(m_openers.MainWindow());
  msgpayload::PostText<WM_WRONGBOOK_TEXT>(m_openers.MainWindow(), m_paperId.str());
}

void CWriteReportFrame::OpenWrongbook() {
  if (InCorrection()) return;
  msgpayload::Post<WM_RETURN_TO_MAIN>(m_openers.MainWindow());
  msgpayload::Post<WM_MAIN_WRONGBOOK>(m_openers.MainWindow(), 1);
}
