#pragma once
// Frame windows of the kit: a native window of the window system whose messages go to the
// object's HandleMessage. The object is told when its window is gone (OnFinalMessage), where
// frames usually delete themselves.
#include <string>
#include <vector>

#include "platform/dui/base.h"
#include "platform/win/geometry.h"

namespace DuiLib {

class VEK_EXPORT CWindowWnd {
 public:
  CWindowWnd();
  virtual ~CWindowWnd();
  CWindowWnd(const CWindowWnd&) = delete;
  CWindowWnd& operator=(const CWindowWnd&) = delete;

  HWND GetHWND() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  bool RegisterWindowClass();
  HWND Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, const RECT rc);
  HWND Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x = 0, int y = 0, int cx = 0,
              int cy = 0);
  // Takes over an existing window's messages (they reach HandleMessage first).
  HWND Subclass(HWND hWnd);
  void Unsubclass();
  void ShowWindow(bool bShow = true, bool bTakeFocus = true);
  // Shows the window (or, with bShow false, hides it) and runs a message loop until it is
  // destroyed; the owner is disabled meanwhile. Returns the wParam of the WM_CLOSE posted to it
  // (Close(n) posts n), 0 when none came.
  UINT ShowModal(bool bShow = true);
  // Posts WM_CLOSE with nRet as wParam.
  void Close(UINT nRet = IDOK);
  // Centres on the visible owner window (the parent of a child window), or on the work area when
  // there is none, inside the work area (win::CentredInWorkArea: moved in from its edges, shrunk
  // to it when larger); a window over the whole screen stays there.
  void CenterWindow();
  void SetIcon(UINT nRes);
  LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
  LRESULT PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
  void ResizeClient(int cx = -1, int cy = -1);

  // The work area without a desktop display; windows are centred in the monitor's (win::WorkAreaRect)
  // when they have no owner.
  static constexpr int kWorkAreaWidth = win::kWorkAreaWidth;
  static constexpr int kWorkAreaHeight = win::kWorkAreaHeight;

 protected:
  virtual LPCTSTR GetWindowClassName() const = 0;
  virtual LPCTSTR GetSuperClassName() const;
  virtual UINT GetClassStyle() const;
  virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
  // Called once the window is destroyed (its handle no longer valid).
  virtual void OnFinalMessage(HWND hWnd);

  static LRESULT WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
  static LRESULT ControlProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

  HWND m_hWnd = nullptr;
  WNDPROC m_OldWndProc = nullptr;
  bool m_bSubclassed = false;
};

class CPaintManagerUI;
// The usual answer of a captionless frame to WM_NCHITTEST, for a point in client co-ordinates:
// HTCAPTION inside the layout's caption area (from the caption's left inset to the client width
// minus its right inset, between its top and bottom) unless the control there is of one of the
// client classes (exact class names; by default "ButtonUI", "OptionUI" and "TextUI"); HTCLIENT
// everywhere else.
VEK_EXPORT LRESULT CaptionHitTest(CPaintManagerUI& pm, POINT clientPt);
VEK_EXPORT LRESULT CaptionHitTest(CPaintManagerUI& pm, POINT clientPt, const std::vector<std::string>& clientClasses);
// The usual answer of a frame with rounded corners to WM_SIZE, before default processing: a
// window that is not minimised, whose layout gives a round-corner size, gets a rounded-rectangle
// region of that size one pixel wider and taller than the window. True when a region was given.
VEK_EXPORT bool RoundFrameCorners(CPaintManagerUI& pm, HWND hwnd);
// The usual answer of a frame to WM_NCACTIVATE: its frame is never painted inactive. True when
// the message is answered here (a window that is not minimised: TRUE to a deactivation, FALSE to
// an activation, in *result); false while minimised: default processing.
VEK_EXPORT bool KeepFrameActive(HWND hwnd, WPARAM active, LRESULT* result);

// Class style bits frames return from GetClassStyle.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;

// Window-system commands of WM_SYSCOMMAND used by frames.
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_RESTORE = 0xF120;

}  // namespace DuiLib
