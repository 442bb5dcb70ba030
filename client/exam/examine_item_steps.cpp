// The step player of the exam item window: the steps of a section, the status line's
// count-down, stepping back and forth, pause and resume, ending a recording early, listening to
// the material, replaying the recording and the recordings the page asks to play.
#include <memory>
#include <vector>

#include "client/core/common_util.h"
#include "client/core/frame_util.h"
#include "client/core/log.h"
#include "client/core/media_player.h"
#include "client/core/message_window.h"
#include "client/core/script_literal.h"
#include "client/core/vek_global.h"
#include "client/db/parse_paper.h"
#include "client/db/tbl_opr.h"
#include "client/exam/audio_control_wnd.h"
#include "client/exam/exam_send_step.h"
#include "client/exam/examine_item_frame.h"
#include "client/exam/loading_thread.h"
#include "client/exam/step_scripts.h"
#include "client/exam/volume_ctrl_wnd.h"
#include "client/paper/paper_v2_reader.h"
#include "client/scoring/engine_util.h"
#include "client/scoring/score_switches.h"
#include "client/scoring/task_resource.h"
#include "client/server/net_check.h"
#include "client/server/srv_interface.h"
#include "client/ui/cef_browser_ui.h"
#include "platform/win/file.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {

bool IsBackStop(const ItemCtrlInfo& row) {
  return row.PlayType == "view.html" || (row.PlayType == "file.video" && row.Synchro != "1");
}

void Enable(CControlUI* c, bool on) {
  if (c != nullptr) c->SetEnabled(on);
}

}  // namespace

void CExamineItemFrameWnd::ShowCountDownDialog(int seconds) {
  FrameUtil::ShowCountDown(m_hWnd, CString(), CString(), true, seconds, 1, m_cefContent);
}

// ---- bottom panel ---------------------------------------------------------------------------------

void CExamineItemFrameWnd::SetBottomState(Bottom state) {
  const CControlUI* const order[] = {m_playBtn, m_stopBtn, m_completeLbl, m_recordStopBtn, m_scoreLoadingGif,
                                     m_recordStopGif};
  const int shown = static_cast<int>(state);
  for (int i = 0; i < 6; ++i) {
    if (order[i] != nullptr) const_cast<CControlUI*>(order[i])->SetVisible(i == shown);
  }
  ItemCursor* steps = Steps(m_index);
  if (m_askBeforeExit && steps != nullptr && !steps->IsEmpty() && !steps->IsLast()) {
    SetStatus(steps->GetCurrent().PlayHint);
    return;
  }
  switch (state) {
    case Bottom::Play:
      SetStatus("开始");
      break;
    case Bottom::Stop:
      SetStatus("暂停");
      break;
    case Bottom::Complete:
      SetStatus("练习结束");
      ShowNavButtons(true, false);
      Enable(m_volumeBtn, true);
      Enable(m_prevQuestionBtn, true);
      Enable(m_nextQuestionBtn, true);
      break;
    case Bottom::Scoring:
      SetStatus("正在评分中...");
      Enable(m_volumeBtn, false);
      Enable(m_prevQuestionBtn, false);
      Enable(m_nextQuestionBtn, false);
      break;
    default:
      break;
  }
}

void CExamineItemFrameWnd::ShowNavButtons(bool sections, bool steps) {
  if (m_nextBtn != nullptr) m_nextBtn->SetVisible(sections);
  if (m_prevBtn != nullptr) m_prevBtn->SetVisible(sections);
  if (m_nextQuestionBtn != nullptr) m_nextQuestionBtn->SetVisible(steps);
  if (m_prevQuestionBtn != nullptr) m_prevQuestionBtn->SetVisible(steps);
}

// ---- steps ----------------------------------------------------------------------------------------

void CExamineItemFrameWnd::OperFlow() {
  if (m_skipOnce) {
    m_skipOnce = false;
    return;
  }
  ::KillTimer(m_hWnd, kTimerStepButtons);
  m_wordAudioPlaying = false;
  m_materialPlaying = false;
  m_askBeforeExit = true;
  ItemCursor* steps = Steps(m_index);
  if (steps == nullptr || steps->IsEmpty()) return;
  const ItemCtrlInfo step = steps->GetCurrent();
  Enable(m_prevQuestionBtn, !steps->IsFirst());
  Enable(m_nextQuestionBtn, !steps->IsLast());
  SetStatus(step.PlayHint);
  if (m_statusTxt != nullptr) m_statusTxt->SetVisible(true);
  VEK_LOG(LOG_DEBUG, "OperFlow: iItemID=%d, pubid=%s, sFileName=%s, sType=%s, iPlayTime=%d ", step.ItemID,
          step.PublishID.GetString(), step.FileName.GetString(), step.PlayType.GetString(), step.PlayTime);
  SetBottomState(Bottom::Stop);
  const std::string type = step.PlayType.GetString();

  if (type == "view.html") {
    if (m_cefContent != nullptr) m_cefContent->SetVisible(true);
    if (m_paperReader) {
      CString url, data, answers;
      m_paperReader->GetItemView(step.Serial, url, data, answers);
      LoadPage(url);
      if (data.Find("content_fill_answer_enable") >= 0) CCommonUtil::ApplyFillAnswers(m_pubNo, m_homeworkId, data);
      RunPageScript(StepScripts::SetDataCall(data, answers, m_pubNo));
    } else {
      LoadPage(GetViewPath(step.PublishID, step.FileName));
    }
    if (m_videoPlayer != nullptr) m_videoPlayer->SetVisible(false);
    if (step.PlayTime == 0) {
      EndOfStep();
      NextOperFlow();
      return;
    }
  } else if (type == "file.video") {
    if (m_cefContent != nullptr) m_cefContent->SetVisible(false);
    if (m_videoPlayer != nullptr) m_videoPlayer->SetVisible(true);
    if (!m_player->HasPlayer()) {
      PlayVideo(step, 1);
      return;
    }
    if (step.Synchro == "1") {
      EndOfStep();
      NextOperFlow();
      return;
    }
  } else if (type == "file.audio") {
    if (!m_player->HasPlayer()) {
      if (m_player->Open(MediaPathOf(step)) != 0) m_player->Play(VoiceSpeed());
    }
  } else if (type == "wait") {
    if (step.ExtendedField2 == "1" && step.PlayTime > 0) {
      ShowCountDownDialog(step.PlayTime);
      EndOfStep();
      NextOperFlow();
      return;
    }
  } else if (type == "practise") {
    m_choiceTotal += 1;
    VEK_LOG(LOG_DEBUG, "task status chs: %d-%d, voice: %d-%d, loading=%d", m_choiceDone, m_choiceTotal, m_voiceDone,
            m_voiceTotal, m_waitingResults ? 1 : 0);
    EndOfStep();
    NextOperFlow();
    return;
  } else if (type == "script" || type == "changetext") {
    if (const std::optional<CString> call =
            StepScripts::ScriptStepCall(step.PlayType, step.FileName, step.FileParams, m_pageCheckChoose)) {
      RunPageScript(*call);
    }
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
  StartCountDown(step);
}

void CExamineItemFrameWnd::PlayVideo(const ItemCtrlInfo& step, int attempt) {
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
    m_index = 1;
    RefreshSelectionStatus();
    return;
  }
  m_player->Play(VoiceSpeed());
  if (step.Synchro == "1") {
    EndOfStep();
    NextOperFlow();
    return;
  }
  StartCountDown(step);
}

void CExamineItemFrameWnd::StartRecording(const ItemCtrlInfo& step) {
  PracticeItemInfo* section = Section(m_index);
  if (section == nullptr) return;
  m_voiceTotal += 1;
  VEK_LOG(LOG_DEBUG, "task status chs: %d-%d, voice: %d-%d, loading=%d", m_choiceDone, m_choiceTotal, m_voiceDone,
          m_voiceTotal, m_waitingResults ? 1 : 0);
  const std::shared_ptr<TaskResource> task = PrepareRecordTask(SendContext(), *section, m_index, step);
  m_recorder.StartRecord(task->wavPath, [](const char* bytes, int count) {
    if (StreamScoreOn.load()) EngineUtil::AppendStreamAudio(bytes, count);
  });
  SetBottomState(Bottom::RecordStop);
  ::SetTimer(m_hWnd, itemtimer::kRecordBlink, 100, nullptr);
}

void CExamineItemFrameWnd::StartCountDown(const ItemCtrlInfo& step) {
  ItemCursor* steps = Steps(m_index);
  if (step.PlayTime > 0 && steps != nullptr) {
    const ItemCtrlInfo previous = steps->GetPrevious();
    const bool synchronised = steps->Index() > 0 && previous.PlayType == "file.video" && previous.Synchro == "1" &&
                              step.PlayType == "action.record";
    if (synchronised) {
      SetStatus("录音中");
    } else {
      m_remaining = step.PlayTime;
      SetStatus(StepScripts::CountDownStatus(step.PlayHint, m_remaining));
      ::SetTimer(m_hWnd, kTimerCountDown, 1000, nullptr);
      m_countDown = true;
    }
  }
  EndOfStep();
}

void CExamineItemFrameWnd::EndOfStep() {
  if (m_fastAction) return;
  Enable(m_prevQuestionBtn, false);
  Enable(m_nextQuestionBtn, false);
  ::SetTimer(m_hWnd, kTimerStepButtons, 1000, nullptr);
}

void CExamineItemFrameWnd::OnCountDownTick() {
  const ItemCtrlInfo step = CurrentStep();
  m_remaining -= 1;
  SetStatus(StepScripts::CountDownStatus(step.PlayHint, m_remaining));
  if (m_remaining < 0) {
    ::KillTimer(m_hWnd, itemtimer::kRecordBlink);
    ::KillTimer(m_hWnd, kTimerCountDown);
    m_countDown = false;
    NextOperFlow();
  }
}

void CExamineItemFrameWnd::OnMediaEnd() {
  if (m_videoPlayer != nullptr && m_videoPlayer->IsVisible()) m_videoPlayer->SetVisible(false);
  m_player->Stop();
  m_player->Release();
  if (m_wordAudioPlaying) {
    RunPageScript(CString(("changeImgsrc(" + ScriptStringLiteral(m_player->GetMediaPath()) + ")").c_str()));
    m_wordAudioPlaying = false;
  } else if (m_materialPlaying) {
    m_materialPlaying = false;
    if (m_listenActive) {
      if (m_listenBtn != nullptr) m_listenBtn->SetVisible(true);
      if (m_listenGif != nullptr) m_listenGif->SetVisible(false);
    }
    if (m_replayActive) {
      if (m_replayBtn != nullptr) m_replayBtn->SetVisible(true);
      if (m_replayGif != nullptr) m_replayGif->SetVisible(false);
    }
  } else {
    StopCurrentStep();
    NextOperFlow();
  }
  if (m_materialCtrl != nullptr && m_materialCtrl->IsVisible()) {
    m_materialCtrl->ScheduleAutoHide();
  } else if (m_recordCtrl != nullptr && m_recordCtrl->IsVisible()) {
    m_recordCtrl->ScheduleAutoHide();
  }
}

void CExamineItemFrameWnd::NextOperFlow() {
  ItemCursor* steps = Steps(m_index);
  PracticeItemInfo* section = Section(m_index);
  if (steps == nullptr || section == nullptr || steps->IsEmpty()) return;
  const ItemCtrlInfo step = steps->GetCurrent();
  if (step.PlayType == "action.record") {
    m_recorder.StopRecord();
    FinishScoring("EnginePEXA", step.ItemID, nullptr);
  } else if (step.PlayType == "practise") {
    if (section->Category == "choose") RunPageScript("getChoice()");
    if (section->Category == "Fill_in_the_blanks") RunPageScript("getPcBlank()");
  }
  if (!steps->IsLast()) {
    steps->MoveNext();
    OperFlow();
  } else if (m_index < static_cast<int>(m_items.size()) && !m_redo) {
    m_index += 1;
    RefreshSelectionStatus();
    ShowNavButtons(false, true);
    OperFlow();
  } else {
    EndOfPaper();
  }
}

void CExamineItemFrameWnd::EndOfPaper() {
  if (m_redo && m_curItem != nullptr) {
    VEK_LOG(LOG_INFO, "reach end when redone section [%s] entityid:%d", m_curItem->ItemName.GetString(),
            m_curItem->ItemID);
  }
  SetBottomState(Bottom::Scoring);
  m_waitingResults = true;
  VEK_LOG(LOG_DEBUG, "NextOperFlow task status chs: %d-%d, voice: %d-%d, loading=%d", m_choiceDone, m_choiceTotal,
          m_voiceDone, m_voiceTotal, 1);
  const bool allDone = m_voiceDone == m_voiceTotal && m_choiceDone == m_choiceTotal;
  if (allDone) {
    VEK_LOG(LOG_INFO, "Paper [%s] Show result when reach end, total task : %d", m_pubNo.GetString(), m_voiceTotal);
  }
  VEK_LOG(LOG_INFO, "Start TIMER_SHOWRESULT timer");
  ::SetTimer(m_hWnd, itemtimer::kResultTimeout, static_cast<UINT>(ActiveScoreWaitTimes().exam), nullptr);
  m_askBeforeExit = false;
  FrameUtil::CreateLoadingScoreWnd(m_hWnd, m_pubNo, m_homeworkId, allDone);
  if (m_voiceDone + m_voiceFailed == m_voiceTotal && m_voiceFailed > 0 && m_choiceDone == m_choiceTotal) {
    VEK_LOG(LOG_INFO, "Paper [%s] task fail when reach end, total task: %d, comp task: %d, failed task: %d",
            m_pubNo.GetString(), m_voiceTotal, m_voiceDone, m_voiceFailed);
    m_waitingResults = false;
    CMessageWindow::PostDelayed(nullptr, 1000, [] { PostLoadingResult(-1); });
  }
}

void CExamineItemFrameWnd::StopCurrentStep() {
  const ItemCtrlInfo step = CurrentStep();
  if (step.PlayType == "file.video" && m_videoPlayer != nullptr) m_videoPlayer->SetVisible(false);
  if (step.PlayType == "action.record") m_recorder.StopRecord();
  if ((step.PlayType == "file.video" || step.PlayType == "file.audio") && m_player &&
      (m_player->IsPlaying() || m_player->IsEnded() || m_player->IsPaused())) {
    m_player->Stop();
    m_player->Release();
  }
  ::KillTimer(m_hWnd, kTimerCountDown);
  ::KillTimer(m_hWnd, itemtimer::kRecordBlink);
  m_countDown = false;
}

void CExamineItemFrameWnd::MoveToSection(int number) {
  m_index = number;
  RefreshSelectionStatus();
  ShowNavButtons(false, true);
}

void CExamineItemFrameWnd::PrevOperFlow(bool force) {
  ItemCursor* steps = Steps(m_index);
  if (steps == nullptr || steps->IsEmpty()) return;
  if (steps->IsFirst()) {
    if (m_index < 2) return;
    MoveToSection(m_index - 1);
    Steps(m_index)->SeekLast();
    PrevOperFlow(false);
    return;
  }
  int needed = (force || steps->GetCurrent().PlayType == "view.html") ? 1 : 2;
  while (steps->MovePrev()) {
    if (IsBackStop(steps->GetCurrent()) && --needed == 0) {
      OperFlow();
      return;
    }
  }
  if (m_index >= 2) {
    // The walk goes on in the previous section from its last row, which counts too.
    MoveToSection(m_index - 1);
    ItemCursor* previous = Steps(m_index);
    previous->SeekLast();
    if (IsBackStop(previous->GetCurrent())) {
      OperFlow();
    } else {
      PrevOperFlow(true);
    }
    return;
  }
  OperFlow();
}

// ---- pause and resume -----------------------------------------------------------------------------

void CExamineItemFrameWnd::PausePlay() {
  if (m_player && m_player->IsPlaying()) m_player->Pause();
  if (m_countDown) ::KillTimer(m_hWnd, kTimerCountDown);
  SetStatus("暂停中");
}

void CExamineItemFrameWnd::ResumePlay() {
  if (m_player && m_player->IsPaused()) m_player->Resume(VoiceSpeed());
  if (m_countDown) ::SetTimer(m_hWnd, kTimerCountDown, 1000, nullptr);
  SetStatus(CurrentStep().PlayHint);
}

// ---- timers ---------------------------------------------------------------------------------------

LRESULT CExamineItemFrameWnd::OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  CCommonFrameWnd::OnTimer(uMsg, wParam, lParam, bHandled);
  switch (wParam) {
    case kTimerCountDown:
      OnCountDownTick();
      break;
    case kTimerPageReady:
      OnPageReadyTimer();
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

void CExamineItemFrameWnd::OnPageReadyTimer() {
  if (!IsPageReady()) return;
  ::KillTimer(m_hWnd, kTimerPageReady);
  ShowSectionScore();
}

void CExamineItemFrameWnd::OnStepButtonsTimer() {
  ::KillTimer(m_hWnd, kTimerStepButtons);
  if (CTblOpr::getHomeworkExam(m_homeworkId)) return;
  ItemCursor* steps = Steps(m_index);
  if (steps == nullptr || steps->IsEmpty()) return;
  if (CurrentStep().PlayType == "action.record") return;
  if (m_scoreLoadingGif != nullptr && m_scoreLoadingGif->IsVisible()) return;
  Enable(m_prevQuestionBtn, !steps->IsFirst());
  Enable(m_nextQuestionBtn, !steps->IsLast());
}

void CExamineItemFrameWnd::OnResultWaitTimeout() {
  ::KillTimer(m_hWnd, itemtimer::kResultTimeout);
  if (!m_waitingResults) return;
  m_timedOut = true;
  m_waitingResults = false;
  VEK_LOG(LOG_INFO, "Paper [%s] Show result when timeout, total task : %d", m_pubNo.GetString(), m_voiceTotal);
  PostLoadingResult(-1);
}

// ---- listening and replaying ----------------------------------------------------------------------

void CExamineItemFrameWnd::ListenMaterial(bool on) {
  if (on) {
    if (m_player->IsPlaying()) {
      m_player->Stop();
      m_player->Release();
      RestoreWordAudioImage();
    }
    if (m_replayDescBtn != nullptr && m_replayDescBtn->IsVisible()) ReplayRecording(false);
    const CString material = m_curItem != nullptr ? SectionMaterial(*m_curItem) : CString();
    if (material.IsEmpty() || !::PathFileExists(material.GetString())) {
      FrameUtil::ShowWarning(m_hWnd, 0, "音频播放失败", 2000, 300, 102);
      return;
    }
    if (m_listenGif != nullptr) m_listenGif->SetVisible(true);
    if (m_listenBtn != nullptr) m_listenBtn->SetVisible(false);
    if (m_player->Open(material) != 0) m_player->Play(2);
    m_materialPlaying = true;
  } else if (m_listenDescBtn != nullptr && m_listenDescBtn->IsVisible()) {
    if (m_listenBtn != nullptr) m_listenBtn->SetVisible(true);
    if (m_listenGif != nullptr) m_listenGif->SetVisible(false);
    StopPlayer();
  }
  m_listenActive = on;
}

void CExamineItemFrameWnd::ReplayRecording(bool on) {
  if (on) {
    if (m_player->IsPlaying()) {
      m_player->Stop();
      m_player->Release();
      RestoreWordAudioImage();
    }
    if (m_listenDescBtn != nullptr && m_listenDescBtn->IsVisible()) ListenMaterial(false);
    if (m_curItem == nullptr) return;
    if (CSrvInterface::PostToServerFlag() == "1" && CNetCheck::IsNetworkAvailable()) {
      std::vector<CString> downloads;
      CTblOpr::getDownloadRecordFiles(m_curItem->SecID, downloads);
      if (!downloads.empty()) {
        (new CLoadingThread)->Post(downloads);
        FrameUtil::ShowLoading(m_hWnd, 0, 0);
      }
    }
    CString file;
    CTblOpr::getRecordFileBySec(m_curItem->SecID, file);
    if (!CParsePaper::IsPlainName(file)) return;
    const CString path = GetRecordPath(file);
    if (!CCommonUtil::IsRecordExpired(path, m_hWnd)) return;
    if (m_player->Open(path) != 0) m_player->Play(2);
    if (m_replayGif != nullptr) m_replayGif->SetVisible(true);
    if (m_replayBtn != nullptr) m_replayBtn->SetVisible(false);
    m_materialPlaying = true;
  } else if (m_replayDescBtn != nullptr && m_replayDescBtn->IsVisible()) {
    if (m_replayBtn != nullptr) m_replayBtn->SetVisible(true);
    if (m_replayGif != nullptr) m_replayGif->SetVisible(false);
    StopPlayer();
  }
  m_replayActive = on;
}

void CExamineItemFrameWnd::PlayMaterialAudio(int kind) {
  PlayerCommand(kind, m_listenBtn, m_listenGif, m_listenDescBtn, m_listenActive, &CExamineItemFrameWnd::ListenMaterial);
}

void CExamineItemFrameWnd::PlayRecording(int kind) {
  PlayerCommand(kind, m_replayBtn, m_replayGif, m_replayDescBtn, m_replayActive, &CExamineItemFrameWnd::ReplayRecording);
}

void CExamineItemFrameWnd::PlayerCommand(int kind, DuiLib::CControlUI* btn, DuiLib::CControlUI* gif,
                                         DuiLib::CControlUI* descBtn, bool& active,
                                         void (CExamineItemFrameWnd::*start)(bool)) {
  if (kind == 1) {
    m_player->Pause();
    if (btn != nullptr) btn->SetVisible(true);
    if (gif != nullptr) gif->SetVisible(false);
  } else if (kind == 2) {
    if (descBtn != nullptr && descBtn->IsVisible()) {
      if (btn != nullptr) btn->SetVisible(true);
      if (gif != nullptr) gif->SetVisible(false);
      StopPlayer();
    }
  } else if (kind == 0) {
    if (active && m_player->IsPaused()) {
      m_player->Resume(2);
      if (gif != nullptr) gif->SetVisible(true);
      if (btn != nullptr) btn->SetVisible(false);
    } else {
      (this->*start)(true);
    }
  }
  active = kind == 0 || kind == 1;
}

// ---- recordings the page asks to play (1137) ------------------------------------------------------

void CExamineItemFrameWnd::OnPlayRecordingRequest(WPARAM wParam, LPARAM lParam) {
  // The list of texts is the window's to free on every path.
  std::unique_ptr<std::vector<CString>> texts(reinterpret_cast<std::vector<CString>*>(wParam));
  if (lParam == 2 || lParam == 3) {
    StopPlayer();
    return;
  }
  if (lParam != 1 || !texts || texts->size() < 3) return;
  const CString pubId = (*texts)[1];
  const CString media = (*texts)[2];
  if (!StepScripts::IsPlayableRecordingName(pubId, media)) {
    VEK_LOG(LOG_WARNING, "play recording refused: publish id [%s], media [%s]", pubId.GetString(), media.GetString());
    return;
  }
  StopPlayer();
  ListenMaterial(false);
  ReplayRecording(false);
  if (m_materialCtrl != nullptr && m_materialCtrl->GetHWND() != nullptr) ::ShowWindow(m_materialCtrl->GetHWND(), SW_HIDE);
  if (m_recordCtrl != nullptr && m_recordCtrl->GetHWND() != nullptr) ::ShowWindow(m_recordCtrl->GetHWND(), SW_HIDE);
  int itemId = 0;
  CTblOpr::getItemIDByPubID(m_pubNo, pubId, itemId);
  std::vector<CString> downloads;
  CTblOpr::getDownloadRecordFile(itemId, downloads);
  if (!downloads.empty()) {
    (new CLoadingThread)->Post(downloads);
    FrameUtil::ShowLoading(m_hWnd, 0, 0);
  }
  CString recordFile, level;
  CString path;
  if (CTblOpr::getRecordFiles(m_pubNo, pubId, recordFile, level) > 0 && CParsePaper::IsPlainName(recordFile)) {
    path = GetRecordPath(recordFile);
    if (!CCommonUtil::IsRecordExpired(path, m_hWnd)) return;
  } else {
    CString name = pubId;
    name.Replace("-", ".");
    if (m_paperReader) {
      m_paperReader->GetMediaFile(name, path);
    } else {
      path = GetMaterialPath(name);
    }
  }
  m_player->SetMediaPath(media);
  m_wordAudioPlaying = true;
  if (m_player->Open(path) != 0) m_player->Play(2);
}
