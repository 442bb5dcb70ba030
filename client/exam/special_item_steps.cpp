// The special-training window's step player: the steps of the current section, the status
// line's count-down, stepping back to the previous question, pause and resume, the end of a run
// and the recorder's level.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "client/core/common_util.h"
#include "client/core/frame_util.h"
#include "client/core/log.h"
#include "client/core/media_player.h"
#include "client/core/message_window.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/tbl_opr.h"
#include "client/exam/exam_send_step.h"
#include "client/exam/special_item_frame.h"
#include "client/exam/step_scripts.h"
#include "client/paper/paper_v2_reader.h"
#include "client/scoring/score_switches.h"
#include "client/scoring/task_resource.h"
#include "client/ui/cef_browser_ui.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {

void Enable(CControlUI* c, bool on) {
  if (c != nullptr) c->SetEnabled(on);
}

void Show(CControlUI* c, bool on) {
  if (c != nullptr) c->SetVisible(on);
}

bool IsSynchroVideo(const ItemCtrlInfo& step) { return step.PlayType == "file.video" && step.Synchro == "1"; }

}  // namespace

// ---- steps ----------------------------------------------------------------------------------------

void CSpecialItemFrameWnd::OperFlow() {
  ::KillTimer(m_hWnd, kTimerStepButtons);
  m_wordAudioPlaying = false;
  m_materialPlaying = false;
  m_askBeforeExit = true;
  ShowHistoryScoreButtons(false);
  ItemCursor* steps = Steps(m_index);
  if (steps == nullptr || steps->IsEmpty()) return;
  const ItemCtrlInfo step = steps->GetCurrent();
  Enable(m_prevQuestionBtn, !steps->IsFirst());
  Enable(m_nextQuestionBtn, !steps->IsLast());
  SetStatus(step.PlayHint);
  SetPlayControls(false, true, false, false, false, false);
  VEK_LOG(LOG_DEBUG, "OperFlow: iItemID=%d, pubid=%s, sFileName=%s, sType=%s, iPlayTime=%d ", step.ItemID,
          step.PublishID.GetString(), step.FileName.GetString(), step.PlayType.GetString(), step.PlayTime);
  const CString& type = step.PlayType;

  if (type == "view.html") {
    Show(m_cefContent, true);
    if (m_paperReader) {
      CString url, data, answers;
      m_paperReader->GetItemView(step.Serial, url, data, answers);
      LoadPage(url);
      RunPageScript(StepScripts::SetDataCall(data, answers, m_pubNo));
    } else {
      LoadPage(GetViewPath(step.PublishID, step.FileName));
    }
    Show(m_videoPlayer, false);
    if (step.PlayTime == 0) {
      Enable(m_prevQuestionBtn, false);
      Enable(m_nextQuestionBtn, false);
      ::SetTimer(m_hWnd, kTimerStepButtons, 1000, nullptr);
      NextOperFlow();
      return;
    }
  } else if (type == "file.video") {
    Show(m_cefContent, false);
    Show(m_videoPlayer, true);
    m_player->Stop();
    m_player->Release();
    PlayVideo(step, 1);
    return;
  } else if (type == "file.audio") {
    m_player->Release();
    if (m_player->Open(MediaPathOf(step)) != 0) m_player->Play(VoiceSpeed());
  } else if (type == "wait") {
    // Always the window's own count-down.
  } else if (type == "practise") {
    NextOperFlow();
    return;
  } else if (type == "script" || type == "changetext") {
    if (const std::optional<CString> call =
            StepScripts::ScriptStepCall(step.PlayType, step.FileName, step.FileParams, m_pageCheckChoose)) {
      RunPageScript(*call);
    }
    NextOperFlow();
    return;
  } else if (type == "action.record") {
    StartRecording(step);
  } else {
    NextOperFlow();
    return;
  }
  StartCountDown(step);
}

void CSpecialItemFrameWnd::PlayVideo(const ItemCtrlInfo& step, int attempt) {
  const CString path = MediaPathOf(step);
  if (m_player->Open(path) == 0) {
    VEK_LOG(LOG_INFO, "视频播放失败! %s [Retry=%d]", path.GetString(), attempt);
    if (attempt < 3) {
      std::weak_ptr<bool> alive = m_alive;
      CMessageWindow::PostDelayed(m_hWnd, 100, [this, alive, step, attempt] {
        if (!alive.expired() && *alive.lock()) PlayVideo(step, attempt + 1);
      });
      return;
    }
    FrameUtil::ShowWarning(m_hWnd, 0, "视频播放失败", 2000, 300, 102);
    RefreshSelectionStatus();
    return;
  }
  // A synchronised video plays muted while the student records over it.
  m_player->PlayMuted(step.Synchro == "1", VoiceSpeed());
  if (step.Synchro == "1") {
    Enable(m_prevQuestionBtn, false);
    Enable(m_nextQuestionBtn, false);
    ::SetTimer(m_hWnd, kTimerStepButtons, 1000, nullptr);
    NextOperFlow();
    return;
  }
  if (step.FileParams == "1") {
    Show(m_cefContent, true);
    Show(m_videoPlayer, false);
  }
  StartCountDown(step);
}

void CSpecialItemFrameWnd::StartRecording(const ItemCtrlInfo& step) {
  PracticeItemInfo* section = Section(m_index);
  if (section == nullptr) return;
  m_recorded = true;
  SendStepContext ctx;
  ctx.window = m_hWnd;
  ctx.senderTitle = WindowTitle();
  ctx.setId = m_pubNo;
  ctx.homeworkId = m_homeworkId;
  ctx.paperRoot = m_paperRoot;
  ctx.userDataDir = m_userDataDir;
  ctx.reader = m_paperReader.get();
  // The task id is made when the recording is sent; no stream scoring here.
  ctx.hostOnly = true;
  const std::shared_ptr<TaskResource> task = PrepareRecordTask(ctx, *section, m_index, step);
  if (task->category.IsEmpty()) task->category = section->Category;
  m_recorder.StartRecord(task->wavPath, &CSpecialItemFrameWnd::PostRecordLevel);
  SetPlayControls(false, false, false, true, false, false);
  ::SetTimer(m_hWnd, itemtimer::kRecordBlink, 100, nullptr);
}

void CSpecialItemFrameWnd::StartCountDown(const ItemCtrlInfo& step) {
  ItemCursor* steps = Steps(m_index);
  if (step.PlayTime != 0 && steps != nullptr) {
    const bool synchronised =
        steps->Index() > 0 && IsSynchroVideo(steps->GetPrevious()) && step.PlayType == "action.record";
    if (synchronised) {
      SetStatus("录音中");
    } else {
      m_remaining = step.PlayTime;
      SetStatus(StepScripts::CountDownStatus(step.PlayHint, m_remaining));
      ::SetTimer(m_hWnd, kTimerCountDown, 1000, nullptr);
      m_counting = true;
    }
  }
  Enable(m_prevQuestionBtn, false);
  Enable(m_nextQuestionBtn, false);
  ::SetTimer(m_hWnd, kTimerStepButtons, 1000, nullptr);
}

void CSpecialItemFrameWnd::NextOperFlow() {
  ItemCursor* steps = Steps(m_index);
  PracticeItemInfo* section = Section(m_index);
  if (steps == nullptr || section == nullptr || steps->IsEmpty()) return;
  const ItemCtrlInfo step = steps->GetCurrent();
  if (step.PlayType == "action.record") {
    m_recorder.StopRecord();
    SendScoreTask(IsDetailCategory(section->Category) ? "RidiruVI" : "EnginePEXA", step.ItemID);
  } else if (step.PlayType == "practise") {
    if (section->Category == "choose") RunPageScript("getChoice()");
    if (section->Category == "Fill_in_the_blanks") RunPageScript("getPcBlank()");
    if (!m_practiseReset) {
      m_practiseReset = true;
      CTblOpr::resetSectionChoices(section->SecID);
      CCommonUtil::resetChooseScoreBySecForBackend(section->SecID, m_homeworkId, m_followUpId);
    }
  }
  if (!steps->IsLast()) {
    steps->MoveNext();
    OperFlow();
    return;
  }
  // The end of the run: wait for the scores.
  SetPlayControls(false, false, false, false, true, false);
  if (auto* banner = dynamic_cast<CContainerUI*>(m_leftBanner)) banner->SetMouseChildEnabled(false);
  ShowHistoryScoreButtons(false);
  ShowReturnButtons(false);
  m_waitingResults = true;
  m_redoRequested = false;
  const int waitMs = ActiveScoreWaitTimes().session > 0 ? ActiveScoreWaitTimes().session : 120000;
  ::SetTimer(m_hWnd, itemtimer::kResultTimeout, static_cast<UINT>(waitMs), nullptr);
  if (m_recorded) {
    if (steps->Index() > 0 && IsSynchroVideo(steps->GetPrevious())) {
      Show(m_cefContent, true);
      LoadPage(m_loadingPage);
      Show(m_videoPlayer, false);
    }
    m_voiceDone = ScoredTasks(*section);
    if (m_voiceDone == static_cast<int>(section->Tasks.size())) ShowResult(1);
  }
}

void CSpecialItemFrameWnd::PrevOperFlow() {
  ItemCursor* steps = Steps(m_index);
  if (steps == nullptr || steps->IsEmpty()) return;
  if (!steps->IsFirst()) {
    steps->MovePrev();
    if (steps->GetCurrent().PlayType == "view.html") {
      // Back past this page to the previous page or unsynchronised video.
      while (steps->MovePrev()) {
        const ItemCtrlInfo row = steps->GetCurrent();
        if (row.PlayType == "view.html" || (row.PlayType == "file.video" && row.Synchro != "1")) break;
      }
    }
    if (IsSynchroVideo(steps->GetCurrent()) && !steps->IsFirst()) {
      Show(m_cefContent, true);
      Show(m_videoPlayer, false);
      steps->MovePrev();
    }
  }
  OperFlow();
}

void CSpecialItemFrameWnd::StopCurrentStep() {
  const ItemCtrlInfo step = CurrentStep();
  if (step.PlayType == "file.video" && step.Synchro != "1") {
    Show(m_cefContent, true);
    LoadPage("about:blank");
    Show(m_videoPlayer, false);
  }
  if (step.PlayType == "action.record") m_recorder.StopRecord();
  if ((step.PlayType == "file.video" || step.PlayType == "file.audio") && m_player &&
      (m_player->IsPlaying() || m_player->IsPaused())) {
    m_player->Stop();
    m_player->Release();
  }
  ::KillTimer(m_hWnd, kTimerCountDown);
  ::KillTimer(m_hWnd, itemtimer::kRecordBlink);
  m_counting = false;
}

// ---- pause and resume -----------------------------------------------------------------------------

void CSpecialItemFrameWnd::PausePlay() {
  if (m_player && m_player->IsPlaying()) m_player->Pause();
  if (m_counting) ::KillTimer(m_hWnd, kTimerCountDown);
  SetStatus("暂停中");
}

void CSpecialItemFrameWnd::ResumePlay() {
  if (m_player && m_player->IsPaused()) m_player->Resume(VoiceSpeed());
  if (m_counting) ::SetTimer(m_hWnd, kTimerCountDown, 1000, nullptr);
  SetStatus(CurrentStep().PlayHint);
}

// ---- timers ---------------------------------------------------------------------------------------

LRESULT CSpecialItemFrameWnd::OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  CCommonFrameWnd::OnTimer(uMsg, wParam, lParam, bHandled);
  switch (wParam) {
    case kTimerPageReady:
      if (IsPageReady()) {
        ::KillTimer(m_hWnd, kTimerPageReady);
        ShowSectionScore();
      }
      break;
    case kTimerCountDown:
      OnCountDownTick();
      break;
    case kTimerStepButtons:
      OnStepButtonsTimer();
      break;
    case itemtimer::kResultTimeout:
      OnResultWaitTimeout();
      break;
    default:
      return 0;
  }
  bHandled = TRUE;
  return 0;
}

void CSpecialItemFrameWnd::OnCountDownTick() {
  const ItemCtrlInfo step = CurrentStep();
  m_remaining -= 1;
  SetStatus(StepScripts::CountDownStatus(step.PlayHint, m_remaining));
  if (m_remaining < 0) {
    ::KillTimer(m_hWnd, kTimerCountDown);
    ::KillTimer(m_hWnd, itemtimer::kRecordBlink);
    Show(m_recordStopGif, false);
    Show(m_recordStopBtn, false);
    m_counting = false;
    NextOperFlow();
  }
}

void CSpecialItemFrameWnd::OnStepButtonsTimer() {
  ::KillTimer(m_hWnd, kTimerStepButtons);
  if (CTblOpr::getHomeworkExam(m_homeworkId)) return;
  ItemCursor* steps = Steps(m_index);
  if (steps == nullptr || steps->IsEmpty()) return;
  if (CurrentStep().PlayType == "action.record") return;
  if (m_scoreLoadingGif != nullptr && m_scoreLoadingGif->IsVisible()) return;
  Enable(m_prevQuestionBtn, !steps->IsFirst());
  Enable(m_nextQuestionBtn, !steps->IsLast());
}

void CSpecialItemFrameWnd::OnResultWaitTimeout() {
  ::KillTimer(m_hWnd, itemtimer::kResultTimeout);
  FrameUtil::ShowWarning(m_hWnd, 0, "评分失败, 请检查评分服务及网络", 3000, 300, 102);
  if (!m_waitingResults) return;
  m_waitingResults = false;
  m_redoRequested = false;
  // The end of the run locked the section list; an abandoned run gives it back, or no other
  // section could be chosen again.
  if (auto* banner = dynamic_cast<CContainerUI*>(m_leftBanner)) banner->SetMouseChildEnabled(true);
  RefreshSelectionStatus();
}

// ---- the recorder's level -------------------------------------------------------------------------

unsigned CSpecialItemFrameWnd::RecordLevel(const std::int16_t* samples, int count) {
  // In 32 bits: the magnitude of -32768 does not fit 16.
  std::int32_t peak = 0;
  for (int i = 0; i < count; ++i) peak = std::max(peak, std::abs(static_cast<std::int32_t>(samples[i])));
  return static_cast<unsigned>(static_cast<std::int64_t>(peak) * 1000 / 65535);
}

void CSpecialItemFrameWnd::PostRecordLevel(const char* bytes, int count) {
  HWND window = ::FindWindow(nullptr, WindowTitle().GetString());
  if (window == nullptr) return;
  std::vector<std::int16_t> samples(count > 0 ? static_cast<size_t>(count) / 2 : 0);
  if (!samples.empty()) std::memcpy(samples.data(), bytes, samples.size() * 2);
  ::PostMessage(window, WM_MIC_LEVEL, RecordLevel(samples.data(), static_cast<int>(samples.size())), 0);
}
