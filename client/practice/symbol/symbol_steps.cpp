// The phonetic-symbol item window's step player: the steps of the current item, stepping back,
// pause and resume, the count-down and the end of an item.
#include "client/core/log.h"
#include "client/core/media_player.h"
#include "client/core/script_literal.h"
#include "client/core/window_messages.h"
#include "client/exam/step_player.h"
#include "client/practice/symbol/symbol_item_frame.h"
#include "client/scoring/task_resource.h"
#include "client/ui/cef_browser_ui.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {

void Show(CControlUI* c, bool on) {
  if (c != nullptr) c->SetVisible(on);
}

}  // namespace

void CSymbolItemFrameWnd::OperFlow() {
  const std::optional<ItemCtrlInfo> begun = BeginStep();
  if (!begun) return;
  const ItemCtrlInfo& step = *begun;
  const CString& type = step.PlayType;
  if (m_statusTxt != nullptr) m_statusTxt->SetFixedWidth(250);
  SetControlState(kStop);
  ShowNavButtons(false, false);
  SYMBOL_LOG(LOG_DEBUG, "OperFlow: iItemID=%d, pubid=%s, sFileName=%s, sType=%s, iPlayTime=%d ", step.ItemID,
          step.PublishID.GetString(), step.FileName.GetString(), type.GetString(), step.PlayTime);

  if (type == "view.html") {
    if (RunViewStep(step, false)) return;
  } else if (type == "file.video") {
    Show(m_controls.cefContent, false);
    ShowVideoSurface(true);
    StopPlayer();
    PlayVideo(step, 1);
    return;
  } else if (type == "file.audio") {
    StopPlayer();
    if (m_media.player->Open(MediaPathOf(step)) != 0) m_media.player->Play(VoiceSpeed());
  } else if (type == "wait") {
    // The count-down only.
  } else if (type == "action.record") {
    StartRecording(step);
  } else if (type == "script" || type == "changetext") {
    RunScriptStep(step);
    NextOperFlow();
    return;
  } else if (type == "pause") {
    if (step.FileParams == "play") {
      SetControlState(kStartToPlay);
    } else if (step.FileParams == "record") {
      SetControlState(kStartRecord);
    }
    return;
  } else {
    NextOperFlow();
    return;
  }
  StartCountDown(step, step.PlayTime != 0);
}

void CSymbolItemFrameWnd::PlayVideo(const ItemCtrlInfo& step, int attempt) { PlayStepVideo(step, attempt); }

void CSymbolItemFrameWnd::NextOperFlow() {
  ItemCursor* steps = Steps(m_sel.index);
  PracticeItemInfo* item = Section(m_sel.index);
  if (steps == nullptr || item == nullptr || steps->IsEmpty()) return;
  const ItemCtrlInfo step = steps->GetCurrent();
  if (step.PlayType == "action.record") {
    m_media.recorder.StopRecord();
    StopRecordAndScore("RidiruVI", step.ItemID);
  }
  if (!steps->IsLast()) {
    steps->MoveNext();
    OperFlow();
    return;
  }
  // The end of the item: wait for its scores.
  SetControlState(kScoring);
  BeginItemScoreWait();
  if (m_recordStarted) {
    // After a synchronised video the item's own page comes back, where its result shows.
    if (steps->Index() > 0 && IsSynchroVideo(steps->GetPrevious())) ShowItemPage();
    // The scores came while the item's last steps played.
    if (m_wait.VoiceDone() == static_cast<int>(item->Tasks.size())) {
      FinishScoredItem(*item);
    } else {
      EndWaitOfUnjudged(*item);
    }
  } else if (IsChoiceCategory(item->Category)) {
    // No engine result comes for a choice item: waiting for one would flip the run to the stream
    // routes and start the item again after the wait.
    ShowChoiceResult();
    return;
  }
  if (m_wait.Waiting()) ::SetTimer(m_hWnd, itemtimer::kResultTimeout, static_cast<UINT>(ScoringWaitMs()), nullptr);
}

void CSymbolItemFrameWnd::PrevQuestion() { StepBack(); }

void CSymbolItemFrameWnd::OnChoicesScored() {
  PracticeItemInfo* item = Section(m_sel.index);
  ItemCursor* steps = Steps(m_sel.index);
  if (item == nullptr || steps == nullptr || steps->IsEmpty() || !IsChoiceCategory(item->Category)) return;
  // Only while its steps play: once they ended its result is shown or on its way.
  if (!m_run.askBeforeExit || m_wait.Waiting() || m_recordStarted) return;
  StopCurrentStep();
  while (!steps->IsLast()) steps->MoveNext();
  NextOperFlow();
}

void CSymbolItemFrameWnd::StopCurrentStep() {
  const ItemCtrlInfo step = CurrentStep();
  LeaveStepVideo(step);
  if (step.PlayType == "action.record") m_media.recorder.StopRecord();
  StopPlayer();
  ::KillTimer(m_hWnd, kTimerCountDown);
  ::KillTimer(m_hWnd, itemtimer::kRecordBlink);
  m_countDown.counting = false;
  m_listening = false;
  m_replaying = false;
}

void CSymbolItemFrameWnd::PauseStep() {
  if (m_media.player && m_media.player->IsPlaying()) m_media.player->Pause();
  if (m_countDown.counting) ::KillTimer(m_hWnd, kTimerCountDown);
  m_savedStatus = StatusText();
  SetStatus("暂停中");
}

void CSymbolItemFrameWnd::ResumeStep() {
  if (m_media.player && m_media.player->IsPaused()) m_media.player->Resume(VoiceSpeed());
  if (m_countDown.counting) ::SetTimer(m_hWnd, kTimerCountDown, 1000, nullptr);
  if (!m_savedStatus.IsEmpty()) SetStatus(m_savedStatus);
}

void CSymbolItemFrameWnd::OnMediaEnd() { OnStepMediaEnd(); }
