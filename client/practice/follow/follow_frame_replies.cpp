// The study page's scoring replies (WM_COPYDATA "resultmark") and its score time-out (1032).
#include <cJSON.h>

#include "client/core/file_util.h"
#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/time_util.h"
#include "client/db/base_opr.h"
#include "client/db/homework_list.h"
#include "client/db/paper_tables.h"
#include "client/db/resource_rows.h"
#include "client/db/tbl_opr.h"
#include "client/exam/score_reply.h"
#include "client/practice/follow/follow_frame.h"
#include "client/practice/textbook/page_placement.h"
#include "client/scoring/engine_util.h"
#include "client/scoring/score_error_text.h"
#include "client/server/ali_oss.h"
#include "client/ui/item_cursor.h"
#include "platform/win/copydata.h"

namespace follow_frame_replies {
namespace {

double RoundPlain(double value) { return AdjustAndRoundScore(value, 2, false, 0, 0); }
double RoundAdjusted(double value, int rateScale) { return AdjustAndRoundScore(value, 2, true, 0, rateScale); }

}  // namespace
}  // namespace follow_frame_replies

using namespace follow_frame_replies;

void CFollowFrameWnd::ShowBestScoreTips(double engineScore, bool better) {
  // The tips window is modal: it opens from a task of its own, after the reply's sender (which
  // waits on SendMessage) has its answer.
  HWND self = m_hWnd;
  CMessageWindow::Post(self, [self, engineScore, better, openers = m_openers] {
    openers.ShowScoreBestTips(self, 0, engineScore * 20, better);
  });
}

int CFollowFrameWnd::OnCopyData(const CString& text) {
  FollowReply reply;
  if (!ParseFollowReply(text, reply, m_services.scores.hostWatch)) {
    m_openers.ShowInfo(m_hWnd, "{g 1}评分失败{/g}", "确定", -1, -1, 0, true, false);
    return -1;
  }
  const TaskResourcePtr task = m_practise->FindTaskById(reply.id);
  if (!task) {
    VEK_LOG(LOG_ERROR, "Fail to find task, taskid:%s", reply.id.GetString());
    return 0;
  }
  // Any answer of the task the page waits on ends the wait: a refused or "callback" answer
  // hands nothing to the stream route later.
  if (reply.id == m_practise->WaitingTaskId()) {
    ::KillTimer(m_hWnd, FollowSentenceScoring::kScoreTimer);
    m_practise->ClearWaitingTask();
  }
  ItemRow item;
  CItemTable::getItemRowByID(task->itemId, item);
  const int itemId = item.ItemID != 0 ? item.ItemID : task->itemId;

  bool scores = false;
  double engineScore = 0;
  ScoreResultDetail detail;
  bool withDetail = false;
  if (reply.msgCode != 0) {
    // An engine error scores 0; an answer the engine could not judge (its host gone, busy, no
    // model) stores nothing and keeps its recording for the retry. The page says why.
    scores = !IsUnjudgedCode(reply.msgCode);
    m_openers.ShowWarning(m_hWnd, 0, ScoreErrorText(reply.msgCode).str(), 3000, 0, 100);
  } else if (reply.task == "resultmark") {
    const FollowReplyVerdict v = JudgeFollowReply(reply, 0, task->category, m_services.scores);
    scores = true;
    withDetail = v.withDetail;
    detail = v.detail;
    engineScore = v.engineScore;
  }
  if (scores) {
    bool accepted = true;
    if (IsHomework()) {
      const tag_HomeworkItem homework = HomeworkList::GetHomework(m_homeworkId);
      if (homework.Complete >= 99.99999 && homework.CompleteCount >= homework.PractiseCount) {
        accepted = engineScore > m_practise->GetSentenceScore(itemId);
        ShowBestScoreTips(engineScore, accepted);
      }
    }
    if (accepted) {
      // The row holds the sentence's points out of its full marks, as every sentence row does
      // (the text's points and their share are summed over the rows); the page shows them out
      // of 100.
      const double point = RoundPlain(task->fullScore * engineScore / 5);
      HistoryScoreRow row;
      row.PaperID = task->paperId;
      row.SecID = task->sectionId;
      row.ItemID = task->itemId;
      row.Score = point;
      row.EngineScore = engineScore;
      if (withDetail) {
        const int rateScale = ResourceRows::Of(m_services).GetCurrentUserInfo().rate_scale;
        row.Integrity = RoundAdjusted(detail.integrityScore, rateScale);
        row.Fluency = RoundAdjusted(detail.fluencyScore, rateScale);
        row.Accuracy = RoundAdjusted(detail.accuracyScore, rateScale);
        row.StandardScore = RoundAdjusted(detail.standardScore, rateScale);
        row.SyllAccentScore = RoundAdjusted(detail.accentScore, rateScale);
        row.WordList = detail.wordScores;
      }
      row.MaxScore = task->fullScore;
      row.RecordFile = task->recordFile;
      row.Reserved2 = task->wavPath;
      row.RecordTime = CTimeUtil::Now();
      row.RecordFileUrl = reply.wavUrl;
      row.XMLFileUrl = reply.xmlUrl;
      row.IsRecordDownload = 0;
      row.IsXmlDownload = 0;
      row.HomeworkID = m_homeworkId;
      row.WindowFlag = m_sentenceRedo ? 1 : 0;
      row.WindowText2 = reply.resultXml;
      row.RawEngineScore = reply.resultFs;
      row.SeqID = m_homeworkSerial;
      const CString xmlPath = FollowSentenceScoring::ResultXmlPath(task->recordFile);
      if (!xmlPath.IsEmpty()) CFileUtil::SaveResultXml(xmlPath, reply.resultXml);
      // The row and, in a sentence homework, its upload are stored together or not at all: a
      // score the database refuses is not shown as saved, and the sentence stays to be read again.
      CBaseOpr::beginTrans();
      bool stored = CTblOpr::saveItemScore(row, "Follow", false, m_services.tables.HomeworkTables()) != CBaseOpr::kFailed;
      if (stored && m_sentenceHomework) {
        CAliOSS uploads(m_services.requests);
        stored = uploads.InsertRecordEx(m_homeworkTime, row) != CBaseOpr::kFailed;
      }
      if (!stored) {
        CBaseOpr::rollbackTrans();
      } else {
        stored = CBaseOpr::commitTrans();
      }
      if (!stored) {
        VEK_LOG(LOG_ERROR, "Follow sentence %d: the score of task %s was not stored", row.ItemID, reply.id.GetString());
        ShowScoreNotStored(m_openers, m_hWnd);
      } else {
        task->scored = true;
        task->point = point;
        // The page's rows hold the score out of 100, as restored from the stored rows.
        HistoryScoreRow shown = row;
        shown.Score = RoundPlain(engineScore * 20);
        if (m_sentenceHomework) {
          m_practise->SetSentenceScore(shown);
          m_practise->UpdateActionButton();
        }
        m_practise->ShowSentenceScore(row.ItemID, shown);
      }
    }
  }
  m_openers.CloseLoading(0);
  return 1;
}

void CFollowFrameWnd::OnScoreTimeout() {
  ::KillTimer(m_hWnd, FollowSentenceScoring::kScoreTimer);
  m_openers.CloseLoading(0);
  if (m_services.scores.StreamScoreOn()) {
    m_practise->ClearWaitingTask();
    m_openers.ShowWarning(m_hWnd, 0, "评分异常, 请重试", 3000, -1, 100);
    return;
  }
  // The engine host did not answer: stream scoring from now on, this recording first.
  m_services.scores.SetStreamScoreOn(true);
  EngineUtil::ApplyScoreTimeouts(m_services.scores.StreamScoreOn(), m_services.scores.route);
  m_practise->StopRecord(0, true);
}

LRESULT CFollowFrameWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (uMsg == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (cds == nullptr) return 0;
    return OnCopyData(CString(win::CopyDataText(cds).c_str()));
  }
  if (uMsg == WM_SHOWWINDOW && wParam != FALSE) {
    PagePlacement::CentreOnMainWindowWhenAtItsCorner(m_hWnd, m_openers.MainWindow());
  }
  return FrameSkeleton::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}
