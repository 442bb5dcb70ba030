#include "platform/dui/button.h"

#include "platform/dui/control_util.h"
#include "platform/dui/paint_manager.h"

namespace DuiLib {

// ---- CButtonUI ----------------------------------------------------------------------------------
CButtonUI::CButtonUI() { m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER; }
LPCTSTR CButtonUI::GetClass() const { return "ButtonUI"; }
LPVOID CButtonUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "Button")) return this;
  return CLabelUI::GetInterface(pstrName);
}
UINT CButtonUI::GetControlFlags() const { return (IsKeyboardEnabled() ? UIFLAG_TABSTOP : 0) | (IsEnabled() ? UIFLAG_SETCURSOR : 0); }
bool CButtonUI::Activate() {
  if (!CControlUI::Activate()) return false;
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_CLICK);
  return true;
}
void CButtonUI::SetEnabled(bool bEnable) {
  CControlUI::SetEnabled(bEnable);
  if (!IsEnabled()) m_uButtonState = 0;
}
void CButtonUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_SETFOCUS:
    case UIEVENT_KILLFOCUS:
      CLabelUI::DoEvent(event);
      return;
    case UIEVENT_KEYDOWN:
      if (IsKeyboardEnabled() && (event.chKey == VK_SPACE || event.chKey == VK_RETURN)) Activate();
      return;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      if (PtInRect(m_rcItem, event.ptMouse) && IsEnabled()) {
        m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEMOVE:
      if (m_uButtonState & UISTATE_CAPTURED) {
        if (PtInRect(m_rcItem, event.ptMouse)) m_uButtonState |= UISTATE_PUSHED;
        else m_uButtonState &= ~UISTATE_PUSHED;
        Invalidate();
      }
      return;
    case UIEVENT_BUTTONUP:
      if (m_uButtonState & UISTATE_CAPTURED) {
        m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
        Invalidate();
        if (PtInRect(m_rcItem, event.ptMouse)) Activate();  // nothing of this control is used after
      }
      return;
    case UIEVENT_MOUSEENTER:
      if (IsEnabled()) {
        m_uButtonState |= UISTATE_HOT;
        Invalidate();
      }
      CLabelUI::DoEvent(event);
      return;
    case UIEVENT_MOUSELEAVE:
      if (IsEnabled()) {
        m_uButtonState &= ~UISTATE_HOT;
        Invalidate();
      }
      CLabelUI::DoEvent(event);
      return;
    default:
      CLabelUI::DoEvent(event);
  }
}
void CButtonUI::SetNormalImage(LPCTSTR p) { m_sNormalImage = p; Invalidate(); }
void CButtonUI::SetHotImage(LPCTSTR p) { m_sHotImage = p; Invalidate(); }
void CButtonUI::SetPushedImage(LPCTSTR p) { m_sPushedImage = p; Invalidate(); }
void CButtonUI::SetDisabledImage(LPCTSTR p) { m_sDisabledImage = p; Invalidate(); }
void CButtonUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  std::string n = Lower(pstrName);
  const char* v = pstrValue ? pstrValue : "";
  if (n == "normalimage") SetNormalImage(v);
  else if (n == "hotimage") SetHotImage(v);
  else if (n == "pushedimage") SetPushedImage(v);
  else if (n == "focusedimage") m_sFocusedImage = v;
  else if (n == "disabledimage") SetDisabledImage(v);
  else if (n == "hotforeimage") m_sHotForeImage = v;
  else if (n == "pushedforeimage") m_sPushedForeImage = v;
  else if (n == "hottextcolor") SetHotTextColor(ParseColor(v));
  else if (n == "pushedtextcolor") SetPushedTextColor(ParseColor(v));
  else if (n == "focusedtextcolor") m_dwFocusedTextColor = ParseColor(v);
  else if (n == "hotbkcolor") SetHotBkColor(ParseColor(v));
  else if (n == "disabledbkcolor") SetDisabledBkColor(ParseColor(v));
  else CLabelUI::SetAttribute(pstrName, pstrValue);
}
void CButtonUI::PaintBkColor(IRenderer& r) {
  if (!IsEnabled() && m_dwDisabledBkColor) {
    // the control's own shape (round corners, gradient off) in the disabled colour
    const DWORD saved = m_dwBackColor, saved2 = m_dwBackColor2;
    m_dwBackColor = m_dwDisabledBkColor;
    m_dwBackColor2 = 0;
    CLabelUI::PaintBkColor(r);
    m_dwBackColor = saved;
    m_dwBackColor2 = saved2;
    return;
  }
  if ((m_uButtonState & UISTATE_HOT) && m_dwHotBkColor) {
    r.FillRect(m_rcItem, m_dwHotBkColor);
    return;
  }
  CLabelUI::PaintBkColor(r);
}
void CButtonUI::PaintText(IRenderer& r) {
  DWORD saved = m_dwTextColor;
  if ((m_uButtonState & UISTATE_PUSHED) && m_dwPushedTextColor) m_dwTextColor = m_dwPushedTextColor;
  else if ((m_uButtonState & UISTATE_HOT) && m_dwHotTextColor) m_dwTextColor = m_dwHotTextColor;
  else if (IsFocused() && m_dwFocusedTextColor) m_dwTextColor = m_dwFocusedTextColor;
  CLabelUI::PaintText(r);
  m_dwTextColor = saved;
}
void CButtonUI::PaintStatusImage(IRenderer& r) {
  bool drawn = false;
  if (!IsEnabled()) drawn = DrawImage(r, m_sDisabledImage);
  else if (m_uButtonState & UISTATE_PUSHED) drawn = DrawImage(r, m_sPushedImage) || DrawImage(r, m_sHotImage);
  else if (m_uButtonState & UISTATE_HOT) drawn = DrawImage(r, m_sHotImage);
  else if (IsFocused()) drawn = DrawImage(r, m_sFocusedImage);
  if (!drawn) DrawImage(r, m_sNormalImage);
  if ((m_uButtonState & UISTATE_PUSHED) && DrawImage(r, m_sPushedForeImage)) return;
  if ((m_uButtonState & UISTATE_HOT) && DrawImage(r, m_sHotForeImage)) return;
  DrawImage(r, m_sForeImage);
}

// ---- COptionUI ----------------------------------------------------------------------------------
COptionUI::~COptionUI() {
  if (!m_sGroupName.empty() && m_pManager) m_pManager->RemoveOptionGroup(m_sGroupName.c_str(), this);
}
LPCTSTR COptionUI::GetClass() const { return "OptionUI"; }
LPVOID COptionUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "Option")) return this;
  return CButtonUI::GetInterface(pstrName);
}
void COptionUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  CButtonUI::SetManager(pManager, pParent, bInit);
  if (!m_sGroupName.empty() && m_pManager) {
    m_pManager->AddOptionGroup(m_sGroupName.c_str(), this);
    if (m_bSelected) {
      // an option joining a group selected keeps the group exclusive
      m_bSelected = false;
      Selected(true, false);
    }
  }
}
void COptionUI::SetGroup(LPCTSTR pStrGroupName) {
  CDuiString name(pStrGroupName);
  if (name == m_sGroupName) return;
  if (!m_sGroupName.empty() && m_pManager) m_pManager->RemoveOptionGroup(m_sGroupName.c_str(), this);
  m_sGroupName = name;
  if (!m_sGroupName.empty() && m_pManager) {
    m_pManager->AddOptionGroup(m_sGroupName.c_str(), this);
    if (m_bSelected) {
      m_bSelected = false;
      Selected(true, false);
    }
  }
}
void COptionUI::Selected(bool bSelected, bool bTriggerEvent) {
  if (m_bSelected == bSelected) return;
  m_bSelected = bSelected;
  if (m_bSelected) m_uButtonState |= UISTATE_SELECTED;
  else m_uButtonState &= ~UISTATE_SELECTED;
  if (m_bSelected && m_pManager && !m_sGroupName.empty()) {
    if (auto* group = m_pManager->GetOptionGroup(m_sGroupName.c_str())) {
      std::vector<CControlUI*> others = *group;
      for (CControlUI* c : others) {
        if (c == this) continue;
        if (auto* opt = static_cast<COptionUI*>(c->GetInterface("Option"))) opt->Selected(false, false);
      }
    }
  }
  Invalidate();
  if (bTriggerEvent && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_SELECTCHANGED);
}
bool COptionUI::Activate() {
  if (!CControlUI::Activate()) return false;
  std::shared_ptr<bool> alive = m_pManager ? m_pManager->AliveToken() : nullptr;
  if (!CButtonUI::Activate()) return false;  // "click" first
  if (alive && !*alive) return true;          // the frame went away while handling the click
  if (m_bIgnoreSelected) return true;
  if (!m_sGroupName.empty()) Selected(true);
  else Selected(!m_bSelected);
  return true;
}
void COptionUI::SetEnabled(bool bEnable) {
  CControlUI::SetEnabled(bEnable);
  if (!IsEnabled()) m_uButtonState = m_bSelected ? UISTATE_SELECTED : 0;
}
void COptionUI::SetSelectedImage(LPCTSTR p) { m_sSelectedImage = p; Invalidate(); }
SIZE COptionUI::EstimateSize(SIZE szAvailable) { return CButtonUI::EstimateSize(szAvailable); }
void COptionUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  std::string n = Lower(pstrName);
  const char* v = pstrValue ? pstrValue : "";
  if (n == "group") SetGroup(v);
  else if (n == "selected") Selected(ParseBool(v), false);
  else if (n == "ignoreselected") m_bIgnoreSelected = ParseBool(v);
  else if (n == "selectedimage") SetSelectedImage(v);
  else if (n == "selectedhotimage") m_sSelectedHotImage = v;
  else if (n == "selectedforeimage") m_sSelectedForeImage = v;
  else if (n == "selectedtextcolor") SetSelectedTextColor(ParseColor(v));
  else if (n == "selectedbkcolor") SetSelectedBkColor(ParseColor(v));
  else CButtonUI::SetAttribute(pstrName, pstrValue);
}
void COptionUI::PaintBkColor(IRenderer& r) {
  if (m_bSelected && m_dwSelectedBkColor) {
    r.FillRect(m_rcItem, m_dwSelectedBkColor);
    return;
  }
  CButtonUI::PaintBkColor(r);
}
void COptionUI::PaintStatusImage(IRenderer& r) {
  if (m_bSelected) {
    bool drawn = false;
    if (m_uButtonState & UISTATE_HOT) drawn = DrawImage(r, m_sSelectedHotImage);
    if (!drawn) drawn = DrawImage(r, m_sSelectedImage);
    if (drawn) {
      if (!DrawImage(r, m_sSelectedForeImage)) DrawImage(r, m_sForeImage);
      return;
    }
  }
  CButtonUI::PaintStatusImage(r);
}
void COptionUI::PaintText(IRenderer& r) {
  if (m_bSelected && m_dwSelectedTextColor) {
    DWORD saved = m_dwTextColor;
    m_dwTextColor = m_dwSelectedTextColor;
    CLabelUI::PaintText(r);
    m_dwTextColor = saved;
    return;
  }
  CButtonUI::PaintText(r);
}

}  // namespace DuiLib
