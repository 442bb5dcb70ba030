/*
 * Runs the busy window on timers: InitWindow picks the text page or starts the timers of the
 * animation page, and OnTimer serves them by id. Settings are read once at creation, so they must
 * be made before it.
 */
#include "client/frame/loading_frame_wnd.h"

#include <cstdio>

using namespace DuiLib;

void CLoadingFrameWnd::InitWindow() {
  // The text page returns before any timer is set, so it stays until something else closes it.
  if (!m_text.empty()) {
    if (CTabLayoutUI* tab = FindTabLayout("tabLayout")) tab->SelectItem(1);
    SetControlText("msg", m_text);
    ResizeWindow(m_textWidth, m_textHeight);
    return;
  }
  if (m_autoCloseMs == 0) m_autoCloseMs = kDefaultAutoCloseMs;
  m_picture = m_pm.FindControl("LoadingPic");
  ::SetTimer(m_hWnd, kAutoCloseTimer, static_cast<UINT>(m_autoCloseMs), nullptr);
  if (m_quit) ::SetTimer(m_hWnd, kQuitTimer, static_cast<UINT>(m_quitMs), nullptr);
  ::SetTimer(m_hWnd, kAnimationTimer, kAnimationMs, nullptr);
  // A negative delay hides the window for good, but the auto-close timer set above still runs.
  if (m_showDelayMs != 0) {
    ::ShowWindow(m_hWnd, SW_HIDE);
    if (m_showDelayMs > 0) ::SetTimer(m_hWnd, kShowTimer, static_cast<UINT>(m_showDelayMs), nullptr);
  }
}

LRESULT CLoadingFrameWnd::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  bHandled = TRUE;
  switch (wParam) {
    case kAnimationTimer: {
      // The frame starts at 1, so the first tick shows picture 2, and after 15 it wraps to 1.
      m_frame = m_frame >= kAnimationFrames ? 1 : m_frame + 1;
      if (m_picture != nullptr) {
        char image[64];
        std::snprintf(image, sizeof image, "Assist\\Icon_Loading_%d.png", m_frame);
        m_picture->SetBkImage(image);
      }
      break;
    }
    case kAutoCloseTimer:
      // The timer keeps running; the window is gone before it fires again.
      ::PostMessage(m_hWnd, WM_CLOSE, static_cast<WPARAM>(-1), 0);
      break;
    case kQuitTimer:
      ::KillTimer(m_hWnd, kQuitTimer);
      ::PostQuitMessage(0);
      break;
    case kShowTimer:
      ::KillTimer(m_hWnd, kShowTimer);
      ShowWindow(true, true);
      break;
    default:
      // Unknown timer ids pass on to the paint manager.
      bHandled = FALSE;
      break;
  }
  return 0;
}
