// The title bar's drop-down menu: made once by the window factory ("CDropDownMenu"), owned by the
// main window and kept until it closes; every click of "Main_DropmenuBtn" refreshes its entries
// and shows it under the button.
#include "client/mainframe/drop_down_menu_view.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/ui/frame_makers.h"

using namespace DuiLib;

namespace {

IDropDownMenuView* ViewOf(CWindowWnd* window) { return dynamic_cast<IDropDownMenuView*>(window); }

}  // namespace

void CMainFrameWnd::ShowDropDownMenu() {
  CControlUI* button = m_pm.FindControl("Main_DropmenuBtn");
  if (button == nullptr) return;
  IDropDownMenuView* view = nullptr;
  if (CWindowWnd* menu = m_dropDownMenu.Get()) {
    view = ViewOf(menu);
    if (view != nullptr) view->Refresh();
  } else {
    // None yet (or its window is gone, and the object with it): a new one.
    m_dropDownMenu.Forget();
    MadeFrame made = FrameMakers::Make("CDropDownMenu", FrameArgs());
    view = ViewOf(made.window);
    if (view == nullptr) {
      delete made.window;
      return;
    }
    // A window that failed on the way has taken its object with it (its final message).
    HWND hwnd = made.window->Create(m_hWnd, "", WS_POPUP, 0);
    if (hwnd == nullptr) return;
    m_dropDownMenu.Keep(made.window, hwnd);
  }
  if (view != nullptr) view->ShowUnder(m_hWnd, button->GetPos());
}
