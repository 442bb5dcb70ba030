#pragma once
// The sound test: listen to the demonstration, record ten seconds through the microphone while
// "ProVolumn" shows the input level, play the recording back, and set the speaker and
// microphone volumes with buttons or sliders. Four states, one state button visible in each:
// Ready ("RecordBtn"), Recording ("StopRecordBtn", timer 1001), Recorded ("PlayBtn") and
// Playing ("StopBtn", timer 1005). "OK" shows "语音测试成功!" and closes the dialog and the layer
// under it; a close control ("<prefix>_SoundTestCloseBtn[_n]") closes both at once.
//
// The recorder's capture thread and the player's event thread find the dialog by its title
// "SoundTestWnd" and post 1134 (the input level) and 1125 (the media ended); only one sound test
// exists at a time.
#include <memory>
#include <string>

#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"
#include "client/core/mic_recorder.h"
#include "platform/mfc/cstring.h"

class CMediaPlayer;
class CVolumeUtil;

class CSoundTestFrameWnd : public FrameSkeleton {
 public:
  static constexpr UINT_PTR kTimerRecord = 1001;
  static constexpr UINT_PTR kTimerPlay = 1005;
  static constexpr int kSeconds = 10;
  static constexpr int kMaxLevel = 148;
  enum class State { Ready, Recording, Recorded, Playing };
  enum class Adjust { Raise, Lower, Set };

  // The run's window openers (the test's success notice).
  explicit CSoundTestFrameWnd(const WindowOpeners& openers);
  ~CSoundTestFrameWnd() override;

  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvVekSoundTestWnd"; }
  void Notify(DuiLib::TNotifyUI& msg) override;
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

  // The input level of one captured block: the largest min(148, |s| * 5 / 65535 * 148) of its
  // 16-bit samples, 0 for an empty block.
  static int LevelOf(const char* data, int count);
  // Capture thread: posts 1134 with the block's level to the dialog, when there is one.
  static void OnRecordData(const char* data, int count);
  // Player thread: posts 1125 to the dialog, when there is one.
  static void OnPlayerEnded(CMediaPlayer* player);

  // Where the menu opens the dialog: centred on the main window's rectangle, inside the work area.
  static void PlaceOn(HWND dialog, const RECT& main);

  const CString& RecordPath() const { return m_recordPath; }
  const CString& DemoPath() const { return m_demoPath; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Assist\\Assist_SoundTest.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  void OnValueChanged(DuiLib::TNotifyUI& msg);
  void AdjustSpeakerVolume(Adjust mode, int value);
  void AdjustMicVolume(Adjust mode, int value);
  int AdjustSlider(DuiLib::CSliderUI* slider, Adjust mode, int value);
  void SetStateButtons(State state);
  void SetAllEnabled(bool enabled);
  void EnableOkCancel(bool enabled);
  void StopPlayer();
  void PlayFile(const CString& path);
  void OnPlayEnded();
  void OnLevel(int level);
  // Where the dialog stands once shown: a drag from there moves the overlay and the main window
  // by as much (moves before it shows, its placing, move nothing else).
  void OnShown();
  void OnMove();
  static bool IsCloseControl(const std::string& name);
  void CloseLayerAndDialog(const char* layerClass, const char* layerTitle);

  const WindowOpeners m_openers;
  CMicRecorder m_recorder;
  CString m_recordPath;
  CString m_demoPath;
  std::unique_ptr<CMediaPlayer> m_player;
  int m_countdown = kSeconds;
  bool m_anchored = false;
  POINT m_anchor{0, 0};
  std::unique_ptr<CVolumeUtil> m_volume;

  DuiLib::CControlUI* m_bigListen = nullptr;
  DuiLib::CControlUI* m_listenBtn = nullptr;
  DuiLib::CControlUI* m_listenTxt = nullptr;
  DuiLib::CControlUI* m_listenGif = nullptr;
  DuiLib::CControlUI* m_phoneRaise = nullptr;
  DuiLib::CControlUI* m_phoneReduce = nullptr;
  DuiLib::CControlUI* m_speakerRaise = nullptr;
  DuiLib::CControlUI* m_speakerReduce = nullptr;
  DuiLib::CSliderUI* m_micSlider = nullptr;
  DuiLib::CSliderUI* m_speakerSlider = nullptr;
  DuiLib::CControlUI* m_record = nullptr;
  DuiLib::CControlUI* m_stopRecord = nullptr;
  DuiLib::CControlUI* m_play = nullptr;
  DuiLib::CControlUI* m_stop = nullptr;
  DuiLib::CControlUI* m_status = nullptr;
  DuiLib::CControlUI* m_ok = nullptr;
  DuiLib::CControlUI* m_cancel = nullptr;
  DuiLib::CControlUI* m_volumeLabel = nullptr;
  DuiLib::CProgressUI* m_level = nullptr;
};
