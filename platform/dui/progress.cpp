#include "platform/dui/progress.h"

#include "platform/dui/control_util.h"
#include "platform/dui/paint_manager.h"

namespace DuiLib {

// ---- CProgressUI --------------------------------------------------------------------------------
LPCTSTR CProgressUI::GetClass() const { return "ProgressUI"; }
LPVOID CProgressUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "Progress")) return this;
  return CLabelUI::GetInterface(pstrName);
}
void CProgressUI::SetHorizontal(bool b) { m_bHorizontal = b; Invalidate(); }
void CProgressUI::SetMinValue(int n) { m_nMin = n; if (m_nMax < m_nMin) m_nMax = m_nMin; SetValue(m_nValue); }
void CProgressUI::SetMaxValue(int n) { m_nMax = n; if (m_nMin > m_nMax) m_nMin = m_nMax; SetValue(m_nValue); }
void CProgressUI::SetValue(int n) {
  m_nValue = std::clamp(n, m_nMin, m_nMax);
  Invalidate();
}
void CProgressUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  std::string n = Lower(pstrName);
  const char* v = pstrValue ? pstrValue : "";
  if (n == "hor") SetHorizontal(ParseBool(v));
  else if (n == "min") SetMinValue(ToInt(v));
  else if (n == "max") SetMaxValue(ToInt(v));
  else if (n == "value") SetValue(ToInt(v));
  else if (n == "forecolor") {
    m_dwForeColor = ParseColor(v);
    Invalidate();
  } else CLabelUI::SetAttribute(pstrName, pstrValue);
}
// The reached part is the fore image, or, for a bar that names none, a fill of its fore colour
// (the voice tests' play bars of some editions are drawn so).
void CProgressUI::PaintStatusImage(IRenderer& r) {
  if (m_nMax <= m_nMin || (m_sForeImage.empty() && m_dwForeColor == 0)) return;
  long long span = m_nMax - m_nMin;
  RECT rc = m_rcItem;
  if (m_bHorizontal) rc.right = rc.left + static_cast<LONG>((m_nValue - m_nMin) * static_cast<long long>(GetWidth()) / span);
  else rc.top = rc.bottom - static_cast<LONG>((m_nValue - m_nMin) * static_cast<long long>(GetHeight()) / span);
  if (IsRectEmpty(rc)) return;
  if (m_sForeImage.empty()) {
    r.FillRect(rc, m_dwForeColor);
    return;
  }
  std::string mod = RectDest(rc, m_rcItem);
  DrawImage(r, m_sForeImage, mod.c_str());
}

// ---- CSliderUI ----------------------------------------------------------------------------------
CSliderUI::CSliderUI() { m_uTextStyle = DT_SINGLELINE | DT_CENTER; }
LPCTSTR CSliderUI::GetClass() const { return "SliderUI"; }
LPVOID CSliderUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "Slider")) return this;
  return CProgressUI::GetInterface(pstrName);
}
UINT CSliderUI::GetControlFlags() const { return IsEnabled() ? UIFLAG_SETCURSOR : 0; }
void CSliderUI::SetEnabled(bool bEnable) {
  CControlUI::SetEnabled(bEnable);
  if (!IsEnabled()) m_uButtonState = 0;
}
RECT CSliderUI::GetThumbRect() const {
  long long span = std::max(1, m_nMax - m_nMin);
  if (m_bHorizontal) {
    int left = m_rcItem.left + static_cast<int>((m_nValue - m_nMin) * static_cast<long long>(GetWidth() - m_szThumb.cx) / span);
    int top = (m_rcItem.bottom + m_rcItem.top - m_szThumb.cy) / 2;
    return RECT{left, top, left + m_szThumb.cx, top + m_szThumb.cy};
  }
  int top = m_rcItem.bottom - m_szThumb.cy -
            static_cast<int>((m_nValue - m_nMin) * static_cast<long long>(GetHeight() - m_szThumb.cy) / span);
  int left = (m_rcItem.right + m_rcItem.left - m_szThumb.cx) / 2;
  return RECT{left, top, left + m_szThumb.cx, top + m_szThumb.cy};
}
int CSliderUI::ValueAt(POINT pt) const {
  long long span = m_nMax - m_nMin;
  if (m_bHorizontal) {
    int track = GetWidth() - m_szThumb.cx;
    if (track <= 0) return m_nMin;
    long long pos = pt.x - m_rcItem.left - m_szThumb.cx / 2;
    return std::clamp(static_cast<int>(m_nMin + pos * span / track), m_nMin, m_nMax);
  }
  int track = GetHeight() - m_szThumb.cy;
  if (track <= 0) return m_nMin;
  long long pos = m_rcItem.bottom - pt.y - m_szThumb.cy / 2;
  return std::clamp(static_cast<int>(m_nMin + pos * span / track), m_nMin, m_nMax);
}
void CSliderUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      if (IsEnabled()) {
        m_uButtonState |= UISTATE_CAPTURED;
        SetValue(ValueAt(event.ptMouse));
      }
      return;
    case UIEVENT_MOUSEMOVE:
      if (m_uButtonState & UISTATE_CAPTURED) SetValue(ValueAt(event.ptMouse));
      return;
    case UIEVENT_BUTTONUP:
      if (m_uButtonState & UISTATE_CAPTURED) {
        m_uButtonState &= ~UISTATE_CAPTURED;
        SetValue(ValueAt(event.ptMouse));
        if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_VALUECHANGED);
      }
      return;
    case UIEVENT_SCROLLWHEEL:
      if (IsEnabled()) {
        SetValue(m_nValue + (event.wParam == 0 ? m_nStep : -m_nStep));
        if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_VALUECHANGED);
      }
      return;
    case UIEVENT_MOUSEENTER:
      if (IsEnabled()) m_uButtonState |= UISTATE_HOT;
      CProgressUI::DoEvent(event);
      return;
    case UIEVENT_MOUSELEAVE:
      m_uButtonState &= ~UISTATE_HOT;
      CProgressUI::DoEvent(event);
      return;
    default:
      CProgressUI::DoEvent(event);
  }
}
void CSliderUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  std::string n = Lower(pstrName);
  const char* v = pstrValue ? pstrValue : "";
  if (n == "thumbimage") m_sThumbImage = v;
  else if (n == "thumbhotimage") m_sThumbHotImage = v;
  else if (n == "thumbpushedimage") m_sThumbPushedImage = v;
  else if (n == "thumbsize") SetThumbSize(ParseSize(v));
  else if (n == "step") SetChangeStep(ToInt(v));
  else CProgressUI::SetAttribute(pstrName, pstrValue);
}
void CSliderUI::PaintStatusImage(IRenderer& r) {
  CProgressUI::PaintStatusImage(r);
  RECT thumb = GetThumbRect();
  std::string mod = RectDest(thumb, m_rcItem);
  if ((m_uButtonState & UISTATE_CAPTURED) && DrawImage(r, m_sThumbPushedImage, mod.c_str())) return;
  if ((m_uButtonState & UISTATE_HOT) && DrawImage(r, m_sThumbHotImage, mod.c_str())) return;
  DrawImage(r, m_sThumbImage, mod.c_str());
}

}  // namespace DuiLib
