#pragma once
// The hit test of the font menu and the network listener: the kit's sizing border first (when
// the window is not maximised), then the caption area.
#include "client/frame/frame_skeleton.h"

// The border code of a client point inside the sizing border of a window of that client size
// (HTLEFT .. HTBOTTOMRIGHT), or 0 when the point is not on the border.
LRESULT SizingBorderHit(const RECT& client, const RECT& sizeBox, POINT pt);
