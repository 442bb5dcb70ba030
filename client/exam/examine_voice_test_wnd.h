#pragma once
// The exam voice test of the simulated test's first look (exam simulation version "1"): the
// demonstration sound plays when the window opens ("PlayBtn" plays it again), "RecordBtn" records
// ten seconds through CWaveInRecorder while "RecordCount" counts "剩余%d秒" down from 9 and the
// live waveform "RecordWave" draws every level, "LisRecordBtn" plays the recording back with the
// waveform's cursor feeding the "PlayWave" bar, and "ExitTestBtn" (or a control named
// "CloseBtn") asks the exam tip box and, confirmed, tells the main window to continue to the
// exam (1265). Listening and leaving are allowed only while the test recording exists.
//
// The paths, the player and its end message (1125, found by the title "<product>-语音测试"),
// the volumes, the recorder, the tabs, the "PlayWave" animation and the request to hide the main
// window are those of every exam voice test (CVoiceTestWndBase). Unlike the other looks, a
// system close of this window ends only the message loop (the frame skeleton's SC_CLOSE).
#include "client/dialogs/voice_test_wnd_base.h"

class FrameMakers;
class CRecordWaveUI;

class CExamineVoiceTestWnd : public CVoiceTestWndBase {
 public:
  using CVoiceTestWndBase::CVoiceTestWndBase;

  DuiLib::LPCTSTR GetWindowClassName() const override { return "ExamineVoiceTestWnd"; }
  // The frame skeleton's: SC_CLOSE ends the message loop.
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // Each level goes to the live waveform.
  void OnWaveSample(short sample) override;

  // Registers the frame class "CExamineVoiceTestWnd" (arguments: the four texts of the opener);
  // its windows get the run's configuration, which outlives them.
  static void RegisterMaker(FrameMakers& makers, const ProgramConfigRecord& config, const WindowOpeners& openers);

  // The frame's four texts as the opener handed them over.
  const CString& Text(int index) const { return m_texts[index]; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Examine\\ExamineVoiceTest.xml"; }
  void InitWindow() override;
  void OnWindowInit(DuiLib::TNotifyUI& msg) override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void OnRecordingEnded() override;
  void OnPlayEnded(const CString& tag) override;
  void ShowCountdown(int seconds) override;

 private:
  void PlayDemonstration();
  void ListenToRecording();
  CRecordWaveUI* RecordWave();

  CString m_demoPath;
  bool m_waveRecording = false;
};
