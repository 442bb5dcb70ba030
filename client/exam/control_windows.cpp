/*
 * Keeps an item window's three pop-ups in step with the window that owns them. The two control
 * objects exist from construction, but their windows come only after the delay in
 * CreateControlsLater, so code that moves or shows them tests the handle as well as the pointer.
 * The volume pointer stays null until CreateVolume succeeds. Places are worked out in screen
 * coordinates from the owner's rectangle at the moment of the call, so they have to be set again
 * after the owner moves.
 */
#include "client/exam/control_windows.h"

#include "client/core/message_payload.h"
#include "client/core/message_window.h"
#include "client/core/window_messages.h"
#include "client/exam/audio_control_wnd.h"
#include "client/exam/volume_ctrl_wnd.h"
#include "platform/dui/control.h"
#include "platform/win/window.h"

ControlWindows::ControlWindows(Event onEvent) {
  material_ = new CAudioControlWnd(onEvent);
  // The move has to come last: the first window takes a copy, and a moved-from std::function can
  // no longer be relied on to hold the callback.
  recording_ = new CAudioControlWnd(std::move(onEvent));
}

ControlWindows::~ControlWindows() {
  *alive_ = false;
  if (material_ != nullptr) material_->Release();
  if (recording_ != nullptr) recording_->Release();
}

void ControlWindows::CreateControlsLater(HWND owner) {
  std::weak_ptr<bool> alive = alive_;
  // The task holds a bare this pointer, so it checks the weak flag before it touches a member. The
  // owner's handle is checked separately because it can be destroyed while this object still
  // lives.
  CMessageWindow::PostDelayed(owner, 200, [this, alive, owner] {
    if (alive.expired() || !*alive.lock() || !::IsWindow(owner)) return;
    // A control that already has a window is passed over, so a second call creates nothing twice.
    if (recording_ != nullptr && recording_->GetHWND() == nullptr) {
      recording_->Create(owner, "", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 0);
    }
    if (material_ != nullptr && material_->GetHWND() == nullptr) {
      material_->Create(owner, "", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 0);
    }
  });
}

void ControlWindows::CreateVolume(HWND owner) {
  RECT rc{};
  ::GetWindowRect(owner, &rc);
  volume_ = new CVolumeCtrlWnd;
  // With the owner's bottom-right corner at (1200, 800) the window's top-left corner goes to (992,
  // 520).
  if (volume_->Create(owner, "", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, rc.right - kVolumeRightOffset,
                      rc.bottom - kVolumeBottomOffset, CVolumeCtrlWnd::kWidth, CVolumeCtrlWnd::kHeight) == nullptr) {
    delete volume_;
    // Back to null, so the next ToggleVolume tries to make the window again.
    volume_ = nullptr;
  }
}

void ControlWindows::PlaceVolume(HWND owner, bool visibleOnly) {
  if (volume_ == nullptr || volume_->GetHWND() == nullptr) return;
  if (visibleOnly && !::IsWindowVisible(volume_->GetHWND())) return;
  RECT rc{};
  ::GetWindowRect(owner, &rc);
  ::MoveWindow(volume_->GetHWND(), rc.right - kVolumeRightOffset, rc.bottom - kVolumeBottomOffset,
               CVolumeCtrlWnd::kWidth, CVolumeCtrlWnd::kHeight, TRUE);
}

void ControlWindows::ToggleVolume(HWND owner) {
  if (volume_ != nullptr && volume_->GetHWND() != nullptr) {
    if (::IsWindowVisible(volume_->GetHWND())) {
      ::ShowWindow(volume_->GetHWND(), SW_HIDE);
    } else {
      // Placed before it is shown, since the owner may have moved while the window was hidden.
      PlaceVolume(owner);
      ::ShowWindow(volume_->GetHWND(), SW_SHOW);
    }
  } else {
    CreateVolume(owner);
    if (volume_ != nullptr) ::ShowWindow(volume_->GetHWND(), SW_SHOW);
  }
}

void ControlWindows::HideVolume() {
  if (volume_ != nullptr && volume_->GetHWND() != nullptr) ::ShowWindow(volume_->GetHWND(), SW_HIDE);
}

void ControlWindows::PlaceControl(HWND owner, CAudioControlWnd* window, DuiLib::CControlUI* anchor) {
  if (window == nullptr || anchor == nullptr || window->GetHWND() == nullptr) return;
  RECT frame{};
  RECT control{};
  ::GetWindowRect(owner, &frame);
  ::GetWindowRect(window->GetHWND(), &control);
  // The anchor's position is relative to the frame, so the frame's screen origin is added. With
  // the frame at (100, 50), the anchor at (300, 600) and a control 80 high, the control goes to
  // (380, 570) and its bottom edge meets the anchor's top.
  const RECT& pos = anchor->GetPos();
  ::SetWindowPos(window->GetHWND(), nullptr, frame.left + pos.left - 20,
                 frame.top + pos.top - (control.bottom - control.top), 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
}

void ControlWindows::PlaceVisibleControl(HWND owner, DuiLib::CControlUI* materialAnchor,
                                         DuiLib::CControlUI* recordAnchor) {
  // A recording window that shows but has no anchor falls through to the material's.
  if (recording_ != nullptr && recording_->IsVisible() && recordAnchor != nullptr) {
    PlaceControl(owner, recording_, recordAnchor);
  } else if (material_ != nullptr && material_->IsVisible() && materialAnchor != nullptr) {
    PlaceControl(owner, material_, materialAnchor);
  }
}

void ControlWindows::ShowControls(bool material, bool recording) {
  auto show = [](CAudioControlWnd* window, bool on) {
    // A control without a window yet is skipped and the request is not remembered, so a call
    // before the delayed creation has to be repeated.
    if (window != nullptr && window->GetHWND() != nullptr) ::ShowWindow(window->GetHWND(), on ? SW_SHOW : SW_HIDE);
  };
  // The one shown first, then the other hidden.
  if (recording) {
    show(recording_, true);
    show(material_, material);
  } else {
    show(material_, material);
    show(recording_, false);
  }
}

int ControlWindows::PostProgress(std::int64_t position, std::int64_t length) {
  CAudioControlWnd* target = nullptr;
  if (material_ != nullptr && material_->IsVisible()) {
    target = material_;
  } else if (recording_ != nullptr && recording_->IsVisible()) {
    target = recording_;
  } else {
    return 0;
  }
  // A share of the whole: position 15000 of 60000 gives 0.25. It lives on the heap because the
  // posted message is handled after this method has returned.
  auto ratio = std::make_unique<float>(static_cast<float>(position) / static_cast<float>(length));
  if (!msgpayload::Post<WM_PLAY_PROGRESS>(target->GetHWND(), std::move(ratio), CAudioControlWnd::kProgressMark)) {
    return 0;  // the window is gone
  }
  return 1;
}
