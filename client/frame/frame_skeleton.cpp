/*
 * Gives the client's frames their common window behaviour. HandleMessage maps a message to a route
 * bit, calls the matching handler if the frame routes it, and otherwise offers it to
 * HandleCustomMessage; what stays unhandled goes to the paint manager and then to the default
 * procedure. OnCreate has to run before controls can be found, because it sets up the paint
 * manager and attaches the layout. Control events come back through Notify, and the object ends in
 * OnFinalMessage.
 */
#include "client/frame/frame_skeleton.h"

#include "client/frame/sizing_border.h"
#include "client/ui/dialog_builder_callback.h"

using namespace DuiLib;

namespace {

// The row of the message table a message belongs to (0: none).
unsigned RowOf(UINT uMsg) {
  switch (uMsg) {
    case WM_CREATE: return FrameSkeleton::kRouteCreate;
    case WM_DESTROY:
    case WM_CLOSE: return FrameSkeleton::kRouteClose;
    case WM_SIZE: return FrameSkeleton::kRouteSize;
    case WM_GETMINMAXINFO: return FrameSkeleton::kRouteMinMaxInfo;
    case WM_NCCALCSIZE:
    case WM_NCPAINT: return FrameSkeleton::kRouteNcCalcSize;
    case WM_NCHITTEST: return FrameSkeleton::kRouteNcHitTest;
    case WM_NCACTIVATE: return FrameSkeleton::kRouteNcActivate;
    case WM_NCLBUTTONDBLCLK: return FrameSkeleton::kRouteNcDoubleClick;
    case WM_SYSCOMMAND: return FrameSkeleton::kRouteSysCommand;
    case WM_TIMER: return FrameSkeleton::kRouteTimer;
    default: return 0;
  }
}

}  // namespace

LRESULT FrameSkeleton::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  LRESULT lRes = 0;
  // Handled is the starting state, so a handler that wants the paint manager and the default
  // procedure to see the message must set this to FALSE itself.
  BOOL bHandled = TRUE;
  const unsigned row = RowOf(uMsg);
  // A frame shown stands inside the work area of the screen it is on, wherever its opener put it.
  if (uMsg == WM_SHOWWINDOW && wParam != 0) win::KeepInWorkArea(m_hWnd);
  // A row the frame does not route is masked to 0 and lands in the default case. With only
  // kRouteCreate and kRouteSize routed (1 | 4 = 5), WM_CLOSE has row 2, 5 & 2 is 0, and
  // HandleCustomMessage gets it.
  switch ((Routes() & row) != 0 ? row : 0u) {
    case kRouteCreate: lRes = OnCreate(uMsg, wParam, lParam, bHandled); break;
    case kRouteClose: lRes = OnClose(uMsg, wParam, lParam, bHandled); break;
    case kRouteSize: lRes = OnSize(uMsg, wParam, lParam, bHandled); break;
    case kRouteMinMaxInfo: lRes = OnGetMinMaxInfo(uMsg, wParam, lParam, bHandled); break;
    case kRouteNcCalcSize: lRes = OnNcCalcSize(uMsg, wParam, lParam, bHandled); break;
    case kRouteNcHitTest: lRes = OnNcHitTest(uMsg, wParam, lParam, bHandled); break;
    case kRouteNcActivate: lRes = OnNcActivate(uMsg, wParam, lParam, bHandled); break;
    case kRouteNcDoubleClick: return 0;  // no maximise or restore from the caption
    case kRouteSysCommand: lRes = OnSysCommand(uMsg, wParam, lParam, bHandled); break;
    case kRouteTimer: lRes = OnTimer(uMsg, wParam, lParam, bHandled); break;
    default: lRes = HandleCustomMessage(uMsg, wParam, lParam, bHandled); break;
  }
  if (bHandled) return lRes;
  // The paint manager's handlers may close the window and so delete the frame.
  auto alive = m_pm.AliveToken();
  if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
  // The token is a local copy and can be read after the frame is deleted; from here on no member
  // may be touched once it is false.
  if (!*alive) return 0;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

// A frame must therefore be created with new and not be owned by anything else; pointers to it
// dangle once its window is destroyed.
void FrameSkeleton::OnFinalMessage(HWND) { delete this; }

void FrameSkeleton::Notify(TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_WINDOWINIT) {
    OnWindowInit(msg);
  } else if (msg.sType == DUI_MSGTYPE_CLICK) {
    OnClick(msg);
  } else if (msg.sType == DUI_MSGTYPE_SELECTCHANGED) {
    OnSelectChanged(msg);
  } else if (msg.sType == DUI_MSGTYPE_LINK) {
    OnLink(msg);
  }
}

// An override that replaces this must clear bHandled for each message it does not consume, or the
// paint manager never sees that message.
LRESULT FrameSkeleton::HandleCustomMessage(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

const std::vector<std::string>& FrameSkeleton::ClientClasses() const {
  static const std::vector<std::string> kClasses = {"ButtonUI", "OptionUI", "TextUI"};
  return kClasses;
}

void FrameSkeleton::SetControlText(const char* name, const std::string& text) {
  if (CControlUI* control = m_pm.FindControl(name)) control->SetText(text.c_str());
}

CTabLayoutUI* FrameSkeleton::FindTabLayout(const char* name) {
  CControlUI* control = m_pm.FindControl(name);
  return control != nullptr ? static_cast<CTabLayoutUI*>(control->GetInterface("TabLayout")) : nullptr;
}

void FrameSkeleton::ResizeWindow(int width, int height) {
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

// ---- the shared handlers -------------------------------------------------------------------------

LRESULT FrameSkeleton::OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  LONG_PTR style = ::GetWindowLongPtr(m_hWnd, GWL_STYLE);
  // WS_CAPTION includes the border bit, so the thin border goes together with the title bar.
  style &= ~static_cast<LONG_PTR>(WS_CAPTION);
  ::SetWindowLongPtr(m_hWnd, GWL_STYLE, style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  // The manager needs the window before the builder uses it to create the layout's controls.
  m_pm.Init(m_hWnd);
  const char* layout = LayoutFile();
  if (layout != nullptr && *layout != '\0') {
    CDialogBuilder builder;
    CDialogBuilderCallbackEx callback;
    // A layout the skin lacks leaves an empty window.
    if (CControlUI* root = builder.Create(layout, nullptr, &callback, &m_pm)) m_pm.AttachDialog(root);
  }
  m_pm.AddNotifier(this);
  // Runs last, when the layout is attached and the frame is already registered as notifier, so
  // overrides can look up controls and events they cause can reach Notify.
  InitWindow();
  bHandled = TRUE;
  return 0;
}

LRESULT FrameSkeleton::OnClose(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

// The rounded region is computed for one window size, so it is renewed on each WM_SIZE; the
// message then goes on, since the paint manager needs the new size too.
LRESULT FrameSkeleton::OnSize(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  DuiLib::RoundFrameCorners(m_pm, m_hWnd);
  bHandled = FALSE;
  return 0;
}

LRESULT FrameSkeleton::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
  MONITORINFO monitor;
  if (::GetMonitorInfo(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
    RECT work = monitor.rcWork;
    work.left -= monitor.rcMonitor.left;
    work.right -= monitor.rcMonitor.left;
    work.top -= monitor.rcMonitor.top;
    work.bottom -= monitor.rcMonitor.top;
    if (auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam)) {
      mmi->ptMaxPosition = POINT{work.left, work.top};
      mmi->ptMaxSize = POINT{work.right, work.bottom};
    }
  }
  bHandled = FALSE;
  return 0;
}

// Returning 0 for WM_NCCALCSIZE makes the proposed window rectangle the client area. WM_NCPAINT
// shares this row, so the default procedure does not draw a frame over the content.
LRESULT FrameSkeleton::OnNcCalcSize(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = TRUE;
  return 0;
}

LRESULT FrameSkeleton::OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
  // The message carries screen coordinates, which are negative on a monitor left of or above the
  // primary one; these macros keep the sign, which LOWORD and HIWORD would lose.
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ::ScreenToClient(m_hWnd, &pt);
  bHandled = TRUE;
  return CaptionHitTest(m_pm, pt, ClientClasses());
}

LRESULT FrameSkeleton::SizingBorderOrCaptionHit(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ::ScreenToClient(m_hWnd, &pt);
  // Zero means the point is not on the border. The border is asked first, so it wins where the
  // caption area reaches the window's edge.
  if (const LRESULT border = WindowSizingBorderHit(m_hWnd, m_pm.GetSizeBox(), pt)) {
    bHandled = TRUE;
    return border;
  }
  // The qualified call skips virtual dispatch, so an override of OnNcHitTest can call this helper
  // without recursing into itself.
  return FrameSkeleton::OnNcHitTest(uMsg, wParam, lParam, bHandled);
}

LRESULT FrameSkeleton::OnNcActivate(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  LRESULT result = 0;
  // bHandled is only ever cleared here; the handled case relies on the TRUE that HandleMessage
  // passes in.
  if (!DuiLib::KeepFrameActive(m_hWnd, wParam, &result)) bHandled = FALSE;
  return result;
}

LRESULT FrameSkeleton::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  if (wParam == SC_CLOSE) {
    if (SysCloseClosesOnly()) {
      Close(kSysCloseCode);
    } else {
      ::PostQuitMessage(0);
    }
    return 0;
  }
  // The default procedure is called directly and the result returned as handled, so the paint
  // manager does not see system commands.
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

LRESULT FrameSkeleton::OnTimer(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = TRUE;
  // Reporting the tick as handled keeps it from the paint manager, so a frame that adds
  // kRouteTimer without overriding this also cuts off timers the manager would serve.
  return 1;
}

void FrameSkeleton::OnSelectChanged(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  std::string name = msg.pSender->GetName();
  std::string parent = msg.pSender->GetParent() != nullptr ? std::string(msg.pSender->GetParent()->GetName()) : "";
  (void)name;
  (void)parent;
}
