#pragma once
// Test-only helpers over the client's small frames: the frame behind a window, its rectangle,
// and a click posted so that the frame's own modal loop takes it.
#include <gtest/gtest.h>

#include "client/ui/layout_frame.h"
#include "platform/dui/harness.h"
#include "platform/win/window.h"

namespace frametest {

// The frame of a window made by the window kit (null for another window).
inline CLayoutFrame* FrameOf(HWND hwnd) {
  auto* window = reinterpret_cast<DuiLib::CWindowWnd*>(::GetWindowLongPtr(hwnd, GWLP_USERDATA));
  return dynamic_cast<CLayoutFrame*>(window);
}

inline RECT RectOf(HWND hwnd) {
  RECT rc{};
  ::GetWindowRect(hwnd, &rc);
  return rc;
}

// Posts a click on the named control, so that a modal loop of the frame takes it.
inline void PostClick(DuiLib::CPaintManagerUI& pm, const char* name) {
  POINT pt;
  ASSERT_TRUE(DuiLib::CUiHarness::CenterOf(pm, name, &pt)) << name;
  LPARAM at = MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
  ::PostMessage(pm.GetPaintWindow(), WM_LBUTTONDOWN, 0, at);
  ::PostMessage(pm.GetPaintWindow(), WM_LBUTTONUP, 0, at);
}

}  // namespace frametest
