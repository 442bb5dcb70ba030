#pragma once
// The exam voice tests in the HYT and UT looks, one implementation: the recorder is MicTap
// (CMicRecorder), the input level shows live ("SoundWave2"; HYT also the bar "CtrlWave"), the
// recording plays back by itself when it ends (HYT after 5 s, UT after 15 s), and the student
// continues at once with "BtnClear" or "BtnClose" (1265). UT plays its introduction first and
// pages "TabCtrlLayout" (0 start, 1 recording, 2 judge; "BtnUnClear" back to 0). Every playback
// disables the buttons and its end enables again every control disabled so far. 500 ms after it
// opens the window asks the main window to hide (1142). These windows close like any window.
//
// The capture thread's levels (1134) and the player's end (1125) reach the window through the
// handle it remembers (one HYT and one UT window at a time).
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"
#include "client/core/mic_recorder.h"
#include "platform/mfc/cstring.h"

class CMediaPlayer;
class CSoundWaveLabel2;
class CVolumeUtil;

class CWndExamineVoiceTestMic : public FrameSkeleton {
 public:
  enum class Style { HYT = 0, UT = 1 };
  static constexpr UINT_PTR kTimerRecordEnd = 1005;
  static constexpr UINT_PTR kTimerHideMain = 1021;
  static constexpr int kMaxLevel = 50;
  static constexpr int kMaxBarWidth = 290;

  // The openers carry the run's main window, which the window asks to hide and continues in.
  CWndExamineVoiceTestMic(Style style, const CString& text1, const CString& text2, const CString& text3,
                          const CString& text4, const WindowOpeners& openers = WindowOpeners());
  ~CWndExamineVoiceTestMic() override;

  void Notify(DuiLib::TNotifyUI& msg) override;
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

  // The level of one captured block: the largest min(50, |s| * 1.4 / 32767 * 50) of its 16-bit
  // samples, 0 for an empty block.
  static int LevelOf(const char* data, int count);
  // The HYT bar width of a level: level * (level / 2), within 1..290.
  static int BarWidthOf(int level);
  // The window a style's callbacks post to (null when none).
  static HWND RememberedWindow(Style style) { return s_windows[static_cast<int>(style)].load(); }
  // The level trace "SoundWave2" (null when the skin has none).
  CSoundWaveLabel2* Trace();

 protected:
  unsigned Routes() const override {
    return kRouteCreate | kRouteSize | kRouteNcHitTest | kRouteNcActivate | kRouteTimer;
  }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void OnSelectChanged(DuiLib::TNotifyUI&) override {}
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  bool IsUt() const { return m_style == Style::UT; }
  void SetButtonsEnabled(bool enabled, std::initializer_list<const char*> names = {});
  void PlayAudio(const CString& path, const char* tag);
  void StopAudio();
  void SelectTab(int page);
  // The trace starts afresh with the next level (a new recording).
  void ResetTrace();
  void OnLevel(int level);
  void PostContinue() const;
  static void OnRecordData(Style style, const char* data, int count);
  static void OnPlayerEnded(Style style, CMediaPlayer* player);

  static std::atomic<HWND> s_windows[2];

  Style m_style;
  const WindowOpeners m_openers;
  CString m_texts[4];
  CString m_recordPath;
  CString m_samplePath;
  std::unique_ptr<CMediaPlayer> m_player;
  std::unique_ptr<CVolumeUtil> m_volume;
  CMicRecorder m_recorder;
  std::vector<DuiLib::CControlUI*> m_disabled;
  HWND m_remembered = nullptr;
};

class CWndExamineVoiceTestHYT : public CWndExamineVoiceTestMic {
 public:
  CWndExamineVoiceTestHYT(const CString& t1, const CString& t2, const CString& t3, const CString& t4,
                          const WindowOpeners& openers = WindowOpeners())
      : CWndExamineVoiceTestMic(Style::HYT, t1, t2, t3, t4, openers) {}
  DuiLib::LPCTSTR GetWindowClassName() const override { return "CWndExamineVoiceTestHYT"; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Examine\\ExamineVoiceTest_HYT.xml"; }
};

class CWndExamineVoiceTestUT : public CWndExamineVoiceTestMic {
 public:
  CWndExamineVoiceTestUT(const CString& t1, const CString& t2, const CString& t3, const CString& t4,
                         const WindowOpeners& openers = WindowOpeners())
      : CWndExamineVoiceTestMic(Style::UT, t1, t2, t3, t4, openers) {}
  DuiLib::LPCTSTR GetWindowClassName() const override { return "CWndExamineVoiceTestUT"; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Examine\\ExamineVoiceTest_UT.xml"; }
};
