#pragma once
// Input-method contexts of windows: every window starts with the process's one input method;
// associating no context with a window makes its keys plain characters (no composition), and
// associating the kept context back restores it.
#include "platform/base/export.h"
#include "platform/win/types.h"

struct HIMC__;
using HIMC = HIMC__*;

extern "C" {

// The window's context (null when none is associated, or for no window).
VEK_EXPORT HIMC ImmGetContext(HWND hwnd);
// Associates the context (null: none) with the window and returns the one it had; null for no
// window.
VEK_EXPORT HIMC ImmAssociateContext(HWND hwnd, HIMC himc);
VEK_EXPORT BOOL ImmReleaseContext(HWND hwnd, HIMC himc);

}  // extern "C"

namespace win {
// Whether the window's keys go through the input method (the display asks).
VEK_EXPORT bool WindowUsesInputMethod(HWND hwnd);
}  // namespace win
