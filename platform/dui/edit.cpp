#include "platform/dui/edit.h"

#include "platform/dui/control_util.h"
#include "platform/dui/paint_manager.h"

namespace DuiLib {

// ---- CEditUI ------------------------------------------------------------------------------------
CEditUI::CEditUI() { m_uTextStyle = DT_SINGLELINE | DT_VCENTER; }
LPCTSTR CEditUI::GetClass() const { return "EditUI"; }
LPVOID CEditUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "Edit")) return this;
  return CLabelUI::GetInterface(pstrName);
}
UINT CEditUI::GetControlFlags() const { return IsEnabled() ? (UIFLAG_SETCURSOR | UIFLAG_TABSTOP) : 0; }
void CEditUI::SetText(LPCTSTR pstrText) {
  std::string s = pstrText ? pstrText : "";
  while (m_uMaxChar > 0 && Utf8Count(s) > m_uMaxChar) PopUtf8(s);
  CLabelUI::SetText(s.c_str());
}
void CEditUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_KEYDOWN) {
    if (event.wParam == VK_RETURN) {
      if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_RETURN);
      return;
    }
    if (event.wParam == VK_BACK && !m_bReadOnly && IsEnabled() && !m_sText.empty()) {
      PopUtf8(m_sText);
      Invalidate();
      if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
      return;
    }
    return;
  }
  if (event.Type == UIEVENT_CHAR) {
    unsigned cp = static_cast<unsigned>(event.wParam);
    if (m_bReadOnly || !IsEnabled() || cp < 0x20 || cp == 0x7F) return;
    if (m_bNumberOnly && (cp < '0' || cp > '9')) return;
    if (m_uMaxChar > 0 && Utf8Count(m_sText) >= m_uMaxChar) return;
    AppendUtf8(m_sText, cp);
    Invalidate();
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
    return;
  }
  CLabelUI::DoEvent(event);
}
void CEditUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  std::string n = Lower(pstrName);
  const char* v = pstrValue ? pstrValue : "";
  if (n == "readonly") SetReadOnly(ParseBool(v));
  else if (n == "password") SetPasswordMode(ParseBool(v));
  else if (n == "numberonly") SetNumberOnly(ParseBool(v));
  else if (n == "maxchar") SetMaxChar(static_cast<UINT>(std::max(0, ToInt(v))));
  else if (n == "prompttext") SetPromptText(v);
  else if (n == "promptcolor") m_dwPromptColor = ParseColor(v);
  else if (n == "normalimage") m_sNormalImage = v;
  else if (n == "hotimage") m_sHotImage = v;
  else if (n == "focusedimage") m_sFocusedImage = v;
  else if (n == "disabledimage") m_sDisabledImage = v;
  else CLabelUI::SetAttribute(pstrName, pstrValue);
}
void CEditUI::PaintStatusImage(IRenderer& r) {
  if (!IsEnabled() && DrawImage(r, m_sDisabledImage)) return;
  if (IsFocused() && DrawImage(r, m_sFocusedImage)) return;
  DrawImage(r, m_sNormalImage);
}
void CEditUI::PaintText(IRenderer& r) {
  RECT rc = Shrink(m_rcItem, m_rcTextPadding);
  if (m_sText.empty()) {
    if (!m_sPrompt.empty() && !IsFocused())
      r.DrawText(rc, m_sPrompt, FontOf(m_pManager, m_iFont), m_dwPromptColor ? m_dwPromptColor : 0xFFA0A0A0, m_uTextStyle);
    return;
  }
  std::string shown = m_bPasswordMode ? std::string(Utf8Count(m_sText), '*') : std::string(m_sText);
  DWORD color = IsEnabled() ? (m_dwTextColor ? m_dwTextColor : DefaultTextColor(m_pManager))
                            : (m_dwDisabledTextColor ? m_dwDisabledTextColor : DefaultDisabledColor(m_pManager));
  r.DrawText(rc, shown, FontOf(m_pManager, m_iFont), color, m_uTextStyle);
}

// ---- CRichEditUI --------------------------------------------------------------------------------
CRichEditUI::CRichEditUI() = default;
LPCTSTR CRichEditUI::GetClass() const { return "RichEditUI"; }
LPVOID CRichEditUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "RichEdit")) return this;
  return CContainerUI::GetInterface(pstrName);
}
UINT CRichEditUI::GetControlFlags() const { return IsEnabled() ? UIFLAG_SETCURSOR | UIFLAG_TABSTOP : 0; }
void CRichEditUI::SetText(LPCTSTR pstrText) {
  m_sText = pstrText;
  NeedUpdate();
  if (m_bAutoVScroll) EndDown();
}
void CRichEditUI::AppendText(LPCTSTR pstrText) {
  m_sText += pstrText ? pstrText : "";
  NeedUpdate();
  if (m_bAutoVScroll) EndDown();
}
void CRichEditUI::EndDown() {
  SetPos(m_rcItem, false);
  SIZE range = GetScrollRange();
  SetScrollPos(SIZE{0, range.cy});
}
void CRichEditUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_CHAR && !m_bReadOnly && IsEnabled()) {
    unsigned cp = static_cast<unsigned>(event.wParam);
    if (cp == '\r' && m_bWantReturn) cp = '\n';
    if (cp >= 0x20 || cp == '\n') {
      AppendUtf8(m_sText, cp);
      NeedUpdate();
      if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
    }
    return;
  }
  if (event.Type == UIEVENT_KEYDOWN) {
    if (event.wParam == VK_RETURN && !m_bWantReturn && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_RETURN);
    if (event.wParam == VK_BACK && !m_bReadOnly && IsEnabled() && !m_sText.empty()) {
      PopUtf8(m_sText);
      NeedUpdate();
      if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
    }
    return;
  }
  CContainerUI::DoEvent(event);
}
void CRichEditUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  RECT in{rc.left + m_rcInset.left, rc.top + m_rcInset.top, rc.right - m_rcInset.right, rc.bottom - m_rcInset.bottom};
  int width = in.right - in.left - (m_pVerticalScrollBar ? m_pVerticalScrollBar->GetFixedWidth() : 0);
  m_cyText = m_sText.empty() ? 0 : static_cast<int>(RendererOf(m_pManager).MeasureText(m_sText, FontOf(m_pManager, m_iFont), std::max(1, width)).cy);
  ProcessScrollBar(m_rcItem, 0, m_cyText);
}
void CRichEditUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  std::string n = Lower(pstrName);
  const char* v = pstrValue ? pstrValue : "";
  if (n == "readonly") SetReadOnly(ParseBool(v));
  else if (n == "autovscroll") m_bAutoVScroll = ParseBool(v);
  else if (n == "wantreturn") m_bWantReturn = ParseBool(v);
  else if (n == "textcolor") SetTextColor(ParseColor(v));
  else if (n == "font") SetFont(ToInt(v));
  else if (n == "text") SetText(v);
  else if (n == "multiline" || n == "rich" || n == "autoshowscroll" || n == "autohscroll") {
    // always multi-line plain text with a scroll bar shown when needed
  } else CContainerUI::SetAttribute(pstrName, pstrValue);
}
void CRichEditUI::DoPaint(IRenderer& r, const RECT& rcPaint) {
  RECT tmp;
  if (!IntersectRect(&tmp, rcPaint, m_rcItem)) return;
  CControlUI::DoPaint(r, rcPaint);
  if (!m_sText.empty()) {
    RECT in = ContentRect(m_rcItem);
    r.PushClip(in);
    RECT rcText{in.left, in.top - GetScrollPos().cy, in.right, in.top - GetScrollPos().cy + m_cyText};
    DWORD color = m_dwTextColor ? m_dwTextColor : DefaultTextColor(m_pManager);
    r.DrawText(rcText, m_sText, FontOf(m_pManager, m_iFont), color, DT_WORDBREAK);
    r.PopClip();
  }
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) m_pVerticalScrollBar->DoPaint(r, rcPaint);
}

}  // namespace DuiLib
