#pragma once
// The hit test of the kit's sizing border, shared by the frames the pointer can size (the font
// menu, the network listener, the exam tip box, the disclaimer and the drop-down menu): the
// border first (when the window is not maximised), then each frame's caption area.
#include "platform/win/types.h"

// The border code of a client point inside the sizing border of a window of that client size
// (HTLEFT .. HTBOTTOMRIGHT), or 0 when the point is not on the border.
LRESULT SizingBorderHit(const RECT& client, const RECT& sizeBox, POINT pt);

// The same for a client point of the window: 0 as well when the window is maximised.
LRESULT WindowSizingBorderHit(HWND hwnd, const RECT& sizeBox, POINT clientPt);
