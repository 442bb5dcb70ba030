// The simulated test's result side: scoring replies through the shared handler, choice answers,
// the retry of failed tasks and the hand-over of the results to the main window.
#include <cstring>
#include <memory>
#include <string>

#include "client/core/client_settings.h"
#include "client/core/common_util.h"
#include "client/core/log.h"
#include "client/core/main_wnd_records.h"
#include "client/core/vek_global.h"
#include "client/exam/examine_sim_mode_wnd.h"
#include "client/exam/loading_score_window.h"
#include "client/exam/score_reply.h"
#include "client/scoring/score_switches.h"
#include "client/scoring/task_resource.h"
#include "client/ui/cef_browser_ui.h"
#include "platform/win/window.h"

namespace {
constexpr UINT kMsgOpenResults = 1265;
}

void CExamineSimModeWnd::PostLoadingResult(LPARAM result) {
  if (HWND loading = LoadingScoreWindow()) ::PostMessage(loading, kMsgLoadingResult, 0, result);
}

LRESULT CExamineSimModeWnd::OnCopyData(WPARAM, LPARAM lParam) {
  const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  if (record == nullptr || record->lpData == nullptr) return 0;
  const char* data = static_cast<const char*>(record->lpData);
  const CString text(std::string(data, strnlen(data, record->cbData)).c_str());

  ScoreReplyState state;
  for (auto& section : m_sections) state.sections.push_back(&section->info);
  state.pubNo = m_setId;
  state.homeworkId = m_homeworkId;
  state.paperItemId = m_lastSentPubId;
  state.paperItemType = m_lastSentSection;
  state.voiceTotal = m_voiceTotal;
  state.scored = m_voiceDone;
  state.failed = m_voiceFailed;
  state.choiceTotal = m_choiceTotal;
  state.choiceDone = m_choiceDone;
  state.waiting = m_waiting;
  state.rejectThreshold = CClientSettings::Get().pc_accept_reject_score;

  ScoreReplyPolicy policy;
  policy.blankAfterTaskId = true;
  policy.keepResultXmlWhenRejected = false;
  // The first stored score of the window's life clears what an earlier run of the paper left.
  policy.beforeStore = [this](const TaskResource&) { ResetPractise("reset score in record"); };

  const ScoreReplyOutcome outcome = HandleScoreReply(text, policy, state);
  m_voiceDone = state.scored;
  m_voiceFailed = state.failed;
  m_lastSentPubId = state.paperItemId;
  if (outcome.badText) {
    ::MessageBox(m_hWnd, "评分失败", "", MB_OK);
    return -1;
  }
  if (outcome.completion == 0 || outcome.completion == -1) {
    m_waiting = false;
    PostLoadingResult(outcome.completion);
  }
  return outcome.result;
}

void CExamineSimModeWnd::OnGetChooseDetail(WPARAM wParam, LPARAM lParam) {
  std::unique_ptr<CString> answer(reinterpret_cast<CString*>(wParam));
  if (!answer) return;
  VEK_LOG(LOG_DEBUG, "OnGetChooseDetail choose=%s", answer->GetString());
  CCommonUtil::GetChooseScore(m_setId, m_homeworkId, *answer, static_cast<int>(lParam), CString());
}

void CExamineSimModeWnd::OnUpdateChsTaskCount() {
  m_choiceDone += 1;
  VEK_LOG(LOG_DEBUG, "OnUpdateChsTaskCount task status chs: %d-%d, voice: %d-%d, loading=%d", m_choiceDone,
          m_choiceTotal, m_voiceDone, m_voiceTotal, m_waiting ? 1 : 0);
  const int completion =
      CompletionParam(m_voiceDone, m_voiceFailed, m_voiceTotal, m_waiting, m_choiceDone, m_choiceTotal);
  if (completion == 0) {
    VEK_LOG(LOG_DEBUG, "show result OnUpdateChsTaskCount");
    m_waiting = false;
    PostLoadingResult(0);
  } else if (completion == -1) {
    PostLoadingResult(-1);
    ::KillTimer(m_hWnd, kTimerResultWait);
    VEK_LOG(LOG_INFO, "Paper [%s] Show retry on update choose, receive all task, total task: %d, comp:%d, failed:%d",
            m_setId.GetString(), m_voiceTotal, m_voiceDone, m_voiceFailed);
  }
  if (m_pageCheckChoose) {
    m_pageCheckChoose = false;
    if (auto* page = dynamic_cast<CCefBrowserUI*>(m_cefContent)) {
      CCommonUtil::RestoreChoiceAnswers(page->GetBrowser().get(), m_setId);
    }
  }
}

int CExamineSimModeWnd::RetryFailedTasks() {
  m_waiting = true;
  ::SetTimer(m_hWnd, kTimerResultWait, static_cast<UINT>(ActiveScoreWaitTimes().exam), nullptr);
  bool retried = false;
  const int keepSection = m_section;
  for (std::size_t s = 0; s < m_sections.size(); ++s) {
    if (!m_sections[s]) {
      ::MessageBox(m_hWnd, "重试出错 (001)", "", MB_OK);
      return -1;
    }
    for (auto& [itemId, task] : m_sections[s]->info.Tasks) {
      if (!task) {
        ::MessageBox(m_hWnd, "重试出错 (002)", "", MB_OK);
        return -1;
      }
      if (task->scored) continue;
      VEK_LOG(LOG_INFO, "Retry task, taskid:%s, PPRPath:%s", task->id.GetString(), task->pprPath.GetString());
      // Only a task whose reply counted it as failed lowers the failed count; one that never
      // answered was not counted.
      if (IsFailedCode(task->errorCode) && m_voiceFailed > 0) m_voiceFailed -= 1;
      task->fileMode = true;
      m_section = static_cast<int>(s) + 1;
      FinishScoring(task, 0, "EnginePEXA");
      retried = true;
    }
  }
  m_section = keepSection;
  if (!retried) PostLoadingResult(0);
  return 0;
}

void CExamineSimModeWnd::ShowResults() {
  ::KillTimer(m_hWnd, kTimerResultWait);
  for (auto& section : m_sections) {
    if (section) section->info.Tasks.clear();
  }
  auto* request = new MainWndMsgParam;
  request->id = m_setId;
  request->subId = m_requestText;
  request->name = m_homeworkId;
  request->recreate = true;
  request->sourceTitle = kClassName;
  auto* option = new MainWndMsgExtra;
  option->kind = 1;
  if (!::PostMessage(VekGlobal::mainWindow.load(), kMsgOpenResults, reinterpret_cast<WPARAM>(request),
                     reinterpret_cast<LPARAM>(option))) {
    delete request;
    delete option;
  }
}
