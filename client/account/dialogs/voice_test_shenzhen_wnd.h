#pragma once
// The exam voice test in the Shenzhen look: the sample plays when the window opens ("PlayBtn"
// plays it again), "RecordBtn" records ten seconds through CWaveInRecorder ("RecordCount" counts
// "剩余%d秒" down from 9), "LisRecordBtn" plays the recording and "ExitTestBtn" (or a control
// named "CloseBtn") asks the exam tip box and, confirmed, tells the main window to open the
// simulated test (1265). Listening and continuing are allowed only while the record file exists.
// 500 ms after it opens the window asks the main window to hide (1142). A system close ends the
// program (HandleTerminatingSysCommand, shared with other windows).
//
// The opener hands over four texts (OpenVoiceTest's order: the request's second text, the
// option text, the request's first text, the request's third text); 1265 hands them back in the
// fields they came from.
#include <memory>
#include <string>

#include "client/account/frame/frame_skeleton.h"
#include "platform/mfc/cstring.h"

class CMediaPlayer;
class CVolumeUtil;
class CWaveInRecorder;

class CExamineVoiceTestShenzhenWnd : public FrameSkeleton {
 public:
  static constexpr UINT kMsgPlayEnded = WM_USER + 101;   // 1125
  static constexpr UINT kMsgHideMain = WM_USER + 118;    // 1142, to the main window
  static constexpr UINT kMsgOpenExam = WM_USER + 241;    // 1265, to the main window
  static constexpr UINT_PTR kTimerRecord = 1005;
  static constexpr UINT_PTR kTimerHideMain = 1021;
  static constexpr UINT_PTR kTimerPlayWave = 1002;
  // Button values: enabled, disabled, or (listen and exit) enabled exactly when the record exists.
  enum Button { kOn = 0, kOff = 1, kIfRecorded = 2 };

  CExamineVoiceTestShenzhenWnd(const CString& text1, const CString& text2, const CString& text3,
                               const CString& text4);
  ~CExamineVoiceTestShenzhenWnd() override;

  DuiLib::LPCTSTR GetWindowClassName() const override { return "ExamineVoiceTestShenzhenWnd"; }
  void Notify(DuiLib::TNotifyUI& msg) override;
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

  // WM_SYSCOMMAND of the windows that end the program when closed: SC_CLOSE ends the process
  // (CCommonUtil::ForceCloseProgram); every other command to the default procedure.
  static LRESULT HandleTerminatingSysCommand(HWND window, WPARAM wParam, LPARAM lParam);
  // Player thread: posts 1125 to the window titled "<product>-语音测试", when there is one.
  static void OnPlayerEnded(CMediaPlayer* player);
  // The recorder's level samples (UI thread): every second one goes to "RecordWave".
  void OnWaveSample(short sample);
  // Posts 1265 to the main window with the texts as they came and mode 2.
  void PostContinue() const;

  const CString& RecordPath() const { return m_recordPath; }
  int WaveSamplesDrawn() const { return m_wavesDrawn; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Examine\\ExamineVoiceTest_shenzhen.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  void InitWindow() override;
  void OnWindowInit(DuiLib::TNotifyUI& msg) override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void OnSelectChanged(DuiLib::TNotifyUI&) override {}
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  void SetButtonStates(int play, int record, int listen, int exit);
  void SetIdle() { SetButtonStates(kOn, kOn, kIfRecorded, kIfRecorded); }
  void SetBusy() { SetButtonStates(kOff, kOff, kOff, kOff); }
  void SetPages(int page);
  void PlayTagged(const char* tag, const CString& path);
  void PlaySample();
  void OnPlayEnded();
  void AskAndContinue();

  CString m_texts[4];
  CString m_recordPath;
  CString m_samplePath;
  std::unique_ptr<CMediaPlayer> m_player;
  std::unique_ptr<CVolumeUtil> m_volume;
  std::shared_ptr<CWaveInRecorder> m_recorder;
  int m_countdown = 0;
  int m_waveCounter = 0;
  int m_wavesDrawn = 0;
};
