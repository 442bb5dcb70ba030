#pragma once
// What the main window asks of the menu under its menu button ("Main_DropmenuBtn"). The menu
// itself (CDropDownMenu, client/dialogs) is made by the window factory under the frame
// class "CDropDownMenu"; the main window creates its window once and keeps it.
#include "platform/win/types.h"

class IDropDownMenuView {
 public:
  virtual ~IDropDownMenuView() = default;
  // The entries the switches show, and the height that fits them.
  virtual void Refresh() = 0;
  // Placed 64 pixels left of the button's left edge and 5 below its bottom edge (the button's
  // rectangle in the main window's client co-ordinates), its size kept, and shown.
  virtual void ShowUnder(HWND mainWindow, const RECT& buttonInMain) = 0;
};
