// The listening item window's step player: one step of the current item, the next and the
// previous question, pause, the end of a medium, the recording step, the recorder's level and the
// window's timers.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "client/core/app_paths.h"
#include "client/core/log.h"
#include "client/core/media_player.h"
#include "client/core/window_messages.h"
#include "client/db/parse_paper.h"
#include "client/db/resource_rows.h"
#include "client/db/resource_util.h"
#include "client/db/tbl_opr.h"
#include "client/exam/exam_send_step.h"
#include "client/exam/listen_item_frame.h"
#include "client/exam/step_player.h"
#include "client/exam/step_scripts.h"
#include "client/paper/paper_v2_reader.h"
#include "client/scoring/ai_cloud_task.h"
#include "client/scoring/engine_util.h"
#include "client/scoring/stream_listener.h"
#include "client/scoring/task_resource.h"
#include "livegrade/livegrade.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {

void StepShow(CControlUI* c, bool on) {
  if (c != nullptr) c->SetVisible(on);
}

void StepEnable(CControlUI* c, bool on) {
  if (c != nullptr) c->SetEnabled(on);
}

// Such a video plays on under the steps after it, which is why the count-down, the step back and
// the end of the item each treat it apart.
bool StepIsSynchroVideo(const ItemCtrlInfo& step) { return step.PlayType == "file.video" && step.Synchro == "1"; }

}  // namespace

// ---- one step -------------------------------------------------------------------------------------

void CListenItemFrameWnd::PlayCurrentStep() {
  ::KillTimer(m_hWnd, kTimerStepButtons);
  // With both flags cleared, OnMediaEnded takes the next end of a medium as the end of this step
  // and moves on, instead of restoring the buttons of a replayed sound.
  m_media.wordAudioPlaying = false;
  m_mediaFlagB = false;
  m_stepping = true;
  ItemCursor* steps = Steps(m_sel.index);
  if (steps == nullptr || steps->IsEmpty() || m_sel.current == nullptr) return;
  StepEnable(m_prevQuestionBtn, !steps->IsFirst());
  StepEnable(m_nextQuestionBtn, !steps->IsLast());
  const ItemCtrlInfo step = steps->GetCurrent();
  SetStatus(step.PlayHint);
  if (m_statusTxt != nullptr) m_statusTxt->SetFixedWidth(200);
  ShowStepControls(kStop);
  VEK_LOG(LOG_DEBUG, "OperFlow: iItemID=%d, pubid=%s, sFileName=%s, sType=%s, iPlayTime=%d ", step.ItemID,
          step.PublishID.GetString(), step.FileName.GetString(), step.PlayType.GetString(), step.PlayTime);
  const CString& type = step.PlayType;
  if (type == "view.html") {
    StepShow(m_controls.cefContent, true);
    if (m_paperReader) {
      CString page, a, b, c;
      // Read items, and items whose view serial is 0, have one page for the whole item. The others
      // get the page of the step's own serial.
      if (ViewSerial(m_sel.index) == 0 || IsReadItem(m_sel.current->Category)) {
        m_paperReader->GetListenView(m_sel.index, page, a, b);
      } else {
        CString serial;
        serial.Format("%d", step.Serial);
        m_paperReader->GetItemView(serial, page, a, b, c);
      }
      LoadPage(page);
      RunPageScript(StepScripts::ListenSetDataCall(a, b, m_open.pubNo, c));
    } else {
      // Names from the paper: the path only of plain names (else empty, logged).
      LoadPage(StepPaths(m_paths.paperRoot, m_open.pubNo, m_paths.userDataDir)
                   .GetViewPagePath(step.PublishID, step.FileName));
    }
    ShowVideoSurface(false);
    // A page without a time of its own is shown and left at once: NextStep plays the following
    // step from inside this call, so nothing may run after it.
    if (step.PlayTime == 0) {
      EndOfStep();
      NextStep();
      return;
    }
  } else if (type == "file.video") {
    StepShow(m_controls.cefContent, false);
    ShowVideoSurface(true);
    if (m_media.player) {
      m_media.player->Stop();
      m_media.player->Release();
    }
    PlayVideo(step, 1);
    // No count-down here: the video opens with retries and a delay, and AfterVideoOpened starts
    // the count-down once it plays.
    return;
  } else if (type == "file.audio") {
    if (m_media.player) {
      m_media.player->Stop();
      m_media.player->Release();
      const CString path = StepMediaFile(step);
      if (!path.IsEmpty() && m_media.player->Open(path) != 0) {
        m_media.player->Play(VoiceSpeed());
      } else {
        // No end of a medium will come: a step without a time of its own moves on.
        VEK_LOG(LOG_WARNING, "Listen step %d of item %d: no playable audio [%s]", step.Serial, step.ItemID,
                path.GetString());
        // With a time of its own, the step goes on to the count-down below and ends there, in
        // silence.
        if (step.PlayTime == 0) {
          NextStep();
          return;
        }
      }
    }
  } else if (type == "wait") {
    // The count-down below is the step.
  } else if (type == "action.record") {
    StartRecordStep(step);
  } else if (type == "script" || type == "changetext") {
    RunScriptStep(step);
    NextStep();
    return;
  } else if (type == "pause") {
    // A pause has no timer and waits for the student. Only spoken items change their buttons here,
    // according to the step's parameter.
    if (ListenItemStrategy::IsOralItem(m_sel.current->Category)) {
      if (step.FileParams == "play") ShowStepControls(kStartToPlay);
      if (step.FileParams == "record") ShowStepControls(kStartRecord);
    }
    return;
  } else {
    NextStep();
    return;
  }
  // Reached by pages with a time, by audio, waits and recordings; the other kinds of step have
  // returned above.
  CountDown(step);
}

// A step with a PlayTime of 0 gets no count-down timer and ends with its medium instead. In both
// cases the question buttons are switched off and the one-second button timer is started.
void CListenItemFrameWnd::CountDown(const ItemCtrlInfo& step) {
  if (step.PlayTime != 0) {
    // A recording that follows a synchronous video shows no count-down, as the video is still
    // running and its end stops the recording through OnMediaEnded. The index is tested first so
    // that GetPrevious is not asked on the first step.
    ItemCursor* steps = Steps(m_sel.index);
    if (steps != nullptr && steps->Index() > 0 && StepIsSynchroVideo(steps->GetPrevious()) &&
        step.PlayType == "action.record") {
      SetStatus("录音中");
      if (m_statusTxt != nullptr) m_statusTxt->SetFixedWidth(200);
    } else {
      m_countDown.remaining = step.PlayTime;
      SetStatus(StepScripts::CountDownStatus(step.PlayHint, m_countDown.remaining));
      if (m_statusTxt != nullptr) m_statusTxt->SetFixedWidth(250);
      ::SetTimer(m_hWnd, kTimerCountDown, 1000, nullptr);
      m_countDown.counting = true;
    }
  }
  StepEnable(m_prevQuestionBtn, false);
  StepEnable(m_nextQuestionBtn, false);
  ::SetTimer(m_hWnd, kTimerStepButtons, 1000, nullptr);
}

// Picks the file by kind of item. With a paper reader, only spoken items that are not read items
// have a file for each step, and the others share the item's material. Without one, spoken items
// use the step's file name and the rest use m_stepMedia. The result can be empty.
CString CListenItemFrameWnd::StepMediaFile(const ItemCtrlInfo& step) {
  const bool oral = m_sel.current != nullptr && ListenItemStrategy::IsOralItem(m_sel.current->Category);
  if (m_paperReader) {
    CString path;
    if (oral && IsReadItem(m_sel.current->Category)) {
      m_paperReader->GetMaterialPath(m_sel.index, path);
    } else if (oral) {
      m_paperReader->GetStepFile(step.Serial, path);
    } else {
      m_paperReader->GetMaterialPath(m_sel.index, path);
    }
    return path;
  }
  // A name from the paper becomes a path only when plain (else empty).
  return StepPaths(m_paths.paperRoot, m_open.pubNo, m_paths.userDataDir)
      .GetMaterialPath(oral ? step.FileName : m_stepMedia.name);
}

// ---- video ----------------------------------------------------------------------------------------

void CListenItemFrameWnd::PlayVideo(const ItemCtrlInfo& step, int attempt) {
  if (!m_media.player) return;
  // The retry may fire after the window is gone, so the lambda looks at this flag before it
  // touches any member.
  std::weak_ptr<bool> alive = m_alive;
  const VideoOpen opened = OpenStepVideo(m_openers, m_hWnd, *m_media.player, StepMediaFile(step), attempt,
      [this, alive, step, attempt] {
        if (!alive.expired() && *alive.lock()) PlayVideo(step, attempt + 1);
      },
      kVideoRetryMs);
  // Nothing more to do now: the retry callback calls this method again with the next attempt
  // number.
  if (opened == VideoOpen::Retrying) return;
  // A video that fails for good does not move to the next step; the selection is refreshed
  // instead.
  if (opened == VideoOpen::Failed) {
    RefreshSelectionStatus();
    return;
  }
  // The open settles before the video plays: a task of the UI thread, not a sleep.
  const int index = m_sel.index;
  // Remembered to recognise a late callback. If the video was opened at step 4 and the student is
  // at step 5 when the delay ends, the indexes differ and nothing is played.
  const int stepIndex = StepIndex();
  Later(kVideoSettleMs, [this, step, index, stepIndex] {
    if (index != m_sel.index || stepIndex != StepIndex() || !m_stepping) return;  // the student moved on
    AfterVideoOpened(step);
  });
}

void CListenItemFrameWnd::AfterVideoOpened(const ItemCtrlInfo& step) {
  m_media.player->PlayMuted(false, VoiceSpeed());
  // A synchronous video does not hold up the item: after a short delay the next step starts while
  // the video keeps playing, so no count-down is set for it.
  if (step.Synchro == "1") {
    StepEnable(m_prevQuestionBtn, false);
    StepEnable(m_nextQuestionBtn, false);
    ::SetTimer(m_hWnd, kTimerStepButtons, 1000, nullptr);
    const int index = m_sel.index;
    const int stepIndex = StepIndex();
    // The video runs on under the following steps.
    Later(kVideoSettleMs, [this, index, stepIndex] {
      if (index != m_sel.index || stepIndex != StepIndex() || !m_stepping) return;
      NextStep();
    });
    return;
  }
  // Puts the page back in front of the video surface while the player goes on, so the student
  // hears the video and sees the page.
  if (step.FileParams == "1") {
    StepShow(m_controls.cefContent, true);
    ShowVideoSurface(false);
  }
  CountDown(step);
}

// ---- the recording step ---------------------------------------------------------------------------

void CListenItemFrameWnd::StartRecordStep(const ItemCtrlInfo& step) {
  StepEnable(m_slots.nextBtn, false);
  StepEnable(m_slots.prevBtn, false);
  StepEnable(m_controls.volumeBtn, false);
  ShowStepControls(kRecordStop);
  m_recordedInItem = true;
  const std::shared_ptr<TaskResource> task = SectionRecordTask(*m_sel.current, step.ItemID);
  const StepPaths paths(m_paths.paperRoot, m_open.pubNo, m_paths.userDataDir);
  task->index = m_sel.index;
  task->recordFile = StepPaths::MakeWavName(step.FileName);
  // A name that is not plain leaves the path empty, and the recording is skipped further down.
  task->wavPath = CParsePaper::IsPlainName(task->recordFile) ? paths.GetRecordPath(task->recordFile) : CString();
  task->scored = false;
  if (m_paperReader) {
    if (IsReadItem(m_sel.current->Category)) {
      m_paperReader->GetDefaultPprPath(m_sel.index, task->pprPath);
    } else {
      m_paperReader->GetPprPath(step.Serial, task->pprPath);
      CString route;
      m_paperReader->GetEngineType(step.Serial, task->region, route);
      task->engineType = route;
    }
  } else {
    task->pprPath = AppPaths::GetPprPath(ProgramConfigRecord::DataFolder(m_services.requests.config), m_open.pubNo,
                                         step.ItemID, m_services.tables);
  }
  // A mark type set for this item in the paper takes precedence; a blank one falls back to the
  // item's category.
  CString category = CTblOpr::getSpecMarkType(m_open.pubNo, step.ItemID);
  category.Trim();
  task->category = category.IsEmpty() ? m_sel.current->Category : category;
  task->itemId = step.ItemID;
  task->sectionId = m_sel.current->SecID;
  task->paperId = m_sel.current->PaperID;
  task->fullScore = step.ItemScoreMax;
  task->setId = m_open.pubNo;
  task->errorCode = 0;  // a new recording: an earlier answer's verdict no longer stands
  task->id = EngineUtil::MakeTaskId("SCORE", m_sel.index);
  // The window keeps the id of the latest recording, which StopRecordAndScore sends to the engine
  // host.
  m_taskId = task->id;
  // Only the recording is left out: PlayCurrentStep still runs the count-down afterwards, so the
  // item does not get stuck on this step.
  if (task->wavPath.IsEmpty()) {
    VEK_LOG(LOG_WARNING, "Listen recording of item %d skipped: its name is not plain", step.ItemID);
    return;
  }

  if (m_services.scores.StreamScoreOn()) {
    // An earlier stream that is still busy is suspended before a new one starts.
    if (m_services.scores.StreamEngineOn() && lgr::IsStreamScoreBusy()) lgr::SuspendStreamScore();
    CString engineType = CResourceUtil::GetEngineType(task->category, ResourceRows::Of(m_services));
    if (m_services.scores.EngineRoute() == 1) engineType = "RidiruVI";
    if (m_services.scores.EngineRoute() == 2) engineType = "EnginePEXA";
    task->engineType = engineType;
    const CString params = m_services.requests.ScorePattern(CString());
    VEK_LOG(LOG_DEBUG, "Send task to engine(online stream)[%s] ,mode=%s", engineType.GetString(), params.GetString());
    if (m_services.scores.StreamEngineOn()) {
      auto listener = std::make_shared<CEngineStreamListenerImpl>(m_hWnd, m_open.pubNo, *task, m_services.scores);
      const CString region = EngineUtil::GetEngineRegion(engineType, m_services.scores);
      lgr::StartStreamScore(task->category.GetString(), task->pprPath.GetString(), region.GetString(),
                            m_open.pubNo.GetString(), step.PublishID.GetString(), params.GetString(), listener);
    } else {
      task->homeworkId = m_open.homeworkId;
      task->resourceId = CTblOpr::getPprResId(m_open.pubNo, step.PublishID, m_services.scores.Version());
      if (m_services.scores.cloud != nullptr) {
        m_services.scores.cloud->FileTaskContext(task->id, m_open.homeworkId);
        m_services.scores.cloud->StartStreamTask(m_hWnd, task->resourceId, task->category, task->id, task->wavPath,
                                                 EngineUtil::GetEngineRegion(engineType, m_services.scores));
      }
    }
  }
  m_levelHwnd = m_hWnd;
  // Set before StartRecord, because OnRecordData reads it as soon as the first block of audio
  // arrives.
  s_levelTarget.store(m_hWnd);
  // Captures only the score services, by value, and not this; the level reaches the window through
  // the handle stored above.
  m_media.recorder.StartRecord(task->wavPath, [scores = m_services.scores](const char* data, int byteCount) {
    OnRecordData(data, byteCount, scores);
  });
  ::SetTimer(m_hWnd, itemtimer::kRecordBlink, 100, nullptr);
}

// Scales the loudest sample to a level from 0 to 500: a peak of 6554 gives 100 and one of 32768
// gives 500. Samples are widened before abs because -32768 has no positive partner in 16 bits. No
// samples give 0.
unsigned CListenItemFrameWnd::RecordLevel(const std::int16_t* samples, int count) {
  std::int32_t peak = 0;
  for (int i = 0; i < count; ++i) peak = std::max(peak, std::abs(static_cast<std::int32_t>(samples[i])));
  return static_cast<unsigned>(static_cast<std::int64_t>(peak) * 1000 / 65535);
}

void CListenItemFrameWnd::OnRecordData(const char* data, int byteCount, const JobServices::Scores& scores) {
  EngineUtil::AppendStreamAudio(data, byteCount, scores);  // nothing while the run scores through the engine host
  // The window that started the recording, not one found by its title.
  HWND window = s_levelTarget.load();
  if (window == nullptr || !::IsWindow(window)) return;
  // Two bytes make one sample, so a block of 5 bytes gives 2 samples and the odd byte is dropped.
  // The copy avoids reading 16-bit values from a pointer that may not be aligned for them.
  std::vector<std::int16_t> samples(byteCount > 0 ? static_cast<size_t>(byteCount) / 2 : 0);
  if (!samples.empty()) std::memcpy(samples.data(), data, samples.size() * 2);
  ::PostMessage(window, WM_MIC_LEVEL, RecordLevel(samples.data(), static_cast<int>(samples.size())), 0);
}

// ---- next, previous, pause, media end -------------------------------------------------------------

void CListenItemFrameWnd::NextStep() {
  ItemCursor* steps = Steps(m_sel.index);
  if (steps == nullptr || steps->IsEmpty() || m_sel.current == nullptr) return;
  const ItemCtrlInfo step = steps->GetCurrent();
  // The recorder is stopped before scoring, since scoring passes on the path of the WAV file it
  // was writing.
  if (step.PlayType == "action.record") {
    m_media.recorder.StopRecord();
    StopRecordAndScore("RidiruVI", step.ItemID);
  }
  if (!steps->IsLast()) {
    steps->MoveNext();
    PlayCurrentStep();
    return;
  }
  ShowStepControls(kScoreLoading);
  if (auto* banner = dynamic_cast<CContainerUI*>(m_controls.leftBanner)) banner->SetMouseChildEnabled(false);
  // Begun before the results are compared, as ShowResult and the waiting checks below belong to
  // this wait.
  BeginItemScoreWait();
  if (m_recordedInItem) {
    if (steps->Index() > 0 && StepIsSynchroVideo(steps->GetPrevious())) {
      StepShow(m_controls.cefContent, true);
      LoadPage(m_paths.loadingPage);
      ShowVideoSurface(false);
    }
    // Replies can arrive while the item is still playing, when OnCopyData is not yet waiting and
    // shows nothing. With two tasks and two results already counted, no further reply would come,
    // so the result is shown from here.
    if (static_cast<int>(m_sel.current->Tasks.size()) == m_resultCount) {
      ShowResult(1);
    } else {
      EndWaitOfUnjudged(*m_sel.current);
    }
  }
  // Still waiting means replies are missing, so the wait gets a limit: the configured session
  // time, or 120000 ms if that is not above 0.
  if (m_wait.Waiting()) {
    const int waitMs = m_services.scores.WaitTimes().session > 0 ? m_services.scores.WaitTimes().session : 120000;
    ::SetTimer(m_hWnd, itemtimer::kResultTimeout, static_cast<UINT>(waitMs), nullptr);
  }
}

// Goes back one step, and from a page further back to the page or synchronous video before it.
// With the steps page, audio, page, record and the cursor on record, it passes the second page and
// the audio and plays the first page. If none is found, the loop ends when MovePrev fails.
void CListenItemFrameWnd::PrevQuestion() {
  ItemCursor* steps = Steps(m_sel.index);
  if (steps == nullptr || steps->IsEmpty()) return;
  if (!steps->IsFirst()) {
    steps->MovePrev();
    const ItemCtrlInfo reached = steps->GetCurrent();
    if (reached.PlayType == "view.html") {
      while (steps->MovePrev()) {
        const ItemCtrlInfo s = steps->GetCurrent();
        if (s.PlayType == "view.html" || StepIsSynchroVideo(s)) break;
      }
    }
    // Tests the step first reached, not the one the loop stopped at. A synchronous video reached
    // directly is left for the step before it, with the page in front again.
    if (StepIsSynchroVideo(reached)) {
      StepShow(m_controls.cefContent, true);
      ShowVideoSurface(false);
      steps->MovePrev();
    }
  }
  PlayCurrentStep();
}

void CListenItemFrameWnd::PauseStep() {
  if (m_media.player && m_media.player->IsPlaying()) m_media.player->Pause();
  // Only the timer stops; the remaining seconds and the counting flag keep their values.
  if (m_countDown.counting) ::KillTimer(m_hWnd, kTimerCountDown);
  SetStatus("暂停中");
}

// Decides whose sound has ended. A word sound only restores its picture, a sound started with
// m_mediaFlagB restores the buttons of its mode, and only the step's own medium moves the item on.
void CListenItemFrameWnd::OnMediaEnded() {
  if (m_media.player) {
    m_media.player->Stop();
    m_media.player->Release();
  }
  if (m_media.wordAudioPlaying) {
    RunPageScript("changeImgsrc()");
    m_media.wordAudioPlaying = false;
  } else if (m_mediaFlagB) {
    m_mediaFlagB = false;
    if (m_mediaMode == 1) {
      StepShow(m_slots.listenBtn, true);
      StepShow(m_listenGif, false);
    } else if (m_mediaMode == 2) {
      StepShow(m_slots.replayBtn, true);
      StepShow(m_replayGif, false);
    } else if (m_mediaMode == 4) {
      SetMediaMode(0);
      ShowStepControls(kReplayMedia);
    }
  } else {
    // StopPlayback reads the current step, so it has to run before NextStep moves the cursor.
    StopPlayback();
    NextStep();
  }
}

// ---- timers ---------------------------------------------------------------------------------------

void CListenItemFrameWnd::OnCountDownTick() {
  m_countDown.remaining -= 1;
  SetStatus(StepScripts::CountDownStatus(CurrentStep().PlayHint, m_countDown.remaining));
  if (m_statusTxt != nullptr) m_statusTxt->SetFixedWidth(250);
  // The step ends below zero, not at zero: a PlayTime of 3 shows 2, 1, 0 and ends on the fourth
  // tick, about four seconds after the start.
  if (m_countDown.remaining >= 0) return;
  ::KillTimer(m_hWnd, kTimerCountDown);
  ::KillTimer(m_hWnd, itemtimer::kRecordBlink);
  StepShow(m_controls.recordStopGif, false);
  StepShow(m_controls.recordStopBtn, false);
  m_countDown.counting = false;
  NextStep();
}

// The first timeout on the engine host route is not final: stream scoring is switched on, the
// timer is set again and the last recording is sent once more. As the switch stays on, a second
// timeout takes the lower branch, warns the student and gives up.
void CListenItemFrameWnd::OnResultWaitTimeout() {
  ::KillTimer(m_hWnd, itemtimer::kResultTimeout);
  if (!m_services.scores.StreamScoreOn()) {
    const int waitMs = m_services.scores.WaitTimes().session > 0 ? m_services.scores.WaitTimes().session : 120000;
    ::SetTimer(m_hWnd, itemtimer::kResultTimeout, static_cast<UINT>(waitMs), nullptr);
    m_services.scores.SetStreamScoreOn(true);
    // The cursor stays on the last step when an item ends, so this is the item id of that step. If
    // it has no task, the call returns without sending, and the new timer ends the wait.
    StopRecordAndScore("RidiruVI", CurrentStep().ItemID);
    return;
  }
  m_openers.ShowWarning(m_hWnd, 0, "评分失败, 请检查评分服务及网络", 3000, 0, 100);
  AbandonResultWait();
}

void CListenItemFrameWnd::AbandonResultWait() {
  // End tells whether there was a wait to end, so a second call changes nothing.
  if (!m_wait.End()) return;
  m_run.redoRequested = false;
  RefreshSelectionStatus();
}

void CListenItemFrameWnd::OnNextItemTimer() {
  ::KillTimer(m_hWnd, kTimerNextItem);
  // The index counts from 1, so with five items the timer does nothing more at index 5.
  if (m_sel.index == m_sel.count) return;
  ++m_sel.index;
  RefreshSelectionStatus();
}

// The two timers handled here go to CCommonFrameWnd directly and skip the handling in
// CStepItemFrameWnd; all other timers pass through it.
LRESULT CListenItemFrameWnd::OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (wParam == kTimerNextItem) {
    CCommonFrameWnd::OnTimer(uMsg, wParam, lParam, bHandled);
    OnNextItemTimer();
    bHandled = TRUE;
    return 0;
  }
  if (wParam == kTimerStepButtons) {
    CCommonFrameWnd::OnTimer(uMsg, wParam, lParam, bHandled);
    ::KillTimer(m_hWnd, kTimerStepButtons);
    ItemCursor* steps = Steps(m_sel.index);
    // The question buttons come back only on a recording step and only while no scoring picture is
    // visible. On other steps they stay off, even though the timer has run.
    if (steps != nullptr && !steps->IsEmpty() && CurrentStep().PlayType == "action.record" &&
        (m_slots.scoreLoadingGif == nullptr || !m_slots.scoreLoadingGif->IsVisible())) {
      StepEnable(m_prevQuestionBtn, !steps->IsFirst());
      StepEnable(m_nextQuestionBtn, !steps->IsLast());
    }
    bHandled = TRUE;
    return 0;
  }
  return CStepItemFrameWnd::OnTimer(uMsg, wParam, lParam, bHandled);
}
