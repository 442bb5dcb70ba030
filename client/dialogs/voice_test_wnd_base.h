#pragma once
// What the exam voice tests of the Shenzhen, Yunnan and first looks (the last is
// CExamineVoiceTestWnd, client/exam) share: the four texts the opener hands over
// (OpenVoiceTest's order: the request's second text, the option text, the request's first
// text, the request's third text) and their return in 1265; the record path
// "<program>\userdata\record\Test.wav" and the files of "<program>\load"; the player whose end
// (1125) is found by the window's title "<product>-语音测试"; the volumes; the voice-test
// recorder; "IconTab" and "TextTab"; the "PlayWave" animation (timer 1002); the request to hide
// the main window 500 ms after opening (timer 1021, 1142); the exam tip box; and the system
// close that ends the program.
#include <memory>
#include <string>

#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"
#include "client/core/forced_end.h"
#include "client/core/program_config.h"
#include "platform/mfc/cstring.h"

class CMediaPlayer;
class CVolumeUtil;
class CWaveInRecorder;

// Posts 1265 to the main window: the four texts of a voice test, in OpenVoiceTest's order
// (second, option, first, third), back in the fields they came from, and mode 2.
void PostVoiceTestContinue(HWND main, const CString (&texts)[4]);

class CVoiceTestWndBase : public FrameSkeleton {
 public:
  static constexpr UINT_PTR kTimerRecord = 1005;
  static constexpr UINT_PTR kTimerHideMain = 1021;
  static constexpr UINT_PTR kTimerPlayWave = 1002;

  // The four texts and the run's configuration (it outlives the window; the level's switch and
  // its tip box read it).
  CVoiceTestWndBase(const CString& text1, const CString& text2, const CString& text3, const CString& text4,
                    const ProgramConfigRecord& config, const WindowOpeners& openers);
  ~CVoiceTestWndBase() override;

  void Notify(DuiLib::TNotifyUI& msg) override;
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

  // WM_SYSCOMMAND of the windows that end the program when closed: SC_CLOSE ends the process
  // (ForcedEnd::ForceCloseProgram); every other command to the default procedure.
  static LRESULT HandleTerminatingSysCommand(HWND window, WPARAM wParam, LPARAM lParam);
  // Player thread: posts 1125 to the window titled "<product>-语音测试", when there is one.
  static void OnPlayerEnded(CMediaPlayer* player);
  // The recorder's level samples (UI thread, twelve per 100 ms block).
  virtual void OnWaveSample(short sample) = 0;
  // Posts 1265 to the main window with the texts as they came and mode 2.
  void PostContinue() const;

  const CString& RecordPath() const { return m_recordPath; }
  int WaveSamplesDrawn() const { return m_wavesDrawn; }

 protected:
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  void InitWindow() override;
  void OnSelectChanged(DuiLib::TNotifyUI&) override {}
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

  // The style's own steps.
  virtual void OnRecordingEnded() = 0;
  virtual void OnPlayEnded(const CString& tag) = 0;
  virtual void ShowCountdown(int seconds) = 0;

  // "<program>\load\<name>"
  static CString LoadPath(const char* name);
  void SetPages(int page);
  // Tags the player, opens the file and plays it at normal speed; the pages show playing.
  void PlayTagged(const char* tag, const CString& path);
  // Starts the recorder (with the level samples when wanted), the recording pages and the
  // ten-second countdown.
  void StartRecording(bool withWave);
  // The tip box owned by this window; true when confirmed (1265 then posted).
  bool AskAndContinue();
  void StartPlayWave();
  // A drawn level sample (the live waveform control draws it when the skin has one).
  void DrawWaveSample(short sample);
  bool RecordExists() const;
  // The play, record, listen and exit buttons of the looks that have those four (the Shenzhen look
  // and the first look, CExamineVoiceTestWnd): each enabled, disabled or (listen and exit; play
  // and record keep theirs then) enabled exactly when the test recording exists.
  enum FourButtons { kButtonOn = 0, kButtonOff = 1, kButtonIfRecorded = 2 };
  void SetFourButtons(int play, int record, int listen, int exit);
  // Idle: play and record on, listen and exit while the recording exists. Busy: all four off.
  void SetFourButtonsIdle() { SetFourButtons(kButtonOn, kButtonOn, kButtonIfRecorded, kButtonIfRecorded); }
  void SetFourButtonsBusy() { SetFourButtons(kButtonOff, kButtonOff, kButtonOff, kButtonOff); }

  CString m_texts[4];
  const ProgramConfigRecord& m_config;
  // The run's window openers, handed at construction.
  const WindowOpeners m_openers;
  CString m_recordPath;
  std::unique_ptr<CMediaPlayer> m_player;
  std::unique_ptr<CVolumeUtil> m_volume;
  std::shared_ptr<CWaveInRecorder> m_recorder;
  int m_countdown = 0;
  int m_wavesDrawn = 0;
};
