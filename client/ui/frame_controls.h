#pragma once
// Helpers of the window factory over a frame's controls. FrameUtil::FindSelectedOption,
// GetFirstChild and UnselectAllOptions (client/core/frame_util.h) are defined with them.
#include "client/core/frame_util.h"
#include "platform/dui/dui.h"

// From the control through its parents: the first whose class name (mode 0) or name (mode 1)
// equals the text; none for another mode or when the chain ends.
DuiLib::CControlUI* FindParentControl(DuiLib::CControlUI* control, DuiLib::LPCTSTR text, int mode);

