/*
 * Turns a base rectangle and a size into a centred position, and moves windows there; FollowWith
 * reads the practice window's rectangle and hands it to CentreOn as the base.
 */
#include "client/ui/window_placement.h"

#include <algorithm>

#include "platform/win/geometry.h"

namespace WindowPlacement {

POINT CentredOn(const RECT& base, int width, int height) {
  // A 1024 wide window on a base spanning 480 to 1440 starts at 480 + (960 - 1024) / 2 = 448.
  const RECT at = win::CentredInWorkArea(base, width, height);
  return POINT{at.left, at.top};
}

void CentreOn(HWND window, const RECT& base) {
  RECT own{};
  if (window == nullptr || !::GetWindowRect(window, &own)) return;
  const RECT at = win::CentredInWorkArea(base, own.right - own.left, own.bottom - own.top);
  ::SetWindowPos(window, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void FollowWith(HWND main, HWND practice) {
  RECT stands{};
  if (main == nullptr || practice == nullptr || !::GetWindowRect(practice, &stands)) return;
  CentreOn(main, stands);
}

}  // namespace WindowPlacement
