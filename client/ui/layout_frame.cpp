#include "client/ui/layout_frame.h"

#include <string>

#include "client/ui/dialog_builder_callback.h"

using namespace DuiLib;

LRESULT CLayoutFrame::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_CREATE) {
    m_pm.Init(m_hWnd);
    std::string layout = LayoutFile() != nullptr ? LayoutFile() : "";
    if (!layout.empty()) {
      CDialogBuilder builder;
      CDialogBuilderCallbackEx callback;
      if (CControlUI* root = builder.Create(layout.c_str(), nullptr, &callback, &m_pm)) m_pm.AttachDialog(root);
    }
    m_pm.AddNotifier(this);
    InitWindow();
    return 0;
  }
  LRESULT lRes = 0;
  if (OnMessage(uMsg, wParam, lParam, lRes)) return lRes;
  auto alive = m_pm.AliveToken();
  if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
  if (!*alive) return 0;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void CLayoutFrame::OnFinalMessage(HWND) { delete this; }
