#pragma once
// The small media control window of the item windows ("Layout\CommonFrame\AudioControlWnd.xml":
// "BtnPlay", "BtnPause", "SirProgress"). It calls its owner back with (window, 0) on play,
// (window, 1) on pause and (window, 2, heap float ratio, freed by the owner) when the student
// moves the slider. Message 1291 (heap float ratio, lParam 25510) moves the slider and frees the
// float.
#include <functional>

#include "client/frame/frame_skeleton.h"

class CAudioControlWnd : public FrameSkeleton {
 public:
  static constexpr LPARAM kProgressMark = 25510;
  static constexpr DWORD kAutoHideMs = 3000;
  using Callback = std::function<void(CAudioControlWnd* window, int event, float* ratio)>;

  explicit CAudioControlWnd(Callback callback) : m_callback(std::move(callback)) {}

  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvVekAudioControlWnd"; }
  // Frees the object only when the owner gave it up (the item window keeps it otherwise).
  void OnFinalMessage(HWND hWnd) override;
  // Shows it with the play state reset (play shown, pause hidden), or hides it.
  void Show(bool show);
  // The owner's destructor gives up the object: it deletes itself with its window.
  void Release();
  // While the bar shows: hides it 3000 ms later unless the student clicks on it before then.
  void ScheduleAutoHide();
  bool IsVisible() const;
  int SliderValue() const;

 protected:
  const char* LayoutFile() const override { return "Layout\\CommonFrame\\AudioControlWnd.xml"; }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void Notify(DuiLib::TNotifyUI& msg) override;

 private:
  void SetPlaying(bool playing);
  Callback m_callback;
  bool m_released = false;
  bool m_autoHidePending = false;
};
