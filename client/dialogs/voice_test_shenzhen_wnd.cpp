/*
 * Drives a voice test with four buttons on top of CVoiceTestWndBase, which does the playing,
 * recording and timing. A click disables the buttons through SetFourButtonsBusy and starts an
 * action; the base reports its end through OnPlayEnded or OnRecordingEnded, which make them idle
 * again. Tag "1" marks the sample and "2" the recording.
 */
#include "client/dialogs/voice_test_shenzhen_wnd.h"

#include <cstdio>

#include "client/core/data_folder.h"
#include "client/core/record_files.h"
#include "client/core/vek_global.h"
#include "client/scoring/wavein_recorder.h"
#include "client/ui/control_display.h"

using namespace DuiLib;

void CExamineVoiceTestShenzhenWnd::InitWindow() {
  // The base must run first: it creates the player and recorder and removes the old recording that
  // the idle button state depends on.
  CVoiceTestWndBase::InitWindow();
  m_samplePath = LoadPath("demo.wav");
  SetFourButtonsIdle();
  ::SetTimer(m_hWnd, kTimerHideMain, 500, nullptr);
  if (DataFolder::GetTestIniValue("UI", "exam_sim_full_screen") != "0") ControlDisplay::SetFullScreen(m_hWnd);
}

void CExamineVoiceTestShenzhenWnd::PlaySample() {
  SetFourButtonsBusy();
  PlayTagged("1", m_samplePath);
  StartPlayWave();
}

void CExamineVoiceTestShenzhenWnd::OnWindowInit(TNotifyUI&) { PlaySample(); }

void CExamineVoiceTestShenzhenWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "PlayBtn") {
    PlaySample();
  } else if (name == "RecordBtn") {
    SetFourButtonsBusy();
    // Restarting the count makes the first sample of each recording a drawn one.
    m_waveCounter = 0;
    StartRecording(m_config.Get().ShowWaveForRecord);
  } else if (name == "LisRecordBtn") {
    if (!RecordFiles::IsRecordExpired(m_openers, m_recordPath, m_hWnd)) return;
    SetFourButtonsBusy();
    PlayTagged("2", m_recordPath);
  } else if (name == "ExitTestBtn" || name == "CloseBtn") {
    SetFourButtonsBusy();
    AskAndContinue();
    SetFourButtonsIdle();
    m_recorder->Stop();
  }
}

void CExamineVoiceTestShenzhenWnd::ShowCountdown(int seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "剩余%d秒", seconds);
  SetControlText("RecordCount", text);
}

void CExamineVoiceTestShenzhenWnd::OnRecordingEnded() { SetFourButtonsIdle(); }

void CExamineVoiceTestShenzhenWnd::OnPlayEnded(const CString& tag) {
  if (tag == "1" || tag == "2") SetFourButtonsIdle();
}

void CExamineVoiceTestShenzhenWnd::OnWaveSample(short sample) {
  // The count is tested before it is raised, so samples 0, 2, 4 and so on are drawn.
  if (m_waveCounter++ % 2 == 0) DrawWaveSample(sample);
}
