// The step player of the simulated test window.
#include <algorithm>

#include "client/core/log.h"
#include "client/core/media_player.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/paper_tables.h"
#include "client/db/tbl_opr.h"
#include "client/db/upload_tables.h"
#include "client/exam/exam_send_step.h"
#include "client/exam/examine_sim_mode_wnd.h"
#include "client/exam/step_player.h"
#include "client/exam/step_scripts.h"
#include "client/paper/paper_v2_reader.h"
#include "client/scoring/engine_util.h"
#include "client/score_sync/score_utils.h"
#include "client/scoring/file_score_engine.h"
#include "client/scoring/task_resource.h"
#include "client/ui/window_placement.h"
#include "livegrade/livegrade.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {

// A layout without the status label hands in null, and then nothing is written.
void SetStatus(CControlUI* status, const CString& text, int width) {
  if (status == nullptr) return;
  status->SetText(text.GetString());
  status->SetFixedWidth(width);
}

}  // namespace

// Starts the step the current section stands on. A step ends here in one of two ways: it calls
// NextOperFlow at once, which comes back into this method for the following step, or it falls
// through to StartCountDown and the sequence rests until a tick or the end of the media moves it
// on. Every branch that calls NextOperFlow must return, or the countdown of the finished step
// would start on top of the next one.
void CExamineSimModeWnd::OperFlow() {
  m_started = true;
  ResetLayoutState();
  SimSection* section = CurrentSection();
  if (section == nullptr || section->steps.IsEmpty()) return;
  // Taken by value, because NextOperFlow moves the list on while this step is still in use.
  const ItemCtrlInfo step = section->steps.GetCurrent();
  SetStatus(m_statusTxt, step.PlayHint, 250);
  VEK_LOG(LOG_DEBUG, "OperFlow: iItemID=%d, pubid=%s, sFileName=%s, sType=%s, iPlayTime=%d ", step.ItemID,
          step.PublishID.GetString(), step.FileName.GetString(), step.PlayType.GetString(), step.PlayTime);
  const StepPaths paths(m_paperRoot, m_setId, m_userDataDir);
  const std::string type = step.PlayType.GetString();

  if (type == "view.html") {
    if (m_cefContent != nullptr) m_cefContent->SetVisible(true);
    if (m_videoPlayer != nullptr) m_videoPlayer->SetVisible(false);
    if (IsPaperV2()) {
      const StepView view = ReaderStepView(*m_paperReader, step, m_setId, m_homeworkId, true);
      LoadPage(view.url);
      RunPageScript(view.setData);
    } else {
      LoadPage(paths.GetViewPagePath(step.PublishID, step.FileName));
    }
    // A page without play time is only put up, so the next step starts over it without a wait.
    if (step.PlayTime == 0) {
      NextOperFlow();
      return;
    }
  } else if (type == "file.video") {
    if (m_cefContent != nullptr) m_cefContent->SetVisible(false);
    if (m_videoPlayer != nullptr) m_videoPlayer->SetVisible(true);
    if (!m_player->HasPlayer()) {
      PlayVideo(step, 1);
      return;  // the video continues from PlayVideo once it opened
    }
    // Synchro "1" lets the video run alongside the following step, so no countdown of its own is
    // started.
    if (step.Synchro == "1") {
      NextOperFlow();
      return;
    }
  } else if (type == "file.audio") {
    // The previous media is let go before the new file is opened in the same player.
    m_player->Release();
    const CString path = MediaPath(step);
    // When the file does not open nothing plays, but the countdown below still starts if the step
    // has a play time, so the test can go on.
    if (m_player->Open(path) != 0) m_player->Play(2);
  } else if (type == "wait") {
    // Only a wait with both the field and a positive time gets the dialog; another wait uses the
    // ordinary countdown in the status text.
    if (step.ExtendedField2 == "1" && step.PlayTime > 0) {
      ShowCountDownDialog(step.PlayTime);
      NextOperFlow();
      return;
    }
  } else if (type == "practise") {
    // Counted before NextOperFlow, which asks the page for its choices on leaving this step, so
    // the total already includes the answer being collected.
    m_wait.AddChoiceSent();
    VEK_LOG(LOG_DEBUG, "task status chs: %d-%d, voice: %d-%d, loading=%d", m_wait.ChoiceDone(), m_wait.ChoiceTotal(),
            m_wait.VoiceDone(), m_wait.VoiceTotal(), m_wait.Waiting() ? 1 : 0);
    NextOperFlow();
    return;
  } else if (type == "script" || type == "changetext") {
    // Without a call for this step no script runs, and the sequence still moves on.
    if (const std::optional<CString> call =
            StepScripts::ScriptStepCall(step.PlayType, step.FileName, step.FileParams, m_pageCheckChoose)) {
      RunPageScript(*call);
    }
    NextOperFlow();
    return;
  } else if (type == "action.record") {
    StartRecording(step);
  } else {
    // A step type not handled above is passed over instead of stopping the test.
    NextOperFlow();
    return;
  }
  StartCountDown(step);
}

CString CExamineSimModeWnd::MediaPath(const ItemCtrlInfo& step) {
  return StepMediaPath(m_paperReader.get(), m_paperRoot, m_setId, m_userDataDir, step);
}

// Opens the step's video and then does what OperFlow does for a player that is already there. A
// retry comes back through the callback, which holds its own copy of the step and the raised
// attempt number, so attempt 1 is followed by 2.
void CExamineSimModeWnd::PlayVideo(const ItemCtrlInfo& step, int attempt) {
  const VideoOpen opened =
      OpenStepVideo(m_openers, m_hWnd, *m_player, MediaPath(step), attempt,
                    [this, step, attempt] { PlayVideo(step, attempt + 1); });
  // The callback will call this method again; starting the countdown now would start it twice.
  if (opened == VideoOpen::Retrying) return;
  if (opened == VideoOpen::Failed) {
    HWND main = m_openers.MainWindow();
    // After a failed opening the sequence is not moved on: the main window is placed by this one
    // and told to take over.
    if (main != nullptr) {
      WindowPlacement::FollowWith(main, m_hWnd);
      ::PostMessage(main, WM_RETURN_TO_MAIN, 0, 0);
    }
    return;
  }
  // "0" plays muted in the video area, "1" plays with sound behind the visible page, and other
  // values play with picture and sound.
  if (step.FileParams == "0") {
    m_player->PlayMuted(true, 2);
  } else {
    if (step.FileParams == "1") {
      if (m_cefContent != nullptr) m_cefContent->SetVisible(true);
      if (m_videoPlayer != nullptr) m_videoPlayer->SetVisible(false);
    }
    m_player->Play(2);
  }
  if (step.Synchro == "1") {
    NextOperFlow();
    return;
  }
  StartCountDown(step);
}

// Called from OperFlow, which has already returned if there is no section, so the section is used
// here unchecked. The recording is stopped and handed to scoring by NextOperFlow when the
// countdown runs out.
void CExamineSimModeWnd::StartRecording(const ItemCtrlInfo& step) {
  SimSection* section = CurrentSection();
  // The voice total rises when recording starts, not when the task is sent, so it counts recorded
  // steps.
  m_wait.AddVoiceSent();
  VEK_LOG(LOG_DEBUG, "task status chs: %d-%d, voice: %d-%d, loading=%d", m_wait.ChoiceDone(), m_wait.ChoiceTotal(),
          m_wait.VoiceDone(), m_wait.VoiceTotal(), m_wait.Waiting() ? 1 : 0);
  const std::shared_ptr<TaskResource> task = PrepareRecordTask(SendContext(), section->info, m_section, step);
  m_taskId = task->id;
  // Each block to the running stream or cloud scoring (nothing while the run scores through the
  // engine host).
  m_recorder.StartRecord(task->wavPath, EngineUtil::StreamAudioCallback(m_services.scores));
  ShowRecordStart();
}

SendStepContext CExamineSimModeWnd::SendContext() const {
  SendStepContext ctx;
  ctx.services = m_services;
  ctx.window = m_hWnd;
  ctx.senderTitle = WindowTitle();
  ctx.setId = m_setId;
  ctx.homeworkId = m_homeworkId;
  ctx.paperRoot = m_paperRoot;
  ctx.userDataDir = m_userDataDir;
  // Borrowed from m_paperReader, so a context must not be used after the reader is replaced or the
  // window is gone.
  ctx.reader = m_paperReader.get();
  ctx.chapterOnRidiruVI = true;
  return ctx;
}

// Gives a step its time limit. A play time of 0 sets no timer, so such a step has to be ended by
// something else, such as OnMediaEnd for audio.
void CExamineSimModeWnd::StartCountDown(const ItemCtrlInfo& step) {
  if (step.PlayTime > 0) {
    // A recording that runs together with another step shows only the recording text, with no
    // timer of its own.
    if (IsSynchronisedRecording(CurrentSection()->steps, step)) {
      SetStatus(m_statusTxt, "录音中", 250);
    } else {
      m_remaining = step.PlayTime;
      SetStatus(m_statusTxt, step.PlayHint, 300);
      ShowCountDownStart(step);
      ::SetTimer(m_hWnd, kTimerCountDown, 1000, nullptr);
      m_counting = true;
    }
  }
  ShowStepState(step);
}

void CExamineSimModeWnd::OnCountDownTick() {
  const ItemCtrlInfo step = CurrentStep();
  // The step ends below zero, not at zero: a play time of 3 gives 2, 1, 0 and then -1, so the
  // fourth tick moves on.
  m_remaining -= 1;
  SetStatus(m_statusTxt, step.PlayHint, 250);
  ShowCountDownTick(step);
  if (m_remaining < 0) {
    ::KillTimer(m_hWnd, kTimerCountDown);
    // The timer and this flag are cleared before NextOperFlow, because the next step may start its
    // own countdown inside that call and would lose it if the clearing came later.
    m_counting = false;
    ShowCountDownEnd();
    NextOperFlow();
  }
}

void CExamineSimModeWnd::OnMediaEnd() {
  if (m_videoPlayer != nullptr && m_videoPlayer->IsVisible()) m_videoPlayer->SetVisible(false);
  m_player->Stop();
  m_player->Release();
  if (m_version == "1") ShowPlayState(0);
  NextOperFlow();
}

// Clears the results of earlier runs, at most once in a run and not at all when a test is resumed,
// whose earlier results must stay.
void CExamineSimModeWnd::ResetPractise(const char* logText) {
  if (m_practiseResetDone || m_resume) return;
  // Set before the work, so a second practise step cannot wipe what was scored since the first,
  // even if the reset on the service failed.
  m_practiseResetDone = true;
  // The local scores and pending uploads go first and do not depend on the service answering.
  CTblOpr::clearPaperScoresByPubNo(m_setId, CString(), m_services.tables.HomeworkTables());
  CRecDataForUpload::deletePendingOfPaper(m_setId);
  VEK_LOG(LOG_INFO, "%s", logText);
  if (CTblOpr::isFirstColumn103(m_homeworkId)) return;
  try {
    CScoreUtils(m_services.requests).ResetScore(m_setId, m_homeworkId);
  } catch (int error) {
    // The stored score stays on the service; the test goes on.
    if (error == 91007) {
      // Error 91007 also makes the main window report the homework as expired; other errors are
      // only logged.
      if (HWND main = m_openers.MainWindow()) ::PostMessage(main, WM_HOMEWORK_EXPIRED, 0, 0);
    }
    VEK_LOG(LOG_ERROR, "reset score in practise failed: %d", error);
  } catch (...) {
    VEK_LOG(LOG_ERROR, "reset score in practise failed");
  }
}

// Closes the current step and starts the next. The closing work must come before the move, since
// FinishScoring and the collect call read the section that is current at that moment.
void CExamineSimModeWnd::NextOperFlow() {
  // A media end or a skip after the last step does not end the test a second time.
  if (m_ended) return;
  SimSection* section = CurrentSection();
  if (section == nullptr || section->steps.IsEmpty()) return;
  const ItemCtrlInfo step = section->steps.GetCurrent();
  if (step.PlayType == "action.record") {
    m_recorder.StopRecord();
    if (m_version == "1") ShowPlayState(0);
    // No task is at hand here, so FinishScoring looks it up by the item id that StartRecording
    // prepared it for.
    FinishScoring(nullptr, step.ItemID, "EnginePEXA");
  } else if (step.PlayType == "practise") {
    ResetPractise();
    const CString collect = StepScripts::PractiseCollectCall(section->info.Category);
    if (!collect.IsEmpty()) RunPageScript(collect);
  }
  if (!section->steps.IsLast()) {
    section->steps.MoveNext();
    // OperFlow may call back into this method, so consecutive steps without waiting run nested
    // within one call.
    OperFlow();
  } else if (m_section < static_cast<int>(m_sections.size())) {
    // The section number may reach the number of sections: with three sections, 2 becomes 3, and
    // the last step of 3 ends the test.
    m_section += 1;
    OperFlow();
  } else {
    EndOfTest();
  }
}

void CExamineSimModeWnd::EndOfTest() {
  // Set first, so a late media end finds the test closed in NextOperFlow.
  m_ended = true;
  SetStatus(m_statusTxt, "评分中...", 250);
  // The wait is opened before StartResultWait so that its counts are passed on, and is closed
  // again if that call did not start it.
  m_wait.Begin();
  if (!StartResultWait(m_openers, m_services.scores, m_hWnd, kTimerResultWait, m_setId, m_homeworkId, m_wait.Counts())) m_wait.End();
}

void CExamineSimModeWnd::OnResultWaitTimeout() {
  VEK_LOG(LOG_INFO, "Timeout when get result");
  ::KillTimer(m_hWnd, kTimerResultWait);
  // If the wait has already ended, the result is not posted again from here.
  if (!m_wait.End()) return;
  VEK_LOG(LOG_INFO, "Paper [%s] Show result when timeout, total task : %d", m_setId.GetString(), m_wait.VoiceTotal());
  PostLoadingScoreResult(-1);
}

// Stops whatever the current step is running without moving to another step. A recording is
// stopped but not sent to scoring here; that happens only in NextOperFlow.
void CExamineSimModeWnd::StopCurrentStep() {
  const ItemCtrlInfo step = CurrentStep();
  if (step.PlayType == "file.video" && step.Synchro != "1") {
    if (m_cefContent != nullptr) m_cefContent->SetVisible(true);
    LoadPage("about:blank");
    if (m_videoPlayer != nullptr) m_videoPlayer->SetVisible(false);
  }
  if (step.PlayType == "action.record") {
    m_recorder.StopRecord();
    if (m_version == "1") ShowPlayState(0);
  }
  if ((step.PlayType == "file.video" || step.PlayType == "file.audio") &&
      (m_player->IsPlaying() || m_player->IsEnded())) {
    m_player->Stop();
    m_player->Release();
  }
  ShowSkipReset();
  ::KillTimer(m_hWnd, kTimerCountDown);
  // With the countdown stopped as well, it no longer moves the sequence on by itself.
  m_counting = false;
}

// Sends one recorded task to scoring. A null task is looked up by item id in the current section,
// and if none is found nothing is sent.
void CExamineSimModeWnd::FinishScoring(std::shared_ptr<TaskResource> task, int itemId, CString engineType) {
  SimSection* section = CurrentSection();
  if (section == nullptr) return;
  if (!task) {
    task = FindSectionTask(section->info, itemId, m_setId);
    if (!task) return;
  }
  // The last sent item and section are remembered only for a task that was really sent while
  // stream scoring is off.
  if (SendScoringTask(SendContext(), section->info, task, itemId, engineType) == SendResult::Sent && !m_services.scores.StreamScoreOn()) {
    m_lastSentPubId = section->info.ItemPubID;
    m_lastSentSection = section->info.SectionName;
  }
}
