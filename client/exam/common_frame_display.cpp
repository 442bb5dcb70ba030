// The item display of the item window base: moving to the current item, showing its result,
// the navigation and result buttons, the score text and colour, and the result collection
// (message 1172 and the base of timer 1032).
#include <cmath>
#include <map>

#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/score_bands.h"
#include "client/core/string_util.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/failure_records.h"
#include "client/db/resource_tables.h"
#include "client/db/resource_util.h"
#include "client/db/set_column_table.h"
#include "client/db/upload_tables.h"
#include "client/exam/common_frame_wnd.h"
#include "client/exam/loading_score_window.h"
#include "client/scoring/engine_util.h"
#include "client/scoring/task_resource.h"
#include "client/server/account_switches.h"
#include "client/ui/cef_browser_ui.h"
#include "client/ui/choice_answers.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {
// Zero is a real score; the -1.0 that OnResultTimeout stores is not.
constexpr double kPresent = -0.00001;  // a score above this counts as present

// Restarts the engine host for the paper on a pool thread (unless the window's score services
// score while recording).
class EngineResetJob : public ThreadRequest {
 public:
  explicit EngineResetJob(const JobServices::Scores& scores) : scores_(scores) {}
  int Execute() override {
    EngineUtil::ResetEngineHost(scores_);
    // Once the pool has accepted the job it owns itself, so the poster must not touch it after
    // PostRequest succeeds.
    delete this;
    return 0;
  }

 private:
  // Held by value, so the job does not depend on the window that started it.
  const JobServices::Scores scores_;
};
}  // namespace

void CCommonFrameWnd::StartEngineReset() {
  if (m_engineReset) {
    m_engineReset();
    return;
  }
  auto* job = new EngineResetJob(m_services.scores);
  if (!VekGlobal::GetThreadPool().PostRequest(job)) {
    VEK_LOG(LOG_ERROR, "Engine reset PostRequest failed");
    // A refused job never reaches Execute, where it would delete itself.
    delete job;
  }
}

void CCommonFrameWnd::UpdatePrevNextButtons() {
  if (m_slots.nextBtn == nullptr || m_slots.prevBtn == nullptr) return;
  m_slots.nextBtn->SetEnabled(true);
  m_slots.prevBtn->SetEnabled(true);
  // The index counts from 1: with five items, 1 greys previous and 5 greys next, unless the
  // strategy lets next work on the last item.
  if (m_sel.index <= 1) m_slots.prevBtn->SetEnabled(false);
  if (m_sel.index == m_sel.count && !m_strategy->Buttons().nextOnLast) m_slots.nextBtn->SetEnabled(false);
}

void CCommonFrameWnd::ShowHistoryScoreButtons(bool visible) {
  if (m_controls.checkHistoryBtn == nullptr || m_controls.checkHistoryDescBtn == nullptr ||
      m_controls.historyScoreBtn == nullptr)
    return;
  const ItemWindowStrategy::ButtonRules rules = m_strategy->Buttons();
  m_controls.checkHistoryBtn->SetVisible(visible && rules.historyButtons);
  m_controls.checkHistoryDescBtn->SetVisible(visible && rules.historyButtons);
  m_controls.historyScoreBtn->SetVisible(visible && rules.historyScore);
}

void CCommonFrameWnd::ShowReturnButtons(bool visible) { SetReturnButtons(visible && m_strategy->Buttons().returnButtons); }

void CCommonFrameWnd::SetReturnButtons(bool visible) {
  if (m_controls.returnBtn == nullptr || m_controls.returnDescBtn == nullptr) return;
  m_controls.returnBtn->SetVisible(visible);
  m_controls.returnDescBtn->SetVisible(visible);
}

// Gives an empty text for an absent score. With DisplayMode empty the points are shown, otherwise
// a percentage: 4.5 of 5 formats as "4.50" or "90" before trimming. The added 0.00001 keeps a
// value stored just below a rounding step from rounding down. The percentage needs a nonzero
// fullScore.
CString CCommonFrameWnd::FormatScoreText(const PracticeItemInfo& item, double fullScore) {
  if (!(item.PointScore > kPresent)) return "";
  CString text;
  if (item.DisplayMode.IsEmpty()) {
    text.Format("%.2lf", item.PointScore + 0.00001);
  } else {
    text.Format("%.0lf", (item.PointScore + 0.00001) / fullScore * 100);
  }
  return CStringUtil::TrimTrailingZeros(text);
}

CString CCommonFrameWnd::GetScoreBorderColor(double fullScore, double score) const {
  // 3 of 5 falls in the middle band and 4 of 5 in the top one. A negative score lands in the
  // lowest band, while 0 of 0 is not a number, fails each comparison and gets white.
  const double ratio = score / fullScore;
  const bool soft = m_scores.colorSample == 1;
  if (ratio < 0.6) return soft ? "#FFFBD1D1" : "#FFF2517E";
  if (ratio >= 0.6 && ratio < 0.8) return soft ? "#FFFBEAC6" : "#FFC88D31";
  if (ratio >= 0.8) return soft ? "#FFCDF2E0" : "#FF4E9FF2";
  return "#FFFFFFFF";
}

int CCommonFrameWnd::ParseNodeIndex(const CString& nodeName, int kind) {
  // Both kinds give 12 for "a_12" and 0 for a name without an underscore; another kind gives -1.
  // atoi stops at the first character that is not a digit, so kind 0 reads 3 from "a_3_7".
  if (kind == 0) {
    const int at = nodeName.Find('_');
    return at < 0 ? 0 : atoi(nodeName.Mid(at + 1).GetString());
  }
  if (kind == 1) {
    const std::vector<CString> pieces = CStringUtil::Split(nodeName, "_", true);
    return pieces.size() < 2 ? 0 : atoi(pieces[1].GetString());
  }
  return -1;
}

void CCommonFrameWnd::FrameRefreshSelection() {
  // A shown item starts with the homework's translation switch off.
  AccountSwitches::SetTranslateSwitch(ProgramConfigRecord::DataFolder(m_services.requests.config), m_open.homeworkId,
                                      false);
  if (CControlUI* rank = Find("BtnRank")) rank->SetVisible(false);
  // A recording must not run on into the item about to be shown.
  if (m_media.recorder.IsRecording()) m_media.recorder.StopRecord();
  m_media.blink.Restart();
  if (m_controls.cefContent != nullptr) m_controls.cefContent->SetVisible(true);

  if (m_runState.homeworkReview.load()) {
    m_bars.ShowUseTime(false);
    ShowHistoryScoreButtons(false);
  } else {
    m_bars.ShowUseTime(true);
    ShowHistoryScoreButtons(true);
  }
  ShowReturnButtons(false);
  UpdatePrevNextButtons();

  if (m_controls.selectIdxTxt != nullptr) {
    CString text;
    text.Format("%d/%d", m_sel.index, m_sel.count);
    m_controls.selectIdxTxt->SetText(text.GetString());
    m_controls.selectIdxTxt->SetFixedWidth(60);
  }

  // The index counts from 1, so index 3 takes items[2]. Outside the list the current item stays as
  // it was.
  if (!m_sel.items.empty() && m_sel.index >= 1 && m_sel.index <= static_cast<int>(m_sel.items.size())) {
    m_sel.current = m_sel.items[static_cast<size_t>(m_sel.index - 1)];
    m_sel.current->AttemptValue1 = 0;
    m_sel.current->AttemptValue2 = 0;
    if (m_sel.current->Kind == "Special") {
      m_wait.ClearDone();
    }
    // Undoes the buttons shown above: they come back just for an item with a score, and not in a
    // homework review.
    ShowHistoryScoreButtons(false);
    if (m_sel.current->PointScore > kPresent) {
      if (!m_runState.homeworkReview.load()) ShowHistoryScoreButtons(true);
      if (m_controls.historyScoreBtn != nullptr) {
        m_controls.historyScoreBtn->SetText(
            (FormatScoreText(*m_sel.current, m_sel.current->FullScore) + "分").GetString());
        const CString color = ScoreBands::GetScoreColorByRatio(m_sel.current->FullScore, m_sel.current->PointScore, 1);
        m_controls.historyScoreBtn->SetAttribute("textcolor", color.GetString());
      }
    }
  }

  SelectTreeItem();
  // Clears the score colour that FrameShowResult gave the border.
  if (m_controls.mainContent != nullptr) m_controls.mainContent->SetAttribute("bordercolor", "#FFFFFFFF");
  ::KillTimer(m_hWnd, itemtimer::kRecordBlink);

  // Stands last because it overrides the history buttons switched on above.
  if (m_open.wrongbookMode) {
    ShowHistoryScoreButtons(false);
    ShowReturnButtons(false);
    if (m_controls.itemName != nullptr) m_controls.itemName->SetText(m_open.wrongbookDetail ? "错题详情" : "错题订正");
  }
}

// Mode 0 just displays the result. Other modes go on to the homework steps, and mode 1 also calls
// ClearDone on the wait first.
void CCommonFrameWnd::FrameShowResult(int mode) {
  AccountSwitches::SetTranslateSwitch(ProgramConfigRecord::DataFolder(m_services.requests.config), m_open.homeworkId,
                                      true);
  if (mode == 1) {
    m_wait.ClearDone();
  }
  if (m_controls.volumeBtn != nullptr) m_controls.volumeBtn->SetEnabled(true);
  UpdatePrevNextButtons();
  ShowHistoryScoreButtons(false);
  if (!m_open.wrongbookMode) ShowReturnButtons(true);
  if (auto* banner = dynamic_cast<CContainerUI*>(m_controls.leftBanner)) banner->SetMouseChildEnabled(true);
  if (m_controls.mainContent != nullptr && m_sel.current != nullptr) {
    m_controls.mainContent->SetAttribute(
        "bordercolor", GetScoreBorderColor(m_sel.current->FullScore, m_sel.current->PointScore).GetString());
  }
  m_bars.ShowRankButton();
  // The time stays visible while the homework is incomplete or being redone: at Complete 100
  // without a redo it is hidden.
  const bool useTime = CResourceUtil::IsPaperType4(m_open.pubNo) && HasHomework() &&
                       !m_runState.homeworkReview.load() && (!(m_homework.Complete > 99.9999) || m_run.redo);
  m_bars.ShowUseTime(useTime);

  if (mode == 0 || CResourceUtil::IsPaperType6(m_open.pubNo) || !HasHomework()) return;
  if (m_run.redo) return;
  // Answer 2 restarts the practice, so FinishHomeworkResult must not run for this round.
  if (ShowMultiPractiseTips() == 2) {
    RestartPractice();
    return;
  }
  // Zero from ShowHomeworkFail skips the feedback; FinishHomeworkResult runs either way.
  if (m_openers.ShowHomeworkFail(m_hWnd, m_open.homeworkId) != 0) {
    m_openers.ShowHomeworkFeedback(m_hWnd, m_open.homeworkId, 3000);
  }
  FinishHomeworkResult();
}

void CCommonFrameWnd::AfterSelectionRefresh() {
  if (m_strategy->Buttons().translationGuide) AccountSwitches::ShowTranslateGuideLater(m_hWnd, m_openers);
  if (!m_runState.homeworkReview.load() || !HasHomework()) return;
  if (m_homework.FirstColumnID != "103") {
    m_bars.ShowBottomPanel(true);
    UpdateRedoButton();
  }
  ResourceDetailRow detail;
  CResourceDetailTable::getRowByPubNo(m_open.pubNo, &detail, "", false, "");
  const CString& type = detail.Type;
  if (type != "1" && !CResourceUtil::CheckResource(type) && type != "3" && type != "88" && type != "92" &&
      type != "104") {
    // The window may go within the 200 ms. The weak pointer tells the task so before it touches
    // this: expired or false means stop.
    std::weak_ptr<bool> alive = m_alive;
    CMessageWindow::PostDelayed(m_hWnd, 200, [this, alive] {
      if (alive.expired() || !*alive.lock()) return;
      ShowResult(0);
      // Comes after ShowResult so the buttons end hidden whatever the result display did with
      // them.
      ShowReturnButtons(false);
    });
  }
}

// Tries the paper's own type first, then its top-level kind in the column table, and last
// CheckResource; one match is enough.
bool CCommonFrameWnd::IsSpecialResultPaper() const {
  const CString type = CResourceDetailTable::getPaperType(m_open.pubNo);
  if (type == "1" || type == "88" || type == "92" || type == "104") return true;
  const CString kind = CSetColumnTable::getByLevel2(type, "").L1_id;
  if (kind == "2" || kind == "5") return true;
  return CResourceUtil::CheckResource(type);
}

LRESULT CCommonFrameWnd::OnUpdateChsTaskCount(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  const ResultWait::Outcome outcome = m_wait.ChoiceScored();
  VEK_LOG(LOG_DEBUG, "OnUpdateChsTaskCount task status chs: %d-%d, voice: %d-%d, loading=%d", m_wait.ChoiceDone(),
          m_wait.ChoiceTotal(), m_wait.VoiceDone(), m_wait.VoiceTotal(), m_wait.Waiting() ? 1 : 0);
  // For a special paper the score wait window is told by message, with lParam 0 when all is scored
  // and -1 on failure; another paper ends the wait and shows its result here. A failure on a paper
  // that is not special changes nothing in these branches.
  const bool special = IsSpecialResultPaper();
  if (outcome == ResultWait::Outcome::AllScored) {
    VEK_LOG(LOG_DEBUG, "show result OnUpdateChsTaskCount");
    if (special) {
      ::PostMessage(LoadingScoreWindow(), WM_SCORE_WAIT_END, 0, 0);
      VEK_LOG(LOG_INFO, "Paper [%s] Show result on update choose, receive all task, total task : %d",
              m_open.pubNo.GetString(), m_wait.VoiceTotal());
    } else {
      m_wait.End();
      ShowResult(1);
    }
  } else if (outcome == ResultWait::Outcome::SomeFailed && special) {
    ::PostMessage(LoadingScoreWindow(), WM_SCORE_WAIT_END, 0, static_cast<LPARAM>(-1));
    ::KillTimer(m_hWnd, itemtimer::kResultTimeout);
    VEK_LOG(LOG_INFO, "Paper [%s] Show retry on update choose, receive all task, total task: %d, comp:%d, failed:%d",
            m_open.pubNo.GetString(), m_wait.VoiceTotal(), m_wait.VoiceDone(), m_wait.VoiceFailed());
  }
  // One-shot, whatever the outcome was: the flag is cleared before the page is looked up, so the
  // next message does not restore the answers again, even when cefContent is no browser.
  if (m_scores.pageCheckChoose) {
    m_scores.pageCheckChoose = false;
    if (auto* page = dynamic_cast<CCefBrowserUI*>(m_controls.cefContent)) {
      ChoiceAnswers::RestoreChoiceAnswers(page->GetBrowser().get(), m_open.pubNo, m_services.tables.HomeworkTables());
    }
  }
  bHandled = TRUE;
  return 0;
}

// Gives up waiting for scores. The missed marks are for homework papers of types 3, 5 and 6; the
// engine restart skips type 1; the report goes out in all cases.
void CCommonFrameWnd::OnResultTimeout() {
  const CString type = CResourceDetailTable::getPaperType(m_open.pubNo);
  if (HasHomework() && (type == "3" || type == "5" || type == "6")) {
    // Below kPresent, so FormatScoreText gives an empty text for this item.
    if (m_sel.current != nullptr) m_sel.current->PointScore = -1.0;
    CRecDataForUpload::markMissed(m_open.homeworkId);
    CRecDataForUpload::markOthersMissed(m_open.homeworkId);
  }
  if (type != "1") StartEngineReset();
  // Copies the item id and scored state per task, skipping null ones; with no current item an
  // empty map is reported.
  std::map<int, FailureRecords::ScoringTaskState> tasks;
  if (m_sel.current != nullptr) {
    for (const auto& [id, task] : m_sel.current->Tasks) {
      if (task) tasks[id] = {task->itemId, task->scored};
    }
  }
  FailureRecords::ReportScoreTimeout(tasks, m_services.scores.Version());
}
