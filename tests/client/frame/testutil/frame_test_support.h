#pragma once
// Test-only helpers over the client's small frames: the frame behind a window, its rectangle,
// and a click posted so that the frame's own modal loop takes it.
#include <gtest/gtest.h>

#include "client/frame/frame_skeleton.h"
#include "platform/dui/harness.h"
#include "platform/win/window.h"

namespace frametest {

// The frame of a window made by the window kit (null for another window).
inline FrameSkeleton* FrameOf(HWND hwnd) {
  auto* window = reinterpret_cast<DuiLib::CWindowWnd*>(::GetWindowLongPtr(hwnd, GWLP_USERDATA));
  return dynamic_cast<FrameSkeleton*>(window);
}

inline RECT RectOf(HWND hwnd) {
  RECT rc{};
  ::GetWindowRect(hwnd, &rc);
  return rc;
}

// Posts a click at a point of the frame's client area, so that a modal loop of the frame takes it.
inline void PostClickAt(DuiLib::CPaintManagerUI& pm, POINT pt) {
  LPARAM at = MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
  ::PostMessage(pm.GetPaintWindow(), WM_LBUTTONDOWN, 0, at);
  ::PostMessage(pm.GetPaintWindow(), WM_LBUTTONUP, 0, at);
}

// Posts a click on the named control (the first of that name).
inline void PostClick(DuiLib::CPaintManagerUI& pm, const char* name) {
  POINT pt;
  ASSERT_TRUE(DuiLib::CUiHarness::CenterOf(pm, name, &pt)) << name;
  PostClickAt(pm, pt);
}

// The centre of a control after a layout pass.
inline POINT CenterOfControl(DuiLib::CPaintManagerUI& pm, DuiLib::CControlUI* control) {
  pm.LayoutNow();
  const RECT& rc = control->GetPos();
  return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

}  // namespace frametest
