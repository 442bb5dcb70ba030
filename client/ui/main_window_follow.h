#pragma once
// Where the main window goes when a practice window that stood in its place hands back to it: the
// main window follows the practice window, keeping the centres together. A practice window is
// often larger than the main window and opens centred on it (or on the work area); putting the
// main window at its top-left corner would move the main window by half the difference in size
// every time, while the student moved nothing. The main window stays inside the work area.
#include "platform/win/types.h"
#include "platform/win/window.h"

namespace MainWindowFollow {

// The main window's new top-left corner for a practice window's rectangle.
POINT Place(const RECT& practice, const RECT& main);
// Moves the main window there (size and z-order unchanged).
void Follow(HWND main, HWND practice);

}  // namespace MainWindowFollow
