/*
 * Drives the voice test by switching four buttons between busy and idle around playing and
 * recording. Playback is started with a tag, "1" for the demonstration and "2" for the user's
 * recording, and the end handler uses that tag to free the buttons again. The waveform control is
 * looked up anew for each use and may be missing from the layout, in which case sound and buttons
 * work without it. Recording samples arrive through OnWaveSample and are passed to the waveform
 * only while it records.
 */
#include "client/core/record_files.h"
#include "client/exam/examine_voice_test_wnd.h"

#include <cstdio>
#include <cstdlib>

#include "client/core/vek_global.h"
#include "client/scoring/wavein_recorder.h"
#include "client/ui/frame_makers.h"
#include "client/ui/record_wave_ui.h"

using namespace DuiLib;

void CExamineVoiceTestWnd::RegisterMaker(FrameMakers& makers, const ProgramConfigRecord& config,
                                         const WindowOpeners& openers) {
  // Both references are captured, not copied, so the configuration and the openers must live as
  // long as the registered maker can be called.
  makers.Register("CExamineVoiceTestWnd", [&config, &openers](const FrameArgs& args) {
    auto* wnd = new CExamineVoiceTestWnd(args.Get<CString>(0), args.Get<CString>(1), args.Get<CString>(2),
                                         args.Get<CString>(3), config, openers);
    return MadeFrame{wnd, &wnd->PaintManager()};
  });
}

void CExamineVoiceTestWnd::InitWindow() {
  CVoiceTestWndBase::InitWindow();  // player, recorder, volumes and sliders, the old recording deleted
  // Set before the window's init event, because OnWindowInit plays this file straight away.
  m_demoPath = LoadPath("demo.wav");
  SetFourButtonsIdle();
  ::SetTimer(m_hWnd, kTimerHideMain, 500, nullptr);
}

LRESULT CExamineVoiceTestWnd::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  return FrameSkeleton::OnSysCommand(uMsg, wParam, lParam, bHandled);
}

CRecordWaveUI* CExamineVoiceTestWnd::RecordWave() {
  CControlUI* control = m_pm.FindControl("RecordWave");
  return control != nullptr ? static_cast<CRecordWaveUI*>(control->GetInterface("RecordWave")) : nullptr;
}

void CExamineVoiceTestWnd::PlayDemonstration() {
  SetFourButtonsBusy();
  PlayTagged("1", m_demoPath);
  StartPlayWave();
}

void CExamineVoiceTestWnd::ListenToRecording() {
  if (!RecordFiles::IsRecordExpired(m_openers, m_recordPath, m_hWnd)) return;  // warned "录音已经过期"
  SetFourButtonsBusy();
  PlayTagged("2", m_recordPath);
  if (CRecordWaveUI* wave = RecordWave()) {
    // The cursor's thread reports each position's level; the bar is set on the UI thread.
    CControlUI* bar = m_pm.FindControl("PlayWave");
    // The callback keeps a plain pointer to the bar, so the bar must stay alive until
    // StopPlayback.
    wave->StartPlayback([bar](int level) {
      auto* progress = bar != nullptr ? static_cast<CProgressUI*>(bar->GetInterface("Progress")) : nullptr;
      // Levels swing to both sides of zero; the bar shows only the size, so -40 and 40 look the
      // same.
      if (progress != nullptr) progress->SetValue(std::abs(level));
    });
  }
}

void CExamineVoiceTestWnd::OnWindowInit(TNotifyUI&) { PlayDemonstration(); }

void CExamineVoiceTestWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "PlayBtn") {
    PlayDemonstration();
  } else if (name == "RecordBtn") {
    SetFourButtonsBusy();
    // The setting is kept for this recording, so OnRecordingEnded stops the waveform by what was
    // chosen at the start, even if the configuration changes meanwhile.
    m_waveRecording = m_config.Get().ShowWaveForRecord;
    CRecordWaveUI* wave = m_waveRecording ? RecordWave() : nullptr;
    StartRecording(m_waveRecording);
    if (wave != nullptr) wave->StartRecord();
  } else if (name == "LisRecordBtn") {
    ListenToRecording();
  } else if (name == "ExitTestBtn" || name == "CloseBtn") {
    // The buttons are locked while the question is open, so no playback or recording can be
    // started from them behind it.
    SetFourButtonsBusy();
    AskAndContinue();  // 1265 to the main window when confirmed
    SetFourButtonsIdle();
    m_recorder->Stop();
  }
}

void CExamineVoiceTestWnd::ShowCountdown(int seconds) {
  char text[32];
  // The text fits: in UTF-8 its three characters take 9 bytes, a 32-bit number at most 11 and the
  // terminator 1, together 21 of 32.
  std::snprintf(text, sizeof text, "剩余%d秒", seconds);
  SetControlText("RecordCount", text);
}

void CExamineVoiceTestWnd::OnRecordingEnded() {
  SetFourButtonsIdle();
  if (m_waveRecording) {
    if (CRecordWaveUI* wave = RecordWave()) wave->StopRecord();
    m_waveRecording = false;
  }
}

void CExamineVoiceTestWnd::OnPlayEnded(const CString& tag) {
  if (CRecordWaveUI* wave = RecordWave()) wave->StopPlayback();
  // Only the two tags started here free the buttons; the waveform's cursor stops for any tag.
  if (tag == "1" || tag == "2") SetFourButtonsIdle();
}

void CExamineVoiceTestWnd::OnWaveSample(short sample) {
  DrawWaveSample(sample);
  if (CRecordWaveUI* wave = RecordWave()) {
    if (wave->IsRecording()) wave->AppendLevel(sample);
  }
}
