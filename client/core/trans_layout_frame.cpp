#include "client/core/trans_layout_frame.h"

#include "client/ui/dialog_builder_callback.h"
#include "platform/win/window.h"

using namespace DuiLib;

LRESULT CCommonFrameWnd::OnClose(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

LRESULT CCommonFrameWnd::OnSize(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

LRESULT CCommonFrameWnd::OnGetMinMaxInfo(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

LRESULT CCommonFrameWnd::OnNcCalcSize(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = TRUE;
  return 0;
}

LRESULT CCommonFrameWnd::OnNcActivate(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

LRESULT FrameSkeleton::OnSysCommand(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if ((wParam & 0xFFF0) == SC_CLOSE) {
    ::PostQuitMessage(0);
    bHandled = TRUE;
    return 0;
  }
  bHandled = TRUE;
  return ::DefWindowProc(hwnd, uMsg, wParam, lParam);
}

void FrameSkeleton::OnSelectChanged(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  std::string name = msg.pSender->GetName();
  (void)name;
}

LRESULT CTransLayoutFrameWnd::OnCreate() {
  LONG_PTR style = ::GetWindowLongPtr(m_hWnd, GWL_STYLE);
  style &= ~static_cast<LONG_PTR>(WS_CAPTION);
  ::SetWindowLongPtr(m_hWnd, GWL_STYLE, style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  m_pm.Init(m_hWnd);
  CDialogBuilder builder;
  CDialogBuilderCallbackEx callback;
  CControlUI* root = builder.Create("Layout\\Assist\\Assist_TransLayout.xml", nullptr, &callback, &m_pm);
  // A layout that cannot be read leaves an empty window.
  if (root != nullptr) m_pm.AttachDialog(root);
  m_pm.AddNotifier(this);
  return 0;
}

LRESULT CTransLayoutFrameWnd::OnNcHitTest(LPARAM lParam) {
  POINT pt;
  pt.x = static_cast<short>(lParam & 0xFFFF);
  pt.y = static_cast<short>((lParam >> 16) & 0xFFFF);
  ::ScreenToClient(m_hWnd, &pt);
  return CaptionHitTest(m_pm, pt);
}

LRESULT CTransLayoutFrameWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  LRESULT lRes = 0;
  BOOL bHandled = TRUE;
  switch (uMsg) {
    case WM_CREATE:
      lRes = OnCreate();
      break;
    case WM_DESTROY:
    case WM_CLOSE:
      lRes = CCommonFrameWnd::OnClose(uMsg, wParam, lParam, bHandled);
      break;
    case WM_SIZE:
      lRes = CCommonFrameWnd::OnSize(uMsg, wParam, lParam, bHandled);
      break;
    case WM_GETMINMAXINFO:
      lRes = CCommonFrameWnd::OnGetMinMaxInfo(uMsg, wParam, lParam, bHandled);
      break;
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
      lRes = CCommonFrameWnd::OnNcCalcSize(uMsg, wParam, lParam, bHandled);
      break;
    case WM_NCHITTEST:
      lRes = OnNcHitTest(lParam);
      break;
    case WM_NCACTIVATE:
      lRes = CCommonFrameWnd::OnNcActivate(uMsg, wParam, lParam, bHandled);
      break;
    case WM_NCLBUTTONDBLCLK:
      return 0;  // a double click on the caption never maximises
    case WM_SYSCOMMAND:
      lRes = FrameSkeleton::OnSysCommand(m_hWnd, uMsg, wParam, lParam, bHandled);
      break;
    case WM_CLOSE_TRANS_LAYOUT:
      Close(1);
      break;
    default:
      bHandled = FALSE;
  }
  if (bHandled) return lRes;
  auto alive = m_pm.AliveToken();
  if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
  if (!*alive) return 0;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void CTransLayoutFrameWnd::Notify(TNotifyUI& msg) {
  if (msg.sType == "click") {
    if (msg.pSender != nullptr && msg.pSender->GetName() == "ScoreTipCloseBtn") Close(1);
  } else if (msg.sType == "selectchanged") {
    FrameSkeleton::OnSelectChanged(msg);
  }
}

void CTransLayoutFrameWnd::OnFinalMessage(HWND) { delete this; }
