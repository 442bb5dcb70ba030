// The phonetic-symbol item window's scoring replies ("resultmark" as WM_COPYDATA from every
// route) through the shared reply handler.
#include <cstdlib>

#include "client/core/program_config.h"
#include "client/core/log.h"
#include "client/core/window_messages.h"
#include "client/db/base_opr.h"
#include "client/db/resource_rows.h"
#include "client/db/tbl_opr.h"
#include "client/exam/score_reply.h"
#include "client/paper/paper_util.h"
#include "client/practice/symbol/symbol_item_frame.h"
#include "client/scoring/task_resource.h"
#include "client/server/ali_oss.h"
#include "client/ui/item_cursor.h"
#include "platform/win/window.h"

namespace {

// The MarkLog ResultStatus of an engine error.
int ErrorStatus(int code) {
  if (code == 28676) return -1;
  if (code == 28673) return -5;
  return -3;
}

// Gates two things for the same items: whether the reply's XML is parsed into part scores, and
// whether the stored row becomes the item's own Score. Categories such as read_chapter get an
// overall score only.
bool DetailCategory(const CString& category) { return category == "read_word" || category == "read_sentence"; }

}  // namespace

// Decides in a fixed order: engine error first, then the task name, then the scores. An error
// comes back handled but without a score; a reply for a task other than "resultmark" comes back
// unhandled, with only withDetail set.
ScoreVerdict CSymbolItemFrameWnd::JudgeSymbolReply(const ScoreReply& reply, double threshold, const CString& category,
                                                   const JobServices::Scores& scores) {
  ScoreVerdict v;
  v.withDetail = DetailCategory(category);
  const double engineScore = std::atof(reply.resultFs.GetString());
  int code = reply.msgCode;
  // The raw engine score is compared, before any adjustment. With a threshold of 3.0, a reject
  // code with 3.2 is cleared and scored like a success, while the same code with 2.9 stays an
  // engine error.
  if (IsRejectCode(code) && engineScore >= threshold) code = 0;
  if (code != 0) {
    v.engineError = true;
    v.handled = true;
    return v;
  }
  if (reply.task != "resultmark") return v;
  if (v.withDetail) {
    CPaperUtil::ParseResult(CString(), reply.resultXml, category, v.detail, CString(), std::u16string(),
                            scores.adjustWordScores);
    v.detail.accuracyScore = AdjustAndRoundScore(v.detail.accuracyScore, 2, false, 0, 0);
    v.detail.fluencyScore = AdjustAndRoundScore(v.detail.fluencyScore, 2, false, 0, 0);
    v.detail.integrityScore = AdjustAndRoundScore(v.detail.integrityScore, 2, false, 0, 0);
    v.detail.standardScore = AdjustAndRoundScore(v.detail.standardScore, 2, false, 0, 0);
  }
  // The overall score comes from the reply's own result text, not from the XML parsed above, so it
  // exists for categories without detail too.
  const double adjusted = scores.AdjustedScore(CString(), "6", category, engineScore);
  v.score = AdjustAndRoundScore(adjusted, 2, false, 0, 0);
  v.handled = true;
  return v;
}

LRESULT CSymbolItemFrameWnd::OnCopyData(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  const std::optional<CString> text = CopyDataText(lParam);
  if (!text) return 0;
  PracticeItemInfo* item = Section(m_sel.index);
  const CString category = item != nullptr ? item->Category : CString();

  // Works in both directions: filled from the window here, and its scored count and paper item id
  // are copied back once the handler returns.
  ScoreReplyState state;
  if (item != nullptr) state.sections.push_back(item);
  state.currentSectionOnly = true;
  state.pubNo = m_open.pubNo;
  state.homeworkId = m_open.homeworkId;
  state.paperItemId = m_paperItemId;
  state.paperItemType = m_paperItemType;
  state.voiceTotal = item != nullptr ? static_cast<int>(item->Tasks.size()) : 0;
  state.scored = m_wait.VoiceDone();
  state.waiting = m_wait.Waiting();

  // Held to the engine's 0 to 5 scale, the one the points below divide by: a configured 7 acts as
  // 5, a negative value as 0.
  const double threshold = std::clamp(ProgramConfigRecord::ClientSettings(m_services.requests.config).pc_accept_reject_score, 0.0, 5.0);
  ScoreReplyPolicy policy;
  policy.homeworkTime = &HomeworkTime();
  policy.tables = m_services.tables;
  policy.moduleName = "Symbol";
  policy.blankAfterTaskId = true;
  policy.failedCodes = false;
  policy.plainPoints = false;
  policy.errorStatus = ErrorStatus;
  policy.scores = m_services.scores;  // the task's points read the rate scale of its rows
  policy.judge = [threshold, category, this](const ScoreReply& reply) {
    ScoreVerdict v = JudgeSymbolReply(reply, threshold, category, m_services.scores);
    // Goes by the verdict, not the code alone, so a reply the threshold turned into a success
    // shows no warning.
    if (v.engineError && reply.msgCode == 28676 && category == "read_chapter") {
      m_openers.ShowWarning(m_hWnd, 0, "请正常朗读!", 3000, 0, 100);
    }
    return v;
  };
  policy.store = [category, keeper = policy.homeworkTime, requests = m_services.requests, tables = m_services.tables](
                     PracticeItemInfo& owner, TaskResource& task, HistoryScoreRow& row) {
    // The task's points: maximum × score ÷ 5, adjusted and to two decimals.
    const int rateScale = ResourceRows::Of(requests).GetCurrentUserInfo().rate_scale;
    // With a maximum of 10 and an engine score of 4, the points are 8 before the rate scale is
    // applied.
    row.Score = AdjustAndRoundScore(task.fullScore * row.EngineScore / 5, 2, true, 0, rateScale);
    task.point = row.Score;
    // A failed save returns here, before the item's Score is replaced and before the upload record
    // is written, so neither refers to a row that was not stored.
    if (CTblOpr::saveItemScore(row, "Symbol", false, tables.HomeworkTables()) == CBaseOpr::kFailed) return false;
    // Other categories may hold several tasks in one item, so the row of a single task must not
    // stand for the whole item.
    if (DetailCategory(category)) owner.Score = row;
    SYMBOL_LOG(LOG_DEBUG, "CSymbolItemFrameWnd::OnCopyData aliInst.InsertRecord >>");
    CAliOSS uploads(requests);
    uploads.InsertRecord(*keeper, &owner, task.recordFile, &row, false);
    SYMBOL_LOG(LOG_DEBUG, "CSymbolItemFrameWnd::OnCopyData aliInst.InsertRecord <<");
    return true;
  };

  const ScoreReplyOutcome outcome = HandleScoreReply(*text, policy, state);
  if (outcome.badText) {
    ::MessageBox(m_hWnd, "评分失败", "", MB_OK);
    return -1;
  }
  if (item == nullptr) return 0;
  if (outcome.notStored) ShowScoreNotStored(m_openers, m_hWnd);
  // The engine could not judge the answer: nothing stored, the recording kept, and why.
  if (outcome.unjudged) m_openers.ShowWarning(m_hWnd, 0, outcome.errorText.str(), 3000, 0, 100);
  // Must come before the comparison below, which needs the count including this reply.
  m_wait.SetVoiceDone(state.scored);
  m_paperItemId = state.paperItemId;
  // Replies can arrive while the item's later steps still play; they are only counted then, and
  // NextOperFlow makes the same comparison when the steps end. With three tasks, the third counted
  // reply during the wait finishes the item.
  if (m_wait.Waiting() && m_wait.VoiceDone() == static_cast<int>(item->Tasks.size())) {
    FinishScoredItem(*item);
  } else {
    EndWaitOfUnjudged(*item);
  }
  return 0;
}

void CSymbolItemFrameWnd::EndWaitOfUnjudged(const PracticeItemInfo& item) {
  // Does nothing outside a wait, so both callers may call it after any reply. The timeout timer is
  // stopped before the wait is abandoned; left running, it could still switch the run to the
  // stream routes and send the recording again.
  if (!m_wait.Waiting() || !AnsweredWithUnjudged(item)) return;
  ::KillTimer(m_hWnd, itemtimer::kResultTimeout);
  AbandonResultWait();
}
