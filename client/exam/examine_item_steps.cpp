// The step player of the exam item window: the steps of a section, stepping back and forth, the
// end of the paper, the page's commands to the material and the recording, and the recordings the
// page asks to play.
#include <memory>
#include <vector>

#include "client/core/log.h"
#include "client/core/media_player.h"
#include "client/core/vek_global.h"
#include "client/db/tbl_opr.h"
#include "client/exam/audio_control_wnd.h"
#include "client/exam/exam_send_step.h"
#include "client/exam/examine_item_frame.h"
#include "client/exam/step_scripts.h"
#include "client/exam/volume_ctrl_wnd.h"
#include "client/paper/paper_v2_reader.h"
#include "client/scoring/engine_util.h"
#include "client/scoring/task_resource.h"
#include "client/ui/cef_browser_ui.h"
#include "platform/win/window.h"

using namespace DuiLib;

void CExamineItemFrameWnd::ShowCountDownDialog(int seconds) {
  m_openers.ShowCountDown(m_hWnd, CString(), CString(), true, seconds, 1, m_controls.cefContent);
}

// ---- steps ----------------------------------------------------------------------------------------

void CExamineItemFrameWnd::OperFlow() {
  // The flag swallows exactly one call and clears itself, so the call after it runs the step as
  // usual.
  if (m_skipOnce) {
    m_skipOnce = false;
    return;
  }
  // BeginStep hands over the step to run; an empty result ends the run here with no count-down
  // started. The branches below either fall through to StartCountDown, leaving the step open until
  // a tick or the end of the media, or call EndOfStep and NextOperFlow. The latter calls OperFlow
  // again, so a row of instant steps runs nested in one call.
  const std::optional<ItemCtrlInfo> begun = BeginStep();
  if (!begun) return;
  const ItemCtrlInfo& step = *begun;
  if (m_statusTxt != nullptr) m_statusTxt->SetVisible(true);
  const std::string type = step.PlayType.GetString();

  if (type == "view.html") {
    if (RunViewStep(step, true)) return;
  } else if (type == "file.video") {
    if (m_controls.cefContent != nullptr) m_controls.cefContent->SetVisible(false);
    ShowVideoSurface(true);
    // With no player open, PlayVideo takes over the whole step, count-down included, hence the
    // return. When a player is already there, the file is not opened again.
    if (!m_media.player->HasPlayer()) {
      PlayVideo(step, 1);
      return;
    }
    // Synchro "1" lets the next step run beside the video instead of waiting for its end.
    if (step.Synchro == "1") {
      EndOfStep();
      NextOperFlow();
      return;
    }
  } else if (type == "file.audio") {
    if (!m_media.player->HasPlayer()) {
      // A nonzero result of Open means the file is open. On zero nothing plays, but the count-down
      // below still starts.
      if (m_media.player->Open(MediaPathOf(step)) != 0) m_media.player->Play(VoiceSpeed());
    }
  } else if (type == "wait") {
    // The dialog takes the place of the window's own count-down, so this path never reaches
    // StartCountDown. Without the field or with a time of 0 the step falls through to it.
    if (step.ExtendedField2 == "1" && step.PlayTime > 0) {
      ShowCountDownDialog(step.PlayTime);
      EndOfStep();
      NextOperFlow();
      return;
    }
  } else if (type == "practise") {
    // The task is counted before NextOperFlow runs the page script that collects the answers, so
    // the wait knows of it before a reply can come.
    m_wait.AddChoiceSent();
    VEK_LOG(LOG_DEBUG, "task status chs: %d-%d, voice: %d-%d, loading=%d", m_wait.ChoiceDone(), m_wait.ChoiceTotal(),
            m_wait.VoiceDone(), m_wait.VoiceTotal(), m_wait.Waiting() ? 1 : 0);
    EndOfStep();
    NextOperFlow();
    return;
  } else if (type == "script" || type == "changetext") {
    RunScriptStep(step);
    EndOfStep();
    NextOperFlow();
    return;
  } else if (type == "action.record") {
    StartRecording(step);
  } else {
    EndOfStep();
    NextOperFlow();
    return;
  }
  StartCountDown(step, step.PlayTime > 0);
}

void CExamineItemFrameWnd::PlayVideo(const ItemCtrlInfo& step, int attempt) {
  // Retrying leaves the step as it is, with nothing played and no count-down. Failed goes back to
  // the first section. Only Opened goes on to play, and then ends like the other steps of
  // OperFlow.
  switch (OpenVideo(step, attempt)) {
    case VideoOpen::Retrying:
      return;
    case VideoOpen::Failed:
      m_sel.index = 1;
      RefreshSelectionStatus();
      return;
    case VideoOpen::Opened:
      break;
  }
  m_media.player->Play(VoiceSpeed());
  if (step.Synchro == "1") {
    EndOfStep();
    NextOperFlow();
    return;
  }
  StartCountDown(step, step.PlayTime > 0);
}

void CExamineItemFrameWnd::StartRecording(const ItemCtrlInfo& step) {
  // Without a section nothing is counted or recorded, yet OperFlow still starts the step's
  // count-down after this returns.
  PracticeItemInfo* section = Section(m_sel.index);
  if (section == nullptr) return;
  // Counted when the recording starts; the scoring itself is finished later, when NextOperFlow
  // leaves the step.
  m_wait.AddVoiceSent();
  VEK_LOG(LOG_DEBUG, "task status chs: %d-%d, voice: %d-%d, loading=%d", m_wait.ChoiceDone(), m_wait.ChoiceTotal(),
          m_wait.VoiceDone(), m_wait.VoiceTotal(), m_wait.Waiting() ? 1 : 0);
  const std::shared_ptr<TaskResource> task = PrepareRecordTask(SendContext(), *section, m_sel.index, step);
  // Each block to the running stream or cloud scoring (nothing while the run scores through the
  // engine host).
  m_media.recorder.StartRecord(task->wavPath, EngineUtil::StreamAudioCallback(m_services.scores));
  SetBottomState(Bottom::RecordStop);
  ::SetTimer(m_hWnd, itemtimer::kRecordBlink, 100, nullptr);
}

void CExamineItemFrameWnd::OnCountDownTick() {
  if (TickCountDown()) NextOperFlow();
}

// The player is shared by the step's media, word audio and material playback, and the two flags
// tell whose end this is. Only when neither is set did a step end, and only then does the flow
// move on.
void CExamineItemFrameWnd::OnMediaEnd() {
  if (m_videoPlayer != nullptr && m_videoPlayer->IsVisible()) ShowVideoSurface(false);
  m_media.player->Stop();
  // The release must come before NextOperFlow: OperFlow opens an audio or video file only when the
  // player holds none.
  m_media.player->Release();
  if (m_media.wordAudioPlaying) {
    RestoreWordAudioImage();
  } else if (m_media.materialPlaying) {
    EndOfMaterialPlayback();
  } else {
    StopCurrentStep();
    NextOperFlow();
  }
  // The recording control is looked at only when the material control is missing or hidden, so one
  // end of playback schedules at most one of them to hide.
  if (MaterialControl() != nullptr && MaterialControl()->IsVisible()) {
    MaterialControl()->ScheduleAutoHide();
  } else if (RecordingControl() != nullptr && RecordingControl()->IsVisible()) {
    RecordingControl()->ScheduleAutoHide();
  }
}

// Closes the current step by its type, then picks the next one: the next row, else the next
// section, else the end of the paper. The cursor must still stand on the step being left, because
// its type decides what is closed here.
void CExamineItemFrameWnd::NextOperFlow() {
  ItemCursor* steps = Steps(m_sel.index);
  PracticeItemInfo* section = Section(m_sel.index);
  if (steps == nullptr || section == nullptr || steps->IsEmpty()) return;
  const ItemCtrlInfo step = steps->GetCurrent();
  if (step.PlayType == "action.record") {
    // The recorder is stopped before FinishScoring, so that the recording is complete when its
    // scoring is closed.
    m_media.recorder.StopRecord();
    FinishScoring("EnginePEXA", step.ItemID, nullptr);
  } else if (step.PlayType == "practise") {
    const CString collect = StepScripts::PractiseCollectCall(section->Category);
    if (!collect.IsEmpty()) RunPageScript(collect);
  }
  if (!steps->IsLast()) {
    steps->MoveNext();
    // OperFlow may come straight back here for a step that ends at once.
    OperFlow();
  } else if (m_sel.index < static_cast<int>(m_sel.items.size()) && !m_run.redo) {
    m_sel.index += 1;
    RefreshSelectionStatus();
    ShowNavButtons(false, true);
    OperFlow();
  } else {
    EndOfPaper();
  }
}

void CExamineItemFrameWnd::EndOfPaper() {
  if (m_run.redo && m_sel.current != nullptr) {
    VEK_LOG(LOG_INFO, "reach end when redone section [%s] entityid:%d", m_sel.current->ItemName.GetString(),
            m_sel.current->ItemID);
  }
  SetBottomState(Bottom::Scoring);
  // The wait begins before StartResultWait is called and is ended again if that returns false, so
  // the window is not left waiting for scores.
  m_wait.Begin();
  m_run.askBeforeExit = false;
  VEK_LOG(LOG_INFO, "Start TIMER_SHOWRESULT timer");
  if (!StartResultWait(m_openers, m_services.scores, m_hWnd, itemtimer::kResultTimeout, m_open.pubNo, m_open.homeworkId, m_wait.Counts()))
    m_wait.End();
}

// Halts what the current step runs without moving the cursor, so NextOperFlow can still read the
// step afterwards. Both timers are killed whatever the step's type.
void CExamineItemFrameWnd::StopCurrentStep() {
  const ItemCtrlInfo step = CurrentStep();
  if (step.PlayType == "file.video") ShowVideoSurface(false);
  if (step.PlayType == "action.record") m_media.recorder.StopRecord();
  if ((step.PlayType == "file.video" || step.PlayType == "file.audio") && m_media.player &&
      (m_media.player->IsPlaying() || m_media.player->IsEnded() || m_media.player->IsPaused())) {
    m_media.player->Stop();
    m_media.player->Release();
  }
  ::KillTimer(m_hWnd, kTimerCountDown);
  ::KillTimer(m_hWnd, itemtimer::kRecordBlink);
  m_countDown.counting = false;
}

void CExamineItemFrameWnd::MoveToSection(int number) {
  m_sel.index = number;
  RefreshSelectionStatus();
  ShowNavButtons(false, true);
}

// Walks back to an earlier row that IsBackStop accepts and runs the flow from there. The first row
// of the first section has nothing before it, so the call does nothing.
void CExamineItemFrameWnd::PrevOperFlow(bool force) {
  ItemCursor* steps = Steps(m_sel.index);
  if (steps == nullptr || steps->IsEmpty()) return;
  if (steps->IsFirst()) {
    if (m_sel.index < 2) return;
    MoveToSection(m_sel.index - 1);
    Steps(m_sel.index)->SeekLast();
    PrevOperFlow(false);
    return;
  }
  // Counts the stops still to be met. From a row inside a block the nearest stop behind is passed
  // over and the one before it is taken. Take rows S1, a, S2, b with S1 and S2 as stops and b, not
  // a view.html, as the current one: S2 brings 2 down to 1, a does not count, and S1 brings it to
  // 0 and is run.
  int needed = (force || steps->GetCurrent().PlayType == "view.html") ? 1 : 2;
  while (steps->MovePrev()) {
    // The order of the two tests matters: the count drops only on a row that is a stop.
    if (IsBackStop(steps->GetCurrent()) && --needed == 0) {
      OperFlow();
      return;
    }
  }
  if (m_sel.index >= 2) {
    // The walk goes on in the previous section from its last row, which counts too.
    MoveToSection(m_sel.index - 1);
    ItemCursor* previous = Steps(m_sel.index);
    previous->SeekLast();
    if (IsBackStop(previous->GetCurrent())) {
      OperFlow();
    } else {
      // Force makes one stop enough, whatever the last row's type; the count left over from the
      // section just left is dropped.
      PrevOperFlow(true);
    }
    return;
  }
  // The first section ran out of stops, so the flow runs from the row where the walk ended.
  OperFlow();
}

// ---- the scores' wait ------------------------------------------------------------------------------

void CExamineItemFrameWnd::OnResultWaitTimeout() {
  ::KillTimer(m_hWnd, itemtimer::kResultTimeout);
  // The scores may have ended the wait before the timer fired; then there is nothing left to
  // report.
  if (!m_wait.Waiting()) return;
  m_timedOut = true;
  m_wait.End();
  VEK_LOG(LOG_INFO, "Paper [%s] Show result when timeout, total task : %d", m_open.pubNo.GetString(),
          m_wait.VoiceTotal());
  PostLoadingScoreResult(-1);
}

// ---- listening and replaying ----------------------------------------------------------------------

void CExamineItemFrameWnd::PlayMaterialAudio(int kind) {
  PlayerCommand(kind, m_slots.listenBtn, m_listenGif, m_slots.listenDescBtn, m_listening,
                &CStepItemFrameWnd::ListenMaterial);
}

void CExamineItemFrameWnd::PlayRecording(int kind) {
  PlayerCommand(kind, m_slots.replayBtn, m_replayGif, m_slots.replayDescBtn, m_replaying,
                &CStepItemFrameWnd::ReplayRecording);
}

// Serves both listening and replaying; active refers to the caller's m_listening or m_replaying.
// Kind 1 pauses, 2 stops and 0 starts or resumes.
void CExamineItemFrameWnd::PlayerCommand(int kind, DuiLib::CControlUI* btn, DuiLib::CControlUI* gif,
                                         DuiLib::CControlUI* descBtn, bool& active,
                                         void (CStepItemFrameWnd::*start)(bool)) {
  if (kind == 1) {
    m_media.player->Pause();
    if (btn != nullptr) btn->SetVisible(true);
    if (gif != nullptr) gif->SetVisible(false);
  } else if (kind == 2) {
    if (descBtn != nullptr && descBtn->IsVisible()) {
      if (btn != nullptr) btn->SetVisible(true);
      if (gif != nullptr) gif->SetVisible(false);
      StopPlayer();
    }
  } else if (kind == 0) {
    // A paused playback goes on from where it stood. In other cases the start member is called to
    // begin anew.
    if (active && m_media.player->IsPaused()) {
      m_media.player->Resume(2);
      if (gif != nullptr) gif->SetVisible(true);
      if (btn != nullptr) btn->SetVisible(false);
    } else {
      (this->*start)(true);
    }
  }
  // A pause keeps the flag set, which is what lets a later 0 resume instead of starting again. A
  // stop clears it, even when descBtn was hidden and the player was left alone.
  active = kind == 0 || kind == 1;
}

// ---- recordings the page asks to play (1137) ------------------------------------------------------

void CExamineItemFrameWnd::OnPlayRecordingRequest(WPARAM wParam, LPARAM lParam) {
  const std::optional<PageAudio> request = TakePageAudio(wParam, lParam, "play recording");
  if (!request) return;
  // Other playback is stopped and the controls hidden before the page's audio starts, so that the
  // stopping cannot cut off the new sound.
  StopPlayer();
  ListenMaterial(false);
  ReplayRecording(false);
  m_popups.ShowControls(false, false);
  PlayPageAudio(m_open.pubNo, *request, true);
}
