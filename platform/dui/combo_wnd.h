#pragma once
// The drop-down list a combo box opens: a borderless pop-up window under the box (above it when
// the work area ends first) holding a row for each of the box's rows. A click on a row, or Enter
// on the row the Up and Down keys reached, chooses it; Esc, a click elsewhere and the window
// losing activation close it without a choice. Internal to the kit: the combo box owns it.
#include "platform/dui/list.h"
#include "platform/dui/paint_manager.h"
#include "platform/dui/window_wnd.h"

namespace DuiLib {

class CComboWnd : public CWindowWnd, public INotifyUI {
 public:
  // Creates and shows the list for the box; nullptr when the window cannot be made.
  static CComboWnd* Open(CComboUI* owner);
  // The box is going away: the list forgets it and closes.
  void Detach();
  // Keys the box passes on while its list is open (the box's window may keep the keyboard).
  void OnKey(UINT vk);
  CPaintManagerUI& Manager() { return m_pm; }

 protected:
  LPCTSTR GetWindowClassName() const override { return "DuiComboWnd"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND hWnd) override;
  void Notify(TNotifyUI& msg) override;

 private:
  explicit CComboWnd(CComboUI* owner) : m_pOwner(owner) {}
  void Build();
  void MoveTo(int iIndex);
  // Closes the list; a row index >= 0 becomes the box's selection after it lets go of the box.
  void Finish(int iChosen);

  CComboUI* m_pOwner;
  CPaintManagerUI m_pm;
  CListUI* m_pList = nullptr;
  int m_iRowHeight = 0;
};

}  // namespace DuiLib
