#pragma once
// ControlWindows: an item window's part that holds its pop-up windows: the two media control
// windows (the material's and the recording's, CAudioControlWnd), whose objects come with the
// part and whose windows are made 200 ms after the start-up, and the volume window
// (CVolumeCtrlWnd), made at the start-up or on its button. It places them (the volume window by
// the frame's bottom-right corner, a control window over its anchor) and posts the playing
// position to the control window that shows. The window owns one; the pop-ups' windows are
// destroyed with the window's, and the control windows' events go to the callback the part was
// made with.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/win/types.h"

namespace DuiLib {
class CControlUI;
}
class CAudioControlWnd;
class CVolumeCtrlWnd;

class ControlWindows {
 public:
  // A control window's event: 0 play, 1 pause, 2 seek to the heap float ratio (the callee frees it).
  using Event = std::function<void(CAudioControlWnd* window, int event, float* ratio)>;

  // The volume window's place relative to the frame's bottom-right corner.
  static constexpr int kVolumeRightOffset = 208;
  static constexpr int kVolumeBottomOffset = 280;

  explicit ControlWindows(Event onEvent);
  // The control windows' objects go with their windows, or now when they never had one.
  ~ControlWindows();
  ControlWindows(const ControlWindows&) = delete;
  ControlWindows& operator=(const ControlWindows&) = delete;

  CVolumeCtrlWnd* Volume() const { return volume_; }
  CAudioControlWnd* Material() const { return material_; }
  CAudioControlWnd* Recording() const { return recording_; }

  // The two control windows' windows, 200 ms later while the part and the owner live.
  void CreateControlsLater(HWND owner);
  // The volume window at its place by the owner's corner, shown; null when it cannot be made.
  void CreateVolume(HWND owner);
  // The volume window moved to its place by the owner's corner; with visibleOnly, only when it shows.
  void PlaceVolume(HWND owner, bool visibleOnly = false);
  // The volume button: the volume window hidden when it shows, else placed and shown (made first
  // when there is none).
  void ToggleVolume(HWND owner);
  // The volume window hidden, when there is one.
  void HideVolume();
  // A control window moved over its anchor (20 px to the left of it); nothing when either is null
  // or the window has none yet.
  static void PlaceControl(HWND owner, CAudioControlWnd* window, DuiLib::CControlUI* anchor);
  // The control window that shows (the recording's first) over its anchor.
  void PlaceVisibleControl(HWND owner, DuiLib::CControlUI* materialAnchor, DuiLib::CControlUI* recordAnchor);
  // The control windows' windows shown or hidden (those made already).
  void ShowControls(bool material, bool recording);
  // Posts the playing position to the visible control window (the material's first); 0 when
  // none is visible or its window is gone.
  int PostProgress(std::int64_t position, std::int64_t length);

 private:
  CVolumeCtrlWnd* volume_ = nullptr;
  CAudioControlWnd* material_ = nullptr;
  CAudioControlWnd* recording_ = nullptr;
  // Tells the delayed creation that the part is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
