// The simulated test's result side: scoring replies through the shared handler, choice answers,
// the retry of failed tasks and the hand-over of the results to the main window.
#include <memory>
#include <string>

#include "client/core/choose_scores.h"
#include "client/core/log.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/exam/examine_sim_mode_wnd.h"
#include "client/exam/score_reply.h"
#include "client/exam/step_player.h"
#include "client/scoring/task_resource.h"
#include "client/ui/cef_browser_ui.h"
#include "client/ui/choice_answers.h"
#include "platform/win/window.h"

// A missing section keeps its place as null, so index 0 stays section 1. The pointers lead into
// m_sections and must not be kept beyond a rebuild of the list.
std::vector<PracticeItemInfo*> CExamineSimModeWnd::SectionInfos() {
  std::vector<PracticeItemInfo*> sections;
  for (auto& section : m_sections) sections.push_back(section ? &section->info : nullptr);
  return sections;
}

// Handles one scoring reply. The handler works on a state filled from the window's members, so its
// new counts must be written back to m_wait. This happens before the bad-text return, which
// reports the failure and skips the completion check.
LRESULT CExamineSimModeWnd::OnCopyData(WPARAM, LPARAM lParam) {
  const std::optional<CString> text = CopyDataText(lParam);
  if (!text) return 0;

  ScoreReplyState state =
      ReplyStateOf(SectionInfos(), m_setId, m_homeworkId, m_lastSentPubId, m_lastSentSection,
                   m_wait.Counts(), m_wait.Waiting(), m_services.requests.config);

  ScoreReplyPolicy policy;
  policy.scores = m_services.scores;
  policy.requests = m_services.requests;
  policy.homeworkTime = &m_homeworkTime;
  policy.tables = m_services.tables;
  policy.blankAfterTaskId = true;
  policy.keepResultXmlWhenRejected = false;
  // The first stored score of the window's life clears what an earlier run of the paper left.
  policy.beforeStore = [this](const TaskResource&) { ResetPractise("reset score in record"); };

  const ScoreReplyOutcome outcome = HandleScoreReply(*text, policy, state);
  m_wait.SetVoiceDone(state.scored);
  m_wait.SetVoiceFailed(state.failed);
  m_lastSentPubId = state.paperItemId;
  if (outcome.badText) {
    ::MessageBox(m_hWnd, "评分失败", "", MB_OK);
    return -1;
  }
  ShowScoreReplyNotes(m_openers, m_hWnd, outcome);
  // Completion 0 or -1 means the wait is over, and the value goes on to the loading-score window.
  // Any other value leaves the wait running for further replies. The return value is a separate
  // field, the answer to the sender.
  if (outcome.completion == 0 || outcome.completion == -1) {
    m_wait.End();
    PostLoadingScoreResult(outcome.completion);
  }
  return outcome.result;
}

void CExamineSimModeWnd::OnGetChooseDetail(WPARAM wParam, LPARAM lParam) {
  if (wParam == 0) return;
  // The text travels by pointer in wParam, and taking it here ends the message's ownership. A zero
  // wParam carries none.
  const CString answer = msgpayload::TakeText<WM_CHOICE_ANSWER>(wParam);
  VEK_LOG(LOG_DEBUG, "OnGetChooseDetail choose=%s", answer.GetString());
  ChooseScores::GetChooseScore(m_setId, m_homeworkId, answer, static_cast<int>(lParam), CString(), m_services);
}

// Counts one stored choice answer and lets m_wait judge the whole, spoken answers included. The
// loading-score window hears about it only when all are scored or some failed; otherwise the wait
// goes on.
void CExamineSimModeWnd::OnUpdateChsTaskCount() {
  const ResultWait::Outcome outcome = m_wait.ChoiceScored();
  VEK_LOG(LOG_DEBUG, "OnUpdateChsTaskCount task status chs: %d-%d, voice: %d-%d, loading=%d", m_wait.ChoiceDone(),
          m_wait.ChoiceTotal(), m_wait.VoiceDone(), m_wait.VoiceTotal(), m_wait.Waiting() ? 1 : 0);
  if (outcome == ResultWait::Outcome::AllScored) {
    VEK_LOG(LOG_DEBUG, "show result OnUpdateChsTaskCount");
    m_wait.End();
    PostLoadingScoreResult(0);
  } else if (outcome == ResultWait::Outcome::SomeFailed) {
    // The result timer is stopped because the user may now ask for a retry, and RetryFailedTasks
    // sets it afresh.
    PostLoadingScoreResult(-1);
    ::KillTimer(m_hWnd, kTimerResultWait);
    VEK_LOG(LOG_INFO, "Paper [%s] Show retry on update choose, receive all task, total task: %d, comp:%d, failed:%d",
            m_setId.GetString(), m_wait.VoiceTotal(), m_wait.VoiceDone(), m_wait.VoiceFailed());
  }
  // The flag is cleared first, so one page request restores the stored choices once, and only
  // after an answer was stored.
  if (m_pageCheckChoose) {
    m_pageCheckChoose = false;
    if (auto* page = dynamic_cast<CCefBrowserUI*>(m_cefContent)) {
      ChoiceAnswers::RestoreChoiceAnswers(page->GetBrowser().get(), m_setId, m_services.tables.HomeworkTables());
    }
  }
}

// Starts a new wait with its time limit, then sends the unscored tasks again.
int CExamineSimModeWnd::RetryFailedTasks() {
  m_wait.Begin();
  ::SetTimer(m_hWnd, kTimerResultWait, static_cast<UINT>(m_services.scores.WaitTimes().exam), nullptr);
  const int keepSection = m_section;
  int failed = m_wait.VoiceFailed();
  const int sent = RetryUnscoredTasks(m_hWnd, SectionInfos(), failed,
                                      [this](int section, const std::shared_ptr<TaskResource>& task) {
                                        // FinishScoring works with the current section, so
                                        // m_section follows the task being sent. With the test at
                                        // section 4 and unscored tasks in 1 and 3, it becomes 1,
                                        // then 3, and is set back to 4 below. Item id 0 will do
                                        // because the task itself is given.
                                        m_section = section;
                                        FinishScoring(task, 0, "EnginePEXA");
                                      });
  m_wait.SetVoiceFailed(failed);
  if (sent < 0) return -1;
  m_section = keepSection;
  // With nothing left to send no reply would come to end the wait, so success is posted at once.
  if (sent == 0) PostLoadingScoreResult(0);
  return 0;
}

// Stops the result timer, lets go of the sections' tasks and posts the results to the main window.
void CExamineSimModeWnd::ShowResults() {
  ::KillTimer(m_hWnd, kTimerResultWait);
  for (auto& section : m_sections) {
    if (section) section->info.Tasks.clear();
  }
  auto request = std::make_unique<MainWndMsgParam>();
  request->id = m_setId;
  // The general fields carry test data here: subId the request text and name the homework id. The
  // wrongbook ids are empty if that answer has not come.
  request->subId = m_requestText;
  request->name = m_homeworkId;
  request->idList = m_wrongbookIds;
  request->recreate = true;
  request->sourceTitle = kClassName;
  auto option = std::make_unique<MainWndMsgExtra>();
  option->kind = 1;
  // Both records are moved into the message, so they must not be used here afterwards.
  msgpayload::Post<WM_OPEN_EXAMINE_ITEM>(m_openers.MainWindow(), std::move(request), std::move(option));
}
