#include "client/account/disclaimer_frame.h"

#include "client/db/user_tables.h"
#include "platform/dui/dui.h"

using namespace DuiLib;

void CDisclaimerFrame::InitWindow() {
  if (CTabLayoutUI* tab = FindTabLayout("tab")) tab->SelectItem(m_page);
}

void CDisclaimerFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr || std::string(msg.pSender->GetName()) != "confirm") return;
  CControlUI* control = m_pm.FindControl("no_remind");
  auto* noRemind = control != nullptr ? static_cast<COptionUI*>(control->GetInterface("Option")) : nullptr;
  // The row the opener reads: section the kind, entry "ConfirmDisclaimer".
  if (noRemind != nullptr && noRemind->IsSelected()) CConfigTable::SetValueNow(m_kind.c_str(), "ConfirmDisclaimer", "1");
  Close(1);
}

LRESULT CDisclaimerFrame::OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ::ScreenToClient(m_hWnd, &pt);
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  if (!::IsZoomed(m_hWnd)) {
    const RECT box = m_pm.GetSizeBox();
    const bool left = pt.x < client.left + box.left;
    const bool right = pt.x >= client.right - box.right;
    if (pt.y < client.top + box.top) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
    if (pt.y >= client.bottom - box.bottom) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
  }
  static const std::vector<std::string> kClientClasses{"ButtonUI"};
  return CaptionHitTest(m_pm, pt, kClientClasses);
}
