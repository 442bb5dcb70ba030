#pragma once
// Helpers of the window factory over a frame's controls, with FrameUtil's FindSelectedOption,
// GetFirstChild and UnselectAllOptions (the window kit's part of the namespace).
#include "platform/dui/dui.h"

// From the control through its parents: the first whose class name (mode 0) or name (mode 1)
// equals the text; none for another mode or when the chain ends.
DuiLib::CControlUI* FindParentControl(DuiLib::CControlUI* control, DuiLib::LPCTSTR text, int mode);

namespace FrameUtil {

// The first selected option among the named container's children; none when the container
// is missing or nothing is selected.
DuiLib::COptionUI* FindSelectedOption(DuiLib::CPaintManagerUI* pm, const char* containerName);
// Child 0 of the named container, or none.
DuiLib::CControlUI* GetFirstChild(DuiLib::CPaintManagerUI* pm, const char* containerName);
// Every child of the named container unselected (options, without notifications) and
// repainted; false when the container is missing.
bool UnselectAllOptions(DuiLib::CPaintManagerUI* pm, const char* containerName);

}  // namespace FrameUtil
