#pragma once
// The client's layout builder callback: the client's own control tags, every other unknown tag
// as an embedded layout of that name; and the helpers frames use to build controls from layouts.
#include <functional>
#include <string>
#include <vector>

#include "platform/dui/dui.h"

class CDialogBuilderCallbackEx : public DuiLib::IDialogBuilderCallback {
 public:
  // A new control for the tag (compared ignoring case); never null.
  DuiLib::CControlUI* CreateControl(DuiLib::LPCTSTR pstrClass, DuiLib::CPaintManagerUI* pManager) override;
};

// Makes the controls of the client's own tags whose classes live with their own features
// (browser views, wave labels, pagers, ...). Each of those features supplies its factory here at
// start-up; a tag whose factory is not supplied builds like any other unknown tag.
using OwnControlFactory = std::function<DuiLib::CControlUI*(DuiLib::CPaintManagerUI* pManager)>;
// False for a tag that is not one of the client's own tags with a separate class.
bool SetOwnControlFactory(const char* tag, OwnControlFactory factory);

// The tags the callback knows, in the order it compares them.
const std::vector<std::string>& OwnControlTags();

// The child window a player control draws into: class "#32770", the given title, child and
// visible, at (0, 0) with no size, under the paint manager's window. Null when it cannot be made.
HWND CreatePlayerHostWindow(DuiLib::CPaintManagerUI* pManager, const char* title);

// The thin vertical scroll bar of the client's lists.
extern const char* const kThinScrollBarStyle;
void ApplyThinScrollBar(DuiLib::CControlUI* control);
// Gives the container a vertical scroll bar (its horizontal one kept) in the thin look of
// ApplyThinScrollBar: 7 pixels, no arrow buttons, the thin thumb images. Nothing for null.
void SetThinVScrollBar(DuiLib::CContainerUI* container);

// One control built from a layout file name or layout text with the callback, or null.
DuiLib::CControlUI* BuildControlWithCallback(const char* layout);
// count controls built from "Layout\<name>.xml", read once, without the callback; failed builds
// are left out.
std::vector<DuiLib::CControlUI*> BuildControlsFromLayout(const char* name, int count);
// One control from "Layout\<name>.xml" without the callback, or null.
DuiLib::CControlUI* BuildControlFromLayout(const char* name);
// The loading label of the study centre with its "LbText" showing the text, or null.
DuiLib::CControlUI* BuildLoadingLabel(const char* text);
