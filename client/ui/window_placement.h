#pragma once
// Windows placed on another window's rectangle, centre on centre and inside the work area.
//
// A page window made at the main window's (or the page's) rectangle often has a larger layout,
// which sets its size when it is made: it stands centred on that rectangle, not hanging from its
// top-left corner. When such a window hands back to the main window, the main window comes back
// centred where that window stands: putting it at the window's top-left corner moved the main
// window by half the difference in size at every return, though the student moved nothing.
#include "platform/win/types.h"
#include "platform/win/window.h"

namespace WindowPlacement {

// The top-left corner of a width x height window centred on base, inside the work area.
POINT CentredOn(const RECT& base, int width, int height);
// Moves the window there (size and z-order unchanged, not activated).
void CentreOn(HWND window, const RECT& base);
// The main window back where the practice window stands: centred on its rectangle.
void FollowWith(HWND main, HWND practice);

}  // namespace WindowPlacement
