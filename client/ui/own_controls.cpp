#include "client/ui/own_controls.h"

#include "client/ui/cef_browser_ui.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/float_layout_ui.h"
#include "client/ui/osr_browser_ui.h"
#include "client/ui/paging_layout_ui.h"

void RegisterOwnControls() {
  SetOwnControlFactory("Cef", [](DuiLib::CPaintManagerUI*) -> DuiLib::CControlUI* { return new CCefBrowserUI; });
  SetOwnControlFactory("Osr", [](DuiLib::CPaintManagerUI*) -> DuiLib::CControlUI* { return new COsrBrowserUI; });
  SetOwnControlFactory("PagingLayout", [](DuiLib::CPaintManagerUI*) -> DuiLib::CControlUI* { return new CPagingLayoutUI; });
  SetOwnControlFactory("FloatLayout", [](DuiLib::CPaintManagerUI*) -> DuiLib::CControlUI* { return new CFloatLayoutUI; });
}
