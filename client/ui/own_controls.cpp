#include "client/ui/own_controls.h"

#include "client/ui/cef_browser_ui.h"
#include "client/ui/dialog_builder_callback.h"

void RegisterOwnControls() {
  SetOwnControlFactory("Cef", [](DuiLib::CPaintManagerUI*) -> DuiLib::CControlUI* { return new CCefBrowserUI; });
}
