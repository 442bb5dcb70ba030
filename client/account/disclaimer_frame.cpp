#include "client/account/disclaimer_frame.h"

#include "client/db/user_tables.h"
#include "client/frame/sizing_border.h"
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
  if (const LRESULT border = WindowSizingBorderHit(m_hWnd, m_pm.GetSizeBox(), pt)) return border;
  static const std::vector<std::string> kClientClasses{"ButtonUI"};
  return CaptionHitTest(m_pm, pt, kClientClasses);
}
