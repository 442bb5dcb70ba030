#pragma once
// Where a page window the main window's tabs open over it lies: the page container "SortOption"
// as the main window's layout places it (below the title bar and its tabs), in the main window's
// client coordinates; in a layout without one (or before it is laid out), the area right of and
// below the given corner.
#include "platform/dui/paint_manager.h"
#include "platform/win/window.h"

RECT MainPageArea(DuiLib::CPaintManagerUI* mainPaintManager, int fallbackLeft, int fallbackTop);
