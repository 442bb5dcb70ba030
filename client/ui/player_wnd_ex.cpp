#include "client/ui/player_wnd_ex.h"

#include <string>

#include "platform/win/window.h"

namespace DuiLib {

LPCTSTR CPlayerWndEx::GetClass() const { return "PlayerWndExUI"; }

LPVOID CPlayerWndEx::GetInterface(LPCTSTR pstrName) {
  if (std::string(pstrName) == "PlayerWndEx") return this;
  return ::CPlayerWnd::GetInterface(pstrName);
}

bool CPlayerWndEx::IsMouseOver() const {
  HWND h = GetHostHwnd();
  if (!h) return false;
  POINT pt{};
  if (!::GetCursorPos(&pt)) return false;
  RECT rc{};
  if (!::GetWindowRect(h, &rc)) return false;
  return pt.x > rc.left && pt.x < rc.right && pt.y > rc.top && pt.y < rc.bottom;
}

}  // namespace DuiLib
