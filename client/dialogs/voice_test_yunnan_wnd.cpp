/*
 * Moves the voice test through its states by sets of buttons: a start set, a judging set, and a
 * greyed form of both while sound plays or is recorded. A click greys the buttons and starts the
 * player or recorder; OnPlayEnded or OnRecordingEnded then enables the next set. The tag given to
 * PlayTagged comes back in OnPlayEnded and tells which sound ended. No field holds the current
 * state: it is read back from the visibility of "VoiceIsGoodBtn".
 */
#include "client/dialogs/voice_test_yunnan_wnd.h"

#include <cstdio>

#include "client/core/data_folder.h"
#include "client/core/message_window.h"
#include "client/core/record_files.h"
#include "client/core/vek_global.h"
#include "client/scoring/wavein_recorder.h"
#include "client/ui/control_display.h"

using namespace DuiLib;

void CExamineVoiceTestYunnanWnd::InitWindow() {
  CVoiceTestWndBase::InitWindow();
  m_samplePath = LoadPath("demo.wav");
  m_introPath = LoadPath("yunnan_intro.wav");
  SetStart();
  ::SetTimer(m_hWnd, kTimerHideMain, 500, nullptr);
  // Just the value "0" turns full screen off; another value leaves it on.
  if (DataFolder::GetTestIniValue("UI", "exam_sim_full_screen") != "0") ControlDisplay::SetFullScreen(m_hWnd);
}

void CExamineVoiceTestYunnanWnd::SetButtonStates(int play, int record, int good, int bad, int listen) {
  const std::pair<const char*, int> buttons[] = {
      {"PlayBtn", play}, {"RecordBtn", record}, {"VoiceIsGoodBtn", good}, {"VoiceIsBadBtn", bad}, {"LisRecordBtn", listen}};
  for (const auto& [name, value] : buttons) {
    CControlUI* button = m_pm.FindControl(name);
    if (button == nullptr) continue;
    button->SetVisible(value != kHidden);
    // kHidden also disables, since kOn alone enables.
    button->SetEnabled(value == kOn);
  }
}

// True after SetJudge and SetBusyJudging, which both keep the button shown, so playing the sample
// again while judging does not lose the state.
bool CExamineVoiceTestYunnanWnd::Judging() const {
  CControlUI* good = m_pm.FindControl("VoiceIsGoodBtn");
  return good != nullptr && good->IsVisible();
}

void CExamineVoiceTestYunnanWnd::SetStatus(int status) {
  const char* text = status == 1 ? "听语音" : status == 2 ? "录音中" : "";
  SetControlText("LbStatus", text);
  if (CTabLayoutUI* tab = FindTabLayout("TabRecordOrWave")) tab->SelectItem(status == 1 ? 1 : status == 2 ? 0 : 2);
}

void CExamineVoiceTestYunnanWnd::OnWindowInit(TNotifyUI&) {
  SetBusyBeforeRecording();
  PlayTagged("3", m_introPath);
  SetStatus(1);
  StartPlayWave();
}

void CExamineVoiceTestYunnanWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "PlayBtn") {
    if (Judging()) {
      SetBusyJudging();
    } else {
      SetBusyBeforeRecording();
    }
    PlayTagged("1", m_samplePath);
    StartPlayWave();
    SetStatus(1);
  } else if (name == "RecordBtn") {
    SetBusyBeforeRecording();
    const ProgramConfig config = m_config.Get();
    StartRecording(config.ShowWaveForRecord || config.testVersion);
    SetStatus(2);
  } else if (name == "LisRecordBtn") {
    if (!RecordFiles::IsRecordExpired(m_openers, m_recordPath, m_hWnd)) return;
    SetBusyJudging();
    PlayTagged("2", m_recordPath);
    SetStatus(1);
  } else if (name == "BtnClose_test") {
    // The task captures a copy of the openers, not this, and is posted without m_hWnd, because
    // this window closes right after.
    CMessageWindow::Post(nullptr, [openers = m_openers] { ReopenVoiceTest(openers); });
    Close(1);
  } else if (name == "VoiceIsGoodBtn" || name == "CloseBtn") {
    AskAndContinue();
    // Stops the recorder whatever the tip box answered.
    m_recorder->Stop();
  } else if (name == "VoiceIsBadBtn") {
    SetStart();
  }
}

void CExamineVoiceTestYunnanWnd::ShowCountdown(int seconds) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", seconds);
  SetControlText("RecordCount", text);
}

void CExamineVoiceTestYunnanWnd::OnRecordingEnded() {
  SetStatus(0);
  SetJudge();
}

void CExamineVoiceTestYunnanWnd::OnPlayEnded(const CString& tag) {
  SetStatus(0);
  if (tag == "1") {
    // Tag "1" can start from either set; greying kept the good button's visibility, so this
    // returns to the set the click came from.
    if (Judging()) {
      SetJudge();
    } else {
      SetStart();
    }
  } else if (tag == "2") {
    SetJudge();
  } else if (tag == "3") {
    SetStart();
  }
}

void CExamineVoiceTestYunnanWnd::ReopenVoiceTest(const WindowOpeners& openers) {
  if (CWindowWnd* window = openers.OpenVoiceTest(CString(), CString(), CString(), CString())) {
    window->ShowWindow(true);
  }
}
