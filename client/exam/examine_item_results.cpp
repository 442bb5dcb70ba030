// The exam item window's scoring: the send step, the reply handler, the section score display,
// the reset of a paper's stored scores and the retry of failed tasks.
#include <memory>
#include <string>
#include <vector>

#include "client/core/log.h"
#include "client/core/product_texts.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/paper_tables.h"
#include "client/db/score_tables.h"
#include "client/db/tbl_opr.h"
#include "client/db/upload_tables.h"
#include "client/exam/exam_send_step.h"
#include "client/exam/examine_item_frame.h"
#include "client/exam/loading_thread.h"
#include "client/exam/score_reply.h"
#include "client/exam/step_scripts.h"
#include "client/scoring/engine_host_watch.h"
#include "client/scoring/engine_util.h"
#include "client/scoring/task_resource.h"
#include "client/server/net_check.h"
#include "client/score_sync/score_utils.h"
#include "client/server/srv_interface.h"
#include "platform/win/window.h"

namespace {

// Asks the service to reset a paper's stored score; 91007 tells the main window the session
// has expired.
class ResetScoreJob : public ThreadRequest {
 public:
  // The main window is told when the service ended the homework.
  ResetScoreJob(CString setId, CString homeworkId, HWND mainWindow, JobServices::Requests requests)
      : m_setId(std::move(setId)), m_homeworkId(std::move(homeworkId)), m_mainWindow(mainWindow), m_requests(std::move(requests)) {}
  // The job owns itself: once the pool has accepted it, this method frees it on the way out, so
  // whoever posted it must not touch the pointer again. Both catch blocks log and fall through, so
  // no exception leaves the method before the delete.
  int Execute() override {
    try {
      CScoreUtils(m_requests).ResetScore(m_setId, m_homeworkId);
    } catch (int error) {
      if (error == 91007) {
        // The handle may be null, in which case the message is skipped but the error is still
        // logged. Posting rather than sending means the pool's thread does not wait for the main
        // window.
        if (HWND main = m_mainWindow) {
          ::PostMessage(main, WM_HOMEWORK_EXPIRED, 0, 0);
        }
      }
      VEK_LOG(LOG_ERROR, "reset score in record failed: %d", error);
    } catch (...) {
      VEK_LOG(LOG_ERROR, "reset score in record failed");
    }
    // No member may be used after this point.
    delete this;
    return 0;
  }

 private:
  CString m_setId;
  CString m_homeworkId;
  HWND m_mainWindow;
  JobServices::Requests m_requests;
};

}  // namespace

SendStepContext CExamineItemFrameWnd::SendContext() const { return SendContextAs(WindowTitle()); }

// ---- send step ------------------------------------------------------------------------------------

int CExamineItemFrameWnd::FinishScoring(const CString& engineType, int itemId, std::shared_ptr<TaskResource> task,
                                         bool toEngineHost) {
  // A given task brings its own section, which on a retry need not be the one on display. The
  // selected section is the fallback when there is no task or its index finds nothing.
  PracticeItemInfo* section = task ? Section(task->index) : Section(m_sel.index);
  if (section == nullptr) section = Section(m_sel.index);
  if (section == nullptr) return -1;
  if (!task) {
    task = FindSectionTask(*section, itemId, m_open.pubNo);
    if (!task) return -1;
  }
  SendStepContext ctx = SendContext();
  ctx.toEngineHost = toEngineHost;
  // Remembers the section selected now, not the task's, and only after a successful send with
  // stream scoring off. OnCopyData later passes both values to the reply handler. Any other send
  // result leaves them unchanged and the method still returns 1.
  if (SendScoringTask(ctx, *section, task, itemId, engineType) == SendResult::Sent && !m_services.scores.StreamScoreOn()) {
    if (PracticeItemInfo* current = Section(m_sel.index)) {
      m_paperItemId = current->ItemPubID;
      m_paperItemType = current->Category;
    }
  }
  return 1;
}

// ---- replies --------------------------------------------------------------------------------------

LRESULT CExamineItemFrameWnd::OnCopyData(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  const std::optional<CString> text = CopyDataText(lParam);
  if (!text) return 0;

  // The handler works on this state, filled from the window's counters. What it changes reaches
  // the window only through the write-back after the call.
  ScoreReplyState state = ReplyStateOf(
      m_sel.items, m_open.pubNo, m_open.homeworkId, m_paperItemId, m_paperItemType,
      m_wait.Counts(), m_wait.Waiting(), &m_config);
  state.redo = m_run.redo;

  ScoreReplyPolicy policy;
  policy.homeworkTime = &HomeworkTime();
  policy.tables = m_services.tables;
  policy.moduleName = "Examine";
  policy.scores = m_services.scores;
  policy.requests = m_services.requests;
  policy.wrongbookFlag = m_open.wrongbookMode;
  policy.mistakeId = m_open.followUpId;

  const ScoreReplyOutcome outcome = HandleScoreReply(*text, policy, state);
  // Written back before any branch, so a reply with bad text also keeps its counts and the log
  // lines below print the updated numbers.
  m_wait.SetVoiceDone(state.scored);
  m_wait.SetVoiceFailed(state.failed);
  m_paperItemId = state.paperItemId;
  if (outcome.badText) {
    ::MessageBox(m_hWnd, "评分失败", "", MB_OK);
    return -1;
  }
  ShowScoreReplyNotes(m_openers, m_hWnd, outcome);
  // 0 ends the wait with the results and -1 ends it with the retry. Any other completion value
  // leaves the wait running for further replies.
  if (outcome.completion == 0) {
    VEK_LOG(LOG_INFO, "Paper [%s] Show result on copy data receive all task, total task : %d", m_open.pubNo.GetString(),
            m_wait.VoiceTotal());
    m_wait.End();
    PostLoadingScoreResult(0);
  } else if (outcome.completion == -1) {
    VEK_LOG(LOG_INFO, "Paper [%s] Show retry on copy data receive all task, total task: %d, comp:%d, failed:%d",
            m_open.pubNo.GetString(), m_wait.VoiceTotal(), m_wait.VoiceDone(), m_wait.VoiceFailed());
    m_wait.End();
    PostLoadingScoreResult(-1);
  }
  return outcome.result;
}

// ---- section scores in the page -------------------------------------------------------------------

void CExamineItemFrameWnd::ShowSectionScore() {
  PracticeItemInfo* section = m_sel.current;
  // Scores are doubles, so the test leaves a small margin below zero: a stored 0 passes as a real
  // score, while the -1 used for "no score" returns here. The negated form also turns away a NaN.
  if (section == nullptr || !(section->Score.Score > -0.00001)) return;
  double total = 0;
  CTblOpr::getSectionTotal(section->PaperID, section->SecID, total, m_services.tables.HomeworkTables());
  CString call;
  // The last argument is 0 when colorSample is 1, otherwise 1. With a maximum of 10 and a total of
  // 7.5 the page is sent showScore( 10.00, 7.50, 1).
  call.Format("showScore( %.02f, %.02f, %d)", section->SectionMaxScore, total, m_scores.colorSample != 1 ? 1 : 0);
  RunPageScript(call);
  // A section that scored nothing because the engine refused its answer says why beside the 0.
  if (total < 0.00001) {
    HistoryScoreRow answer;
    // The -1 marks the row as not read. If it is still there after the lookup by item, the
    // section's own row is tried.
    answer.Score = -1;
    CHistoryScoreTable::getItemRow(section->PaperID, section->SecID, section->ItemID, answer, m_services.tables.HomeworkTables());
    if (!(answer.Score > -0.00001)) CHistoryScoreTable::getSectionRow(section->PaperID, section->SecID, answer, m_services.tables.HomeworkTables());
    const CString why = RefusalText(section->ResultXml, answer.RecordFile);
    if (!why.IsEmpty()) m_openers.ShowWarning(m_hWnd, 0, why.str(), 3000, 0, 100);
  }
  if (!CanShowAnswer()) return;

  const CString& category = section->Category;
  ShowCategoryScores(*section, true);
  // Stricter than the test at the top: a score of 0 got this far and had its total shown, but it
  // has no word details to load, so it stops here.
  if (!(section->Score.Score > 0.00001)) return;

  std::vector<int> itemIds;
  CTblOpr::getItemIDsOfSection(section->SecID, itemIds);
  // Detail files are fetched when the section has neither a word list nor the downloaded mark. The
  // job is posted only if posting to the server is switched on, the network is available and at
  // least one file is listed.
  if (section->Score.WordList.IsEmpty() && section->Score.IsXmlDownload == 0) {
    std::vector<CString> downloads;
    for (int id : itemIds) CTblOpr::getDownloadXMLFile(id, downloads, m_services.tables.HomeworkTables());
    if (ProgramConfigRecord::PostToServerFlag(m_services.requests.config) == "1" &&
        CNetCheck::IsNetworkAvailable(m_services.requests.network) && !downloads.empty()) {
      (new CLoadingThread(m_services.scores, m_openers, m_services.tables))->Post(downloads);
      m_openers.ShowLoading(m_hWnd, 0, 0);
    }
  }
  HistoryScoreRow stored;
  stored.Score = -1;
  CHistoryScoreTable::getItemRow(section->PaperID, section->SecID, section->ItemID, stored, m_services.tables.HomeworkTables());
  // A section's answer is stored under its question's item: the section's own row.
  if (!(stored.Score > -0.00001)) CHistoryScoreTable::getSectionRow(section->PaperID, section->SecID, stored, m_services.tables.HomeworkTables());
  // From here on the section carries the stored row, so the word list and ItemID read below come
  // from the database when a row was found. Without one the score in memory stays.
  if (stored.Score > -0.00001) section->Score = stored;
  // The commas at both ends make the search match whole names: in ",read_word_list," a search for
  // ",read_word," finds nothing, though the bare name would be found.
  const CString detailCategories = "," + m_config.Get().Special_BNEnginePaperTypeList + ",";
  if (detailCategories.Find("," + category + ",") < 0) {
    // A sentence shows its words in the colours of their scores, as the listening and practice
    // windows show them: the words of the sentence whose page shows (a section of several
    // sentences rests on the page of its last one).
    if (category == "read_sentence") ShowSentenceWords(*section);
    return;
  }
  if (section->Score.WordList.IsEmpty()) return;
  double integrity = 0, fluency = 0, accuracy = 0, standard = 0;
  // The score's own ItemID is used when it is set, since the answer may be stored under another
  // item than the section's. 0 or less falls back to the section's item.
  CTblOpr::loadItemHistory(m_open.homeworkId, section->Score.ItemID > 0 ? section->Score.ItemID : section->ItemID,
                           integrity, fluency, accuracy, standard, m_services.tables.HomeworkTables());
  RunPageScript(StepScripts::ScoreDetailCall(accuracy, fluency, integrity, standard,
                                             m_config.clientSettings.Get().show_standard_score));
  VEK_LOG(LOG_DEBUG, "call showScoreDetail");
  if (ShowEssay(section->Score.WordList)) VEK_LOG(LOG_DEBUG, "call showEssay");
}

void CExamineItemFrameWnd::ShowSentenceWords(const PracticeItemInfo& section) {
  const ItemCursor* steps = Steps(m_sel.index);
  // The emptiness test must come before PageAtOrBefore, which needs a step to rest on. Without
  // steps the section's own item is used.
  const int pageItem = steps != nullptr && !steps->IsEmpty() ? steps->PageAtOrBefore().ItemID : section.ItemID;
  // The page's item, or the answer item under it (a version-2 paper keeps the answer under its
  // question's publish number).
  HistoryScoreRow row;
  CHistoryScoreTable::getItemRow(section.PaperID, section.SecID, pageItem, row, m_services.tables.HomeworkTables());
  int scoredItem = pageItem;
  ItemRow page, answer;
  // The order matters: the second lookup needs the publish number read by the first, and neither
  // runs when the page's item already has words. The last test avoids reading the same item twice.
  if (row.WordList.IsEmpty() && CItemTable::getItemRowByID(pageItem, page) != 0 &&
      CItemTable::getSubitemRowByPubNo(section.PaperID, page.Publish_no, answer) != 0 && answer.ItemID != pageItem) {
    // Starts from a blank row so that nothing from the first lookup is mixed into the answer's.
    row = HistoryScoreRow();
    CHistoryScoreTable::getItemRow(section.PaperID, section.SecID, answer.ItemID, row, m_services.tables.HomeworkTables());
    scoredItem = answer.ItemID;
  }
  if (row.WordList.IsEmpty()) return;
  // The text is looked up under the item that supplied the words, so that the two belong together.
  // The page's item is the second choice, and with no text at all ShowEssay gets a null pointer.
  CString text = CTblOpr::getWordContent(section.PaperID, section.SecID, scoredItem);
  if (text.IsEmpty()) text = CTblOpr::getWordContent(section.PaperID, section.SecID, pageItem);
  ShowEssay(row.WordList, "showPhrase_2", true, text.IsEmpty() ? nullptr : &text);
}

// ---- reset ----------------------------------------------------------------------------------------

int CExamineItemFrameWnd::ResetScoreInRecord() {
  // Stored scores are still needed when results are on display or a paper is being resumed, so
  // nothing is cleared then.
  if (m_resultsShown || m_resume) return 0;
  if (!m_run.redo) CTblOpr::clearPaperScoresByPubNo(m_open.pubNo, CString(), m_services.tables.HomeworkTables());
  // Also done on a redo, which keeps the local scores: uploads still pending for this paper are
  // dropped either way.
  CRecDataForUpload::deletePendingOfPaper(m_open.pubNo);
  VEK_LOG(LOG_INFO, "reset score in record");
  if (m_open.wrongbookMode || CTblOpr::isFirstColumn103(m_open.homeworkId) || m_run.redo) return 0;
  auto* job = new ResetScoreJob(m_open.pubNo, m_open.homeworkId, m_openers.MainWindow(), m_services.requests);
  // Exactly one side frees the job: Execute when the pool took it, this branch when the pool
  // refused it.
  if (!VekGlobal::GetThreadPool().PostRequest(job)) {
    VEK_LOG(LOG_ERROR, "reset score PostRequest failed");
    delete job;
  }
  return 0;
}

// ---- retry ----------------------------------------------------------------------------------------

int CExamineItemFrameWnd::RetryFailedTasks() {
  m_wait.Begin();
  ::SetTimer(m_hWnd, itemtimer::kResultTimeout, static_cast<UINT>(m_services.scores.WaitTimes().exam), nullptr);
  // A local copy that RetryUnscoredTasks can adjust. It is stored back before the check for a
  // negative result, so the count is kept on that path too.
  int failed = m_wait.VoiceFailed();
  const int sent = RetryUnscoredTasks(
      m_hWnd, m_sel.items, failed,
      [this](int, const std::shared_ptr<TaskResource>& task) {
        // A recording whose engine host ended before it answered goes to the host started again
        // for it, once that runs; any other to the route of the retry.
        const bool hostLost =
            task->errorCode == EngineHostWatch::kHostLostCode && EngineUtil::FindEngineWindow() != nullptr;
        // The section number given to the lambda is ignored because FinishScoring finds the
        // section from the task's index. The item id can be 0 since no task has to be looked up.
        FinishScoring("EnginePEXA", 0, task, hostLost);
      });
  m_wait.SetVoiceFailed(failed);
  if (sent < 0) return -1;
  // The new total counts the answers already scored plus those just sent. With 7 done and 3 sent
  // it is 10; if only 2 could be sent it is 9, so the wait does not count on a reply that cannot
  // come.
  m_wait.SetVoiceTotal(m_wait.VoiceDone() + sent);
  // With nothing sent no reply will arrive to finish the wait, so the result is posted from here.
  if (sent == 0) PostLoadingScoreResult(0);
  return 0;
}
