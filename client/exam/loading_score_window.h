#pragma once
// The scoring-wait window the item windows report to (1218): the one the window factory made and
// remembers while it lives (titled with the short product name), else a window titled
// "CLoadingScoreWnd" (tests stand one in under that title).
#include "client/core/frame_state.h"
#include "platform/win/window.h"

inline HWND LoadingScoreWindow() {
  HWND made = FrameState::loadingScoreWnd.load();
  if (made != nullptr && ::IsWindow(made)) return made;
  return ::FindWindow(nullptr, "CLoadingScoreWnd");
}
