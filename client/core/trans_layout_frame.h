#pragma once
// The overlay frame laid over a parent window while a modal pop-up (the video player, the sound
// test) is shown as its child. Its look is the layout "Layout\Assist\Assist_TransLayout.xml";
// it ends through "ScoreTipCloseBtn", message 1138 or WM_CLOSE and deletes itself.
#include "platform/dui/dui.h"

// Closes the overlay (result 1).
inline constexpr UINT WM_CLOSE_TRANS_LAYOUT = 1138;

// Message handlers the client's caption-less frames share.
class CCommonFrameWnd {
 public:
  // WM_DESTROY, WM_CLOSE: unhandled, so the default processing destroys the window.
  static LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // The window kit keeps no window regions: unhandled.
  static LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // There is no monitor work area: unhandled.
  static LRESULT OnGetMinMaxInfo(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // WM_NCCALCSIZE, WM_NCPAINT: the whole window is client area.
  static LRESULT OnNcCalcSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // Unhandled (a window of the kit is never minimised to an icon).
  static LRESULT OnNcActivate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
};

// Default handlers of the frame windows.
class FrameSkeleton {
 public:
  // SC_CLOSE posts the UI thread's quit message; other commands go to the default procedure.
  static LRESULT OnSysCommand(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  static void OnSelectChanged(DuiLib::TNotifyUI& msg);
};

class CTransLayoutFrameWnd : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
 public:
  CTransLayoutFrameWnd() = default;
  DuiLib::CPaintManagerUI& PaintManager() { return m_pm; }

  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvVekTransLayoutFrameWnd"; }
  UINT GetClassStyle() const override { return DuiLib::CS_DBLCLKS; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND hWnd) override;
  void Notify(DuiLib::TNotifyUI& msg) override;

 private:
  LRESULT OnCreate();
  LRESULT OnNcHitTest(LPARAM lParam);

  DuiLib::CPaintManagerUI m_pm;
};
