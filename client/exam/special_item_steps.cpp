// The special-training window's step player: the steps of the current section, stepping back to
// the previous question, the end of a run and the recorder's level.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "client/core/choose_scores.h"
#include "client/core/log.h"
#include "client/core/media_player.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/tbl_opr.h"
#include "client/exam/exam_send_step.h"
#include "client/exam/special_item_frame.h"
#include "client/exam/step_scripts.h"
#include "client/paper/paper_v2_reader.h"
#include "client/scoring/task_resource.h"
#include "client/ui/cef_browser_ui.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {

void Show(CControlUI* c, bool on) {
  if (c != nullptr) c->SetVisible(on);
}

}  // namespace

// ---- steps ----------------------------------------------------------------------------------------

void CSpecialItemFrameWnd::OperFlow() {
  // Plays the step under the section's cursor and leaves the cursor where it is. Steps that have
  // nothing to wait for call NextOperFlow, which moves the cursor and calls back here, so a row of
  // script steps is walked within one call.
  ShowHistoryScoreButtons(false);
  const std::optional<ItemCtrlInfo> begun = BeginStep();
  if (!begun) return;
  const ItemCtrlInfo& step = *begun;
  const CString& type = step.PlayType;

  if (type == "view.html") {
    // True means the page had no PlayTime and the next step has already begun; a count-down
    // started now would belong to a step that is over.
    if (RunViewStep(step, false)) return;
  } else if (type == "file.video") {
    Show(m_controls.cefContent, false);
    ShowVideoSurface(true);
    m_media.player->Stop();
    m_media.player->Release();
    PlayVideo(step, 1);
    return;
  } else if (type == "file.audio") {
    m_media.player->Release();
    // Play follows only a non-zero result of Open. After a zero the step still goes on to its
    // count-down, without sound.
    if (m_media.player->Open(MediaPathOf(step)) != 0) m_media.player->Play(VoiceSpeed());
  } else if (type == "wait") {
    // Always the window's own count-down.
  } else if (type == "practise") {
    NextOperFlow();
    return;
  } else if (type == "script" || type == "changetext") {
    RunScriptStep(step);
    NextOperFlow();
    return;
  } else if (type == "action.record") {
    StartRecording(step);
  } else {
    NextOperFlow();
    return;
  }
  // With PlayTime 0 no count-down runs, and an audio step is then left through OnStepMediaEnd.
  StartCountDown(step, step.PlayTime != 0);
}

// OpenVideo's retry also comes in here, with attempt one higher than before; OperFlow begins at 1.
void CSpecialItemFrameWnd::PlayVideo(const ItemCtrlInfo& step, int attempt) { PlayStepVideo(step, attempt); }

void CSpecialItemFrameWnd::StartRecording(const ItemCtrlInfo& step) {
  PracticeItemInfo* section = Section(m_sel.index);
  if (section == nullptr) return;
  // Makes the end of the run look at the voice scores in NextOperFlow.
  m_recorded = true;
  SendStepContext ctx = SendContextAs(WindowTitle());
  // The task id is made when the recording is sent; no stream scoring here.
  ctx.hostOnly = true;
  const std::shared_ptr<TaskResource> task = PrepareRecordTask(ctx, *section, m_sel.index, step);
  if (task->category.IsEmpty()) task->category = section->Category;
  task->errorCode = 0;  // a new recording: an earlier answer's verdict no longer stands
  m_media.recorder.StartRecord(task->wavPath, &CSpecialItemFrameWnd::PostRecordLevel);
  SetBottomState(Bottom::RecordStop);
  ::SetTimer(m_hWnd, itemtimer::kRecordBlink, 100, nullptr);
}

// Closes the current step, then either plays the next one or, on the last, begins the wait for the
// scores. What a step leaves behind is dealt with before the cursor moves, because it is found
// through the current step and section.
void CSpecialItemFrameWnd::NextOperFlow() {
  ItemCursor* steps = Steps(m_sel.index);
  PracticeItemInfo* section = Section(m_sel.index);
  if (steps == nullptr || section == nullptr || steps->IsEmpty()) return;
  const ItemCtrlInfo step = steps->GetCurrent();
  if (step.PlayType == "action.record") {
    // The recorder stops before the task is sent, so that the recording is complete by then.
    m_media.recorder.StopRecord();
    SendScoreTask(IsDetailCategory(section->Category) ? "RidiruVI" : "EnginePEXA", step.ItemID);
  } else if (step.PlayType == "practise") {
    const CString collect = StepScripts::PractiseCollectCall(section->Category);
    if (!collect.IsEmpty()) RunPageScript(collect);
    // The stored choices and their scores are cleared once; a further practise step that finds the
    // flag set leaves them alone.
    if (!m_practiseReset) {
      m_practiseReset = true;
      CTblOpr::resetSectionChoices(section->SecID, m_services.tables.HomeworkTables());
      ChooseScores::resetChooseScoreBySecForBackend(section->SecID, m_open.homeworkId, m_open.followUpId, m_services);
    }
  }
  if (!steps->IsLast()) {
    steps->MoveNext();
    OperFlow();
    return;
  }
  // The end of the run: wait for the scores.
  SetBottomState(Bottom::Scoring);
  if (auto* banner = dynamic_cast<CContainerUI*>(m_controls.leftBanner)) banner->SetMouseChildEnabled(false);
  ShowHistoryScoreButtons(false);
  ShowReturnButtons(false);
  m_wait.Begin();
  m_run.redoRequested = false;
  // A session wait of zero or less falls back to 120000 ms, two minutes.
  const int waitMs = m_services.scores.WaitTimes().session > 0 ? m_services.scores.WaitTimes().session : 120000;
  ::SetTimer(m_hWnd, itemtimer::kResultTimeout, static_cast<UINT>(waitMs), nullptr);
  if (m_recorded) {
    // The index is tested first because the first step has no previous one. After a recording made
    // over a synchronised video the video surface is still up, so the loading page has to take its
    // place.
    if (steps->Index() > 0 && IsSynchroVideo(steps->GetPrevious())) {
      Show(m_controls.cefContent, true);
      LoadPage(m_paths.loadingPage);
      ShowVideoSurface(false);
    }
    // Scores may have come in while the run was still going. With 3 tasks and 3 scored the result
    // is shown at once; with 2 scored the wait goes on to EndWaitOfUnjudged.
    m_wait.SetVoiceDone(ScoredTasks(*section));
    if (m_wait.VoiceDone() == static_cast<int>(section->Tasks.size())) {
      ShowResult(1);
    } else {
      EndWaitOfUnjudged(*section);
    }
  }
}

void CSpecialItemFrameWnd::PrevOperFlow() { StepBack(); }

// Ends what the step has running but neither moves the cursor nor sends the recording; callers
// follow with NextOperFlow for that.
void CSpecialItemFrameWnd::StopCurrentStep() {
  const ItemCtrlInfo step = CurrentStep();
  LeaveStepVideo(step);
  if (step.PlayType == "action.record") m_media.recorder.StopRecord();
  if ((step.PlayType == "file.video" || step.PlayType == "file.audio") && m_media.player &&
      (m_media.player->IsPlaying() || m_media.player->IsPaused())) {
    m_media.player->Stop();
    m_media.player->Release();
  }
  ::KillTimer(m_hWnd, kTimerCountDown);
  ::KillTimer(m_hWnd, itemtimer::kRecordBlink);
  // Left set, it would let ResumePlay start the timer again for a step that has been stopped.
  m_countDown.counting = false;
}

// ---- the count-down and the scores' wait ---------------------------------------------------------

void CSpecialItemFrameWnd::OnResultWaitTimeout() {
  ::KillTimer(m_hWnd, itemtimer::kResultTimeout);
  m_openers.ShowWarning(m_hWnd, 0, "评分失败, 请检查评分服务及网络", 3000, 300, 102);
  AbandonResultWait();
}

void CSpecialItemFrameWnd::AbandonResultWait() {
  // When End returns false nothing below runs, so the list is not unlocked and the selection not
  // refreshed.
  if (!m_wait.End()) return;
  m_run.redoRequested = false;
  // The end of the run locked the section list; an abandoned run gives it back, or no other
  // section could be chosen again.
  if (auto* banner = dynamic_cast<CContainerUI*>(m_controls.leftBanner)) banner->SetMouseChildEnabled(true);
  RefreshSelectionStatus();
}

// ---- the recorder's level -------------------------------------------------------------------------

unsigned CSpecialItemFrameWnd::RecordLevel(const std::int16_t* samples, int count) {
  // In 32 bits: the magnitude of -32768 does not fit 16.
  std::int32_t peak = 0;
  for (int i = 0; i < count; ++i) peak = std::max(peak, std::abs(static_cast<std::int32_t>(samples[i])));
  // Scales the peak to 0 to 500: a full-scale 32768 gives 32768000 / 65535 = 500, half of it,
  // 16384, gives 250. No samples give 0.
  return static_cast<unsigned>(static_cast<std::int64_t>(peak) * 1000 / 65535);
}

void CSpecialItemFrameWnd::PostRecordLevel(const char* bytes, int count) {
  HWND window = ::FindWindow(nullptr, WindowTitle().GetString());
  if (window == nullptr) return;
  // Two bytes make one sample and an odd last byte is dropped: 5 bytes give 2 samples. A count of
  // zero or less gives none, and the level posted is then 0.
  std::vector<std::int16_t> samples(count > 0 ? static_cast<size_t>(count) / 2 : 0);
  if (!samples.empty()) std::memcpy(samples.data(), bytes, samples.size() * 2);
  ::PostMessage(window, WM_MIC_LEVEL, RecordLevel(samples.data(), static_cast<int>(samples.size())), 0);
}
