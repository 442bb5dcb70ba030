#pragma once
// The exam voice test in the Shenzhen look: the sample plays when the window opens ("PlayBtn"
// plays it again), "RecordBtn" records ten seconds through CWaveInRecorder ("RecordCount" counts
// "剩余%d秒" down from 9), "LisRecordBtn" plays the recording and "ExitTestBtn" (or a control
// named "CloseBtn") asks the exam tip box and, confirmed, tells the main window to open the
// simulated test (1265). Listening and continuing are allowed only while the record file exists.
// The rest is shared with the Yunnan look (CVoiceTestWndBase).
#include "client/dialogs/voice_test_wnd_base.h"

class CExamineVoiceTestShenzhenWnd : public CVoiceTestWndBase {
 public:
  using CVoiceTestWndBase::CVoiceTestWndBase;

  DuiLib::LPCTSTR GetWindowClassName() const override { return "ExamineVoiceTestShenzhenWnd"; }
  // Every second sample is drawn.
  void OnWaveSample(short sample) override;

 protected:
  const char* LayoutFile() const override { return "Layout\\Examine\\ExamineVoiceTest_shenzhen.xml"; }
  void InitWindow() override;
  void OnWindowInit(DuiLib::TNotifyUI& msg) override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void OnRecordingEnded() override;
  void OnPlayEnded(const CString& tag) override;
  void ShowCountdown(int seconds) override;

 private:
  void PlaySample();

  CString m_samplePath;
  int m_waveCounter = 0;
};
