#pragma once
// ThinItemScrollBar: the thin vertical scroll bar of an item window's page area and section
// tree: scrolling on, no arrow buttons, the thin thumb pictures, 7 pixels wide.

namespace DuiLib {
class CControlUI;
}

// Nothing for null or a control that is no container.
void ThinItemScrollBar(DuiLib::CControlUI* control);
