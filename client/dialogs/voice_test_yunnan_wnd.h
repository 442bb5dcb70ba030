#pragma once
// The exam voice test in the Yunnan look: the introduction plays when the window opens; the
// student plays the sample ("PlayBtn"), records ten seconds ("RecordBtn", "RecordCount" counting
// from 9), and then judges the recording: "VoiceIsGoodBtn" (or a control named "CloseBtn") asks
// the exam tip box and, confirmed, continues (1265); "VoiceIsBadBtn" goes back to record again;
// "LisRecordBtn" plays the recording. "LbStatus" and "TabRecordOrWave" tell what happens. A
// control named "BtnClose_test" opens a fresh voice test and closes this one. The rest is shared
// with the Shenzhen look (CVoiceTestWndBase).
#include "client/dialogs/voice_test_wnd_base.h"

class CExamineVoiceTestYunnanWnd : public CVoiceTestWndBase {
 public:
  // Button values: shown and enabled, shown disabled, hidden.
  enum Button { kOn = 0, kOff = 1, kHidden = 2 };

  using CVoiceTestWndBase::CVoiceTestWndBase;

  DuiLib::LPCTSTR GetWindowClassName() const override { return "CExamineVoiceTestYunnanWnd"; }
  // Every sample is drawn.
  void OnWaveSample(short sample) override { DrawWaveSample(sample); }
  // A new voice-test window of the configured style with four empty texts, shown, through the
  // openers.
  static void ReopenVoiceTest(const WindowOpeners& openers);

 protected:
  const char* LayoutFile() const override { return "Layout\\Examine\\ExamineVoiceTest_yunnan.xml"; }
  void InitWindow() override;
  void OnWindowInit(DuiLib::TNotifyUI& msg) override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void OnRecordingEnded() override;
  void OnPlayEnded(const CString& tag) override;
  void ShowCountdown(int seconds) override;

 private:
  void SetButtonStates(int play, int record, int good, int bad, int listen);
  void SetStart() { SetButtonStates(kOn, kOn, kHidden, kHidden, kHidden); }
  void SetBusyBeforeRecording() { SetButtonStates(kOff, kOff, kHidden, kHidden, kHidden); }
  void SetJudge() { SetButtonStates(kOn, kHidden, kOn, kOn, kOn); }
  void SetBusyJudging() { SetButtonStates(kOff, kHidden, kOff, kOff, kOff); }
  // 1 listening, 2 recording, 0 neither.
  void SetStatus(int status);
  bool Judging() const;

  CString m_samplePath;
  CString m_introPath;
};
