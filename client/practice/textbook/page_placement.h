#pragma once
// Where a practice page larger than the main window stands when it shows: the page controller
// puts a page it shows at the top-left corner of the main window (or of the page it replaces);
// a page larger than the main window then hangs off the main window to the right and below,
// while the item windows stand centred on it. A page standing at the main window's corner is
// moved to the same place as they are: centred on the main window's rectangle (hidden or not).
// A page the student moved away from the corner, and the pages it hands on to, keep their place.
// The caller hands the run's main window (its openers' MainWindow()).
#include "client/ui/window_placement.h"
#include "platform/win/window.h"

namespace PagePlacement {

// Call when the page's window shows (WM_SHOWWINDOW with TRUE).
inline void CentreOnMainWindowWhenAtItsCorner(HWND page, HWND main) {
  RECT base{}, own{};
  if (main == nullptr || page == nullptr || main == page || !::GetWindowRect(main, &base) ||
      !::GetWindowRect(page, &own)) {
    return;
  }
  const bool atCorner = own.left == base.left && own.top == base.top;
  const bool larger = own.right - own.left > base.right - base.left || own.bottom - own.top > base.bottom - base.top;
  if (atCorner && larger) WindowPlacement::CentreOn(page, base);
}

}  // namespace PagePlacement
