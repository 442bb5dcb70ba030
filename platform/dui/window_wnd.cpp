/*
 * Ties native windows to C++ frame objects: a window's GWLP_USERDATA slot holds the object's
 * pointer, which the two static window procedures read to pass messages on to HandleMessage.
 * Create makes a window that stores the pointer at WM_NCCREATE; Subclass takes over an existing
 * window and keeps its former procedure for what the frame leaves unhandled. Both routes end at
 * WM_NCDESTROY, where the slot and m_hWnd are cleared before OnFinalMessage, so that an object may
 * delete itself there.
 */
#include "platform/dui/window_wnd.h"

#include <algorithm>

#include "platform/dui/kit_query.h"
#include "platform/dui/paint_manager.h"

namespace DuiLib {

namespace {
// The window a frame belongs to: the owner of a top-level window (whatever its style), the
// parent of a child window.
HWND OwnerOf(HWND hwnd) {
  HWND owner = ::GetWindow(hwnd, GW_OWNER);
  return owner != nullptr ? owner : ::GetParent(hwnd);
}
}  // namespace

CWindowWnd::CWindowWnd() = default;
CWindowWnd::~CWindowWnd() {
  // A frame deleted while its window still exists must not receive its messages any more.
  if (m_hWnd && ::IsWindow(m_hWnd)) {
    // A subclassed window gets its former procedure back and lives on; a window of our own class
    // only loses the pointer, so WndProc finds no frame to call.
    if (m_bSubclassed) Unsubclass();
    else ::SetWindowLongPtr(m_hWnd, GWLP_USERDATA, 0);
  }
}

LPCTSTR CWindowWnd::GetSuperClassName() const { return nullptr; }
UINT CWindowWnd::GetClassStyle() const { return 0; }

bool CWindowWnd::RegisterWindowClass() {
  WNDCLASS wc;
  wc.style = GetClassStyle();
  wc.lpfnWndProc = &CWindowWnd::WndProc;
  wc.lpszClassName = GetWindowClassName();
  if (::RegisterClass(&wc)) return true;
  // A second frame of the same class finds it registered already, which counts as success.
  return ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CWindowWnd::Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, const RECT rc) {
  return Create(hwndParent, pstrName, dwStyle, dwExStyle, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
}

HWND CWindowWnd::Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x, int y, int cx, int cy) {
  if (!RegisterWindowClass()) return nullptr;
  // The last argument reaches WndProc as lpCreateParams, which sets m_hWnd during WM_NCCREATE, so
  // HandleMessage can use the handle before this call returns.
  m_hWnd = ::CreateWindowEx(dwExStyle, GetWindowClassName(), pstrName ? pstrName : "", dwStyle, x, y, cx, cy, hwndParent,
                            nullptr, nullptr, this);
  return m_hWnd;
}

HWND CWindowWnd::Subclass(HWND hWnd) {
  if (!::IsWindow(hWnd)) return nullptr;
  // From here messages arrive at ControlProc, which reads the pointer stored below. That store
  // overwrites the slot, so the window must not keep data of its own in GWLP_USERDATA.
  m_OldWndProc = reinterpret_cast<WNDPROC>(::SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWindowWnd::ControlProc)));
  if (!m_OldWndProc) return nullptr;
  m_bSubclassed = true;
  m_hWnd = hWnd;
  ::SetWindowLongPtr(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return m_hWnd;
}

void CWindowWnd::Unsubclass() {
  if (!m_bSubclassed || !::IsWindow(m_hWnd)) return;
  ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_OldWndProc));
  ::SetWindowLongPtr(m_hWnd, GWLP_USERDATA, 0);
  m_OldWndProc = nullptr;
  m_bSubclassed = false;
}

void CWindowWnd::ShowWindow(bool bShow, bool bTakeFocus) {
  if (!::IsWindow(m_hWnd)) return;
  ::ShowWindow(m_hWnd, bShow ? (bTakeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

UINT CWindowWnd::ShowModal(bool bShow) {
  HWND self = m_hWnd;  // the frame may delete itself when its window goes
  if (!::IsWindow(self)) return 0;
  // Asked before the loop: once the window is destroyed its owner can no longer be looked up.
  HWND owner = OwnerOf(self);
  ::ShowWindow(self, bShow ? SW_SHOWNORMAL : SW_HIDE);
  if (owner) ::EnableWindow(owner, FALSE);
  UINT nRet = 0;
  MSG msg;
  bool quit = false;
  int quitCode = 0;
  while (::IsWindow(self)) {
    BOOL got = ::GetMessage(&msg, nullptr, 0, 0);
    // WM_QUIT is meant for the loop outside as well; its code is kept and posted again at the end.
    if (got == 0) {
      quit = true;
      quitCode = static_cast<int>(msg.wParam);
      break;
    }
    if (got < 0) break;
    // The result is taken from the queued message before the frame handles it: Close(2) makes
    // ShowModal return 2. The owner is enabled while the modal window still exists, so that
    // activation can go back to it and not to some other window.
    if (msg.message == WM_CLOSE && msg.hwnd == self) {
      nRet = static_cast<UINT>(msg.wParam);
      if (owner) {
        ::EnableWindow(owner, TRUE);
        ::SetFocus(owner);
      }
    }
    if (!CPaintManagerUI::TranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
  }
  // Covers the ways out without a queued WM_CLOSE: the window destroyed directly, WM_QUIT or a
  // failed GetMessage.
  if (owner) {
    ::EnableWindow(owner, TRUE);
    ::SetFocus(owner);
  }
  if (quit) ::PostQuitMessage(quitCode);  // the outer loop must end too
  return nRet;
}

void CWindowWnd::Close(UINT nRet) {
  if (!::IsWindow(m_hWnd)) return;
  ::PostMessage(m_hWnd, WM_CLOSE, static_cast<WPARAM>(nRet), 0);
}

void CWindowWnd::CenterWindow() {
  if (!::IsWindow(m_hWnd)) return;
  RECT rc{};
  ::GetWindowRect(m_hWnd, &rc);
  const RECT screen = win::ScreenRect();
  if (rc.left <= screen.left && rc.top <= screen.top && rc.right >= screen.right && rc.bottom >= screen.bottom) {
    return;  // a full-screen window stays over the whole screen
  }
  RECT area = win::WorkAreaRect();
  HWND owner = OwnerOf(m_hWnd);
  if (owner && ::IsWindow(owner) && ::IsWindowVisible(owner)) ::GetWindowRect(owner, &area);
  const RECT at = win::CentredInWorkArea(area, rc.right - rc.left, rc.bottom - rc.top);
  // CentredInWorkArea gives a smaller rectangle for a window larger than the work area; only then
  // is the size set too.
  const bool sameSize = at.right - at.left == rc.right - rc.left && at.bottom - at.top == rc.bottom - rc.top;
  ::SetWindowPos(m_hWnd, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top,
                 (sameSize ? SWP_NOSIZE : 0u) | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWindowWnd::SetIcon(UINT) {
  // icons come from the desktop entry of the program; nothing to set per window
}

LRESULT CWindowWnd::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) { return ::SendMessage(m_hWnd, uMsg, wParam, lParam); }
LRESULT CWindowWnd::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) { return ::PostMessage(m_hWnd, uMsg, wParam, lParam); }

void CWindowWnd::ResizeClient(int cx, int cy) {
  RECT rc{};
  if (!::GetClientRect(m_hWnd, &rc)) return;
  // -1 keeps that side: with a client area of 800 by 600, cx 640 and cy -1 ask for 640 by 600.
  if (cx != -1) rc.right = cx;
  if (cy != -1) rc.bottom = cy;
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (m_bSubclassed && m_OldWndProc) return ::CallWindowProc(m_OldWndProc, m_hWnd, uMsg, wParam, lParam);
  return ::DefWindowProc(m_hWnd, uMsg, wParam, lParam);
}

void CWindowWnd::OnFinalMessage(HWND) {}

LRESULT CWindowWnd::WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  CWindowWnd* pThis = nullptr;
  // WM_NCCREATE carries the object's pointer; messages that come earlier find no frame in the slot
  // and get default processing.
  if (uMsg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
    pThis = cs ? static_cast<CWindowWnd*>(cs->lpCreateParams) : nullptr;
    if (pThis) {
      pThis->m_hWnd = hWnd;
      ::SetWindowLongPtr(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pThis));
    }
  } else {
    pThis = reinterpret_cast<CWindowWnd*>(::GetWindowLongPtr(hWnd, GWLP_USERDATA));
    // The last message a window gets. It does not reach HandleMessage, and pThis is not used after
    // OnFinalMessage because the object may have deleted itself.
    if (uMsg == WM_NCDESTROY && pThis) {
      LRESULT lRes = ::DefWindowProc(hWnd, uMsg, wParam, lParam);
      ::SetWindowLongPtr(hWnd, GWLP_USERDATA, 0);
      pThis->m_hWnd = nullptr;
      pThis->OnFinalMessage(hWnd);
      return lRes;
    }
  }
  LRESULT query = 0;
  if (HandleKitQuery(uMsg, &query)) return query;
  if (pThis) return pThis->HandleMessage(uMsg, wParam, lParam);
  return ::DefWindowProc(hWnd, uMsg, wParam, lParam);
}

LRESULT CaptionHitTest(CPaintManagerUI& pm, POINT pt) {
  static const std::vector<std::string> kClientClasses = {"ButtonUI", "OptionUI", "TextUI"};
  return CaptionHitTest(pm, pt, kClientClasses);
}

LRESULT CaptionHitTest(CPaintManagerUI& pm, POINT pt, const std::vector<std::string>& clientClasses) {
  RECT client = pm.GetClientRect();
  RECT cap = pm.GetCaptionRect();
  // Left and right are insets, top and bottom are co-ordinates: for a client 800 wide and a
  // caption of 0, 0, 90, 30 the area is x 0 to 709 and y 0 to 29.
  if (pt.x >= client.left + cap.left && pt.x < client.right - cap.right && pt.y >= cap.top && pt.y < cap.bottom) {
    CControlUI* c = pm.FindControl(pt);
    if (c && std::find(clientClasses.begin(), clientClasses.end(), std::string(c->GetClass())) == clientClasses.end())
      return HTCAPTION;
  }
  return HTCLIENT;
}

bool RoundFrameCorners(CPaintManagerUI& pm, HWND hwnd) {
  const SIZE corners = pm.GetRoundCorner();
  if (::IsIconic(hwnd) || (corners.cx == 0 && corners.cy == 0)) return false;
  RECT rc{};
  if (!::GetWindowRect(hwnd, &rc)) return false;
  HRGN region = ::CreateRoundRectRgn(0, 0, rc.right - rc.left + 1, rc.bottom - rc.top + 1, corners.cx, corners.cy);
  if (region == nullptr) return false;
  // On success the system owns the region and it must not be deleted; after a failure it is still
  // ours.
  if (::SetWindowRgn(hwnd, region, TRUE)) return true;
  ::DeleteObject(region);
  return false;
}

bool KeepFrameActive(HWND hwnd, WPARAM active, LRESULT* result) {
  if (::IsIconic(hwnd)) return false;
  if (result != nullptr) *result = active == 0 ? TRUE : FALSE;
  return true;
}

LRESULT CWindowWnd::ControlProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  auto* pThis = reinterpret_cast<CWindowWnd*>(::GetWindowLongPtr(hWnd, GWLP_USERDATA));
  if (!pThis) return ::DefWindowProc(hWnd, uMsg, wParam, lParam);
  if (uMsg == WM_NCDESTROY) {
    WNDPROC old = pThis->m_OldWndProc;
    // The former procedure must see WM_NCDESTROY too, to release what it keeps for the window.
    LRESULT lRes = old ? ::CallWindowProc(old, hWnd, uMsg, wParam, lParam) : ::DefWindowProc(hWnd, uMsg, wParam, lParam);
    ::SetWindowLongPtr(hWnd, GWLP_USERDATA, 0);
    pThis->m_bSubclassed = false;
    pThis->m_hWnd = nullptr;
    pThis->OnFinalMessage(hWnd);
    return lRes;
  }
  return pThis->HandleMessage(uMsg, wParam, lParam);
}

}  // namespace DuiLib
