// The step player's pieces shared by the exam item window, the special training and the
// simulated test.
#include "client/exam/step_player.h"

#include <cstring>
#include <string>

#include "client/core/log.h"
#include "client/core/media_player.h"
#include "client/core/message_window.h"
#include "client/core/window_messages.h"
#include "client/db/homework_item_db.h"
#include "client/exam/common_frame_wnd.h"
#include "client/exam/loading_score_window.h"
#include "client/exam/score_reply.h"
#include "client/exam/step_scripts.h"
#include "client/paper/paper_v2_reader.h"
#include "client/scoring/task_resource.h"

// The reader fills the address, the item data and the answers through its reference parameters;
// the data then becomes the script text in view.setData, which the caller has to run in the page
// itself.
StepView ReaderStepView(CPaperV2Reader& reader, const ItemCtrlInfo& step, const CString& setId,
                        const CString& homeworkId, bool fillAnswers) {
  StepView view;
  CString data, answers;
  reader.GetItemView(step.Serial, view.url, data, answers);
  // Find gives -1 when the marker is absent and 0 when the data starts with it, hence ">= 0". The
  // stored answers are put into data in place, so this must come before SetDataCall builds its
  // text from data.
  if (fillAnswers && data.Find("content_fill_answer_enable") >= 0) HomeworkItemDb::ApplyFillAnswers(setId, homeworkId, data);
  view.setData = StepScripts::SetDataCall(data, answers, setId);
  return view;
}

// A non-null reader decides the path alone, and paperRoot and userDataDir count only without one.
// When GetStepFile finds no file for an audio or video step, the step falls through to the item's
// materials.
CString StepMediaPath(CPaperV2Reader* reader, const CString& paperRoot, const CString& setId,
                      const CString& userDataDir, const ItemCtrlInfo& step) {
  if (reader != nullptr) {
    // A version-2 paper names the file of an audio or video step in the step itself.
    CString serial, path;
    serial.Format("%d", step.Serial);
    if ((step.PlayType == "file.audio" || step.PlayType == "file.video") && reader->GetStepFile(serial, path)) {
      return path;
    }
    CString page, data, materials;
    reader->GetItemView(step.Serial, page, data, materials);
    return materials;
  }
  return StepPaths(paperRoot, setId, userDataDir).GetMaterialPath(step.FileName);
}

bool IsSynchroVideo(const ItemCtrlInfo& step) { return step.PlayType == "file.video" && step.Synchro == "1"; }

// Any Synchro value but "1", an empty one included, makes a video a stop.
bool IsBackStop(const ItemCtrlInfo& step) {
  return step.PlayType == "view.html" || (step.PlayType == "file.video" && step.Synchro != "1");
}

bool IsSynchronisedRecording(const ItemCursor& steps, const ItemCtrlInfo& step) {
  // The index test must stay first: it keeps GetPrevious from being called on the first step,
  // which has none before it.
  return steps.Index() > 0 && IsSynchroVideo(steps.GetPrevious()) && step.PlayType == "action.record";
}

// The attempt number is not raised here, so the retry task has to pass attempt + 1 itself. With a
// file that never opens, attempts 1 and 2 give Retrying and attempt 3 shows the warning and gives
// Failed.
VideoOpen OpenStepVideo(const WindowOpeners& openers, HWND window, CMediaPlayer& player, const CString& path,
                        int attempt, std::function<void()> retry, unsigned retryDelayMs) {
  if (player.Open(path) != 0) return VideoOpen::Opened;
  VEK_LOG(LOG_INFO, "视频播放失败! %s [Retry=%d]", path.GetString(), attempt);
  if (attempt < 3) {
    // The next attempt as a task of the UI task window: the thread never waits.
    CMessageWindow::PostDelayed(window, retryDelayMs, std::move(retry));
    return VideoOpen::Retrying;
  }
  openers.ShowWarning(window, 0, "视频播放失败", 2000, 300, 102);
  return VideoOpen::Failed;
}

// False means that failed tasks have already settled the outcome and a result of -1 is on its way
// to the loading window. The timer is set and the loading window created on both return paths.
bool StartResultWait(const WindowOpeners& openers, const JobServices::Scores& scores, HWND window, UINT_PTR timer,
                     const CString& pubNo, const CString& homeworkId, const TaskCounts& counts) {
  VEK_LOG(LOG_DEBUG, "NextOperFlow task status chs: %d-%d, voice: %d-%d, loading=%d", counts.choiceDone,
          counts.choiceTotal, counts.voiceDone, counts.voiceTotal, 1);
  // A kind with no tasks counts as done, since 0 equals 0.
  const bool allDone = counts.voiceDone == counts.voiceTotal && counts.choiceDone == counts.choiceTotal;
  if (allDone) {
    VEK_LOG(LOG_INFO, "Paper [%s] Show result when reach end, total task : %d", pubNo.GetString(), counts.voiceTotal);
  }
  ::SetTimer(window, timer, static_cast<UINT>(scores.WaitTimes().exam), nullptr);
  openers.CreateLoadingScoreWnd(window, pubNo, homeworkId, allDone);
  // With 5 voice tasks, 3 done and 2 failed, 3 + 2 == 5 and no reply is left to wait for; with 3
  // done and 1 failed the wait goes on.
  if (counts.voiceDone + counts.voiceFailed == counts.voiceTotal && counts.voiceFailed > 0 &&
      counts.choiceDone == counts.choiceTotal) {
    VEK_LOG(LOG_INFO, "Paper [%s] task fail when reach end, total task: %d, comp task: %d, failed task: %d",
            pubNo.GetString(), counts.voiceTotal, counts.voiceDone, counts.voiceFailed);
    // The task belongs to no window and captures nothing, so it looks up the loading window only
    // when it runs, a second later.
    CMessageWindow::PostDelayed(nullptr, 1000, [] { PostLoadingScoreResult(-1); });
    return false;
  }
  return true;
}

// Returns how many tasks were sent, or -1 at the first null section or task. Tasks before that one
// have already been sent and voiceFailed already lowered.
int RetryUnscoredTasks(HWND window, const std::vector<PracticeItemInfo*>& sections, int& voiceFailed,
                       const std::function<void(int section, const std::shared_ptr<TaskResource>& task)>& send) {
  int sent = 0;
  for (std::size_t s = 0; s < sections.size(); ++s) {
    if (sections[s] == nullptr) {
      ::MessageBox(window, "重试出错 (001)", "", MB_OK);
      return -1;
    }
    for (auto& [itemId, task] : sections[s]->Tasks) {
      if (!task) {
        ::MessageBox(window, "重试出错 (002)", "", MB_OK);
        return -1;
      }
      if (task->scored) continue;
      VEK_LOG(LOG_INFO, "Retry task, taskid:%s, PPRPath:%s", task->id.GetString(), task->pprPath.GetString());
      // Only a task whose reply counted it as failed (or whose score the database refused) lowers
      // the failed count; one that never answered was not counted.
      if ((IsFailedCode(task->errorCode) || task->errorCode == kScoreNotStored) && voiceFailed > 0) voiceFailed -= 1;
      // Set before send, so that the callback gets the task already in this mode.
      task->fileMode = true;
      // The callback takes section numbers from 1, so index 0 goes out as 1.
      send(static_cast<int>(s) + 1, task);
      ++sent;
    }
  }
  return sent;
}

// Only the list is moved into the state; its pointers still refer to the caller's sections, which
// must outlive the state's use.
ScoreReplyState ReplyStateOf(std::vector<PracticeItemInfo*> sections, const CString& pubNo, const CString& homeworkId,
                             const CString& paperItemId, const CString& paperItemType, const TaskCounts& counts,
                             bool waiting, const ProgramConfigRecord* config) {
  ScoreReplyState state;
  state.sections = std::move(sections);
  state.pubNo = pubNo;
  state.homeworkId = homeworkId;
  state.paperItemId = paperItemId;
  state.paperItemType = paperItemType;
  state.voiceTotal = counts.voiceTotal;
  state.scored = counts.voiceDone;
  state.failed = counts.voiceFailed;
  state.choiceTotal = counts.choiceTotal;
  state.choiceDone = counts.choiceDone;
  state.waiting = waiting;
  state.rejectThreshold = ProgramConfigRecord::ClientSettings(config).pc_accept_reject_score;
  return state;
}

// No value means there was no record or no data pointer; a record whose text is empty gives an
// empty string instead.
std::optional<CString> CopyDataText(LPARAM lParam) {
  const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  if (record == nullptr || record->lpData == nullptr) return std::nullopt;
  const char* data = static_cast<const char*>(record->lpData);
  // The sender's bytes may lack a closing zero, so the length is bounded by cbData. The text ends
  // at the first zero: the 5 bytes "ab", zero, "cd" give "ab".
  return CString(std::string(data, strnlen(data, record->cbData)).c_str());
}

// Without a loading window the result is dropped; otherwise it is posted, so the call returns
// before the window handles it.
void PostLoadingScoreResult(LPARAM result) {
  if (HWND loading = LoadingScoreWindow()) ::PostMessage(loading, WM_SCORE_WAIT_END, 0, result);
}
