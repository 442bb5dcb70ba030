#include "platform/dui/label.h"

#include <cctype>

#include "platform/dui/control_util.h"
#include "platform/dui/paint_manager.h"

namespace DuiLib {

namespace {
// "align" takes a horizontal word ("left", "center", "right") optionally joined with a vertical
// one ("top", "vcenter", "bottom"), as in "centerbottom" or "right top".
UINT ParseAlign(const char* v, UINT style) {
  std::string t = v ? v : "";
  for (auto& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto has = [&](const char* w) { return t.find(w) != std::string::npos; };
  std::string h = t;
  for (std::size_t at; (at = h.find("vcenter")) != std::string::npos;) h.erase(at, 7);
  style &= ~(DT_CENTER | DT_RIGHT);
  if (h.find("right") != std::string::npos) style |= DT_RIGHT;
  else if (h.find("center") != std::string::npos) style |= DT_CENTER;
  if (has("bottom")) style = (style & ~(DT_VCENTER | DT_BOTTOM)) | DT_BOTTOM;
  else if (has("vcenter")) style = (style & ~(DT_VCENTER | DT_BOTTOM)) | DT_VCENTER;
  else if (has("top")) style &= ~(DT_VCENTER | DT_BOTTOM);
  return style;
}
UINT ParseVAlign(const char* v, UINT style) {
  style &= ~(DT_VCENTER | DT_BOTTOM);
  if (EqualsNoCase(v, "vcenter") || EqualsNoCase(v, "center")) style |= DT_VCENTER;
  else if (EqualsNoCase(v, "bottom")) style |= DT_BOTTOM;
  return style;
}
}  // namespace

// ---- CLabelUI -----------------------------------------------------------------------------------
LPCTSTR CLabelUI::GetClass() const { return "LabelUI"; }
LPVOID CLabelUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "Label")) return this;
  return CControlUI::GetInterface(pstrName);
}
void CLabelUI::SetText(LPCTSTR pstrText) {
  CControlUI::SetText(pstrText);
  if (m_bAutoCalcWidth) NeedParentUpdate();
}
void CLabelUI::SetTextStyle(UINT uStyle) { m_uTextStyle = uStyle; Invalidate(); }
void CLabelUI::SetTextColor(DWORD c) { m_dwTextColor = c; Invalidate(); }
void CLabelUI::SetDisabledTextColor(DWORD c) { m_dwDisabledTextColor = c; Invalidate(); }
void CLabelUI::SetFont(int index) { m_iFont = index; if (m_bAutoCalcWidth) NeedParentUpdate(); Invalidate(); }
void CLabelUI::SetTextPadding(RECT rc) { m_rcTextPadding = rc; NeedParentUpdate(); }
void CLabelUI::SetShowHtml(bool b) { m_bShowHtml = b; Invalidate(); }
void CLabelUI::SetAutoCalcWidth(bool b) { m_bAutoCalcWidth = b; NeedParentUpdate(); }
bool CLabelUI::IsCursorInside() const {
  if (!m_pManager) return false;
  return PtInRect(m_rcItem, m_pManager->GetMousePos());
}
SIZE CLabelUI::EstimateSize(SIZE szAvailable) {
  if (!m_bAutoCalcWidth) return m_cxyFixed;
  LONG cx = 0;
  if (m_bShowHtml) {
    // the runs in their own fonts, on one line
    cx = FlowMarkup(RendererOf(m_pManager), m_pManager, m_sText, nullptr, RECT{0, 0, 0, 0}, DT_SINGLELINE, m_iFont, 0, 0, true,
                    false).width;
  } else {
    cx = RendererOf(m_pManager).MeasureText(m_sText, FontOf(m_pManager, m_iFont), 0).cx;
  }
  return SIZE{cx + m_rcTextPadding.left + m_rcTextPadding.right, m_cxyFixed.cy};
}
void CLabelUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  std::string n = Lower(pstrName);
  const char* v = pstrValue ? pstrValue : "";
  if (n == "align") SetTextStyle(ParseAlign(v, m_uTextStyle));
  else if (n == "valign") SetTextStyle(ParseVAlign(v, m_uTextStyle));
  else if (n == "endellipsis") SetTextStyle(ParseBool(v) ? (m_uTextStyle | DT_END_ELLIPSIS) : (m_uTextStyle & ~DT_END_ELLIPSIS));
  else if (n == "wordbreak" || n == "multiline") {
    if (ParseBool(v)) SetTextStyle((m_uTextStyle & ~DT_SINGLELINE) | DT_WORDBREAK);
    else SetTextStyle((m_uTextStyle & ~DT_WORDBREAK) | DT_SINGLELINE);
  } else if (n == "singleline") {
    if (ParseBool(v)) SetTextStyle((m_uTextStyle & ~DT_WORDBREAK) | DT_SINGLELINE);
    else SetTextStyle((m_uTextStyle & ~DT_SINGLELINE) | DT_WORDBREAK);
  } else if (n == "font") SetFont(ToInt(v));
  else if (n == "textcolor") SetTextColor(ParseColor(v));
  else if (n == "disabledtextcolor") SetDisabledTextColor(ParseColor(v));
  else if (n == "textpadding") SetTextPadding(ParseRect(v));
  else if (n == "showhtml") SetShowHtml(ParseBool(v));
  else if (n == "autocalcwidth") SetAutoCalcWidth(ParseBool(v));
  else CControlUI::SetAttribute(pstrName, pstrValue);
}
void CLabelUI::PaintText(IRenderer& r) {
  if (m_sText.empty()) return;
  DWORD color = IsEnabled() ? (m_dwTextColor ? m_dwTextColor : DefaultTextColor(m_pManager))
                            : (m_dwDisabledTextColor ? m_dwDisabledTextColor : DefaultDisabledColor(m_pManager));
  RECT rc = Shrink(m_rcItem, m_rcTextPadding);
  if (m_bShowHtml) {
    r.PushClip(rc);
    FlowMarkup(r, m_pManager, m_sText, nullptr, rc, m_uTextStyle, m_iFont, color,
               m_dwDisabledTextColor ? m_dwDisabledTextColor : DefaultDisabledColor(m_pManager), IsEnabled(), true);
    r.PopClip();
    return;
  }
  r.DrawText(rc, m_sText, FontOf(m_pManager, m_iFont), color, m_uTextStyle);
}
void CLabelUI::DoEvent(TEventUI& event) { CControlUI::DoEvent(event); }

}  // namespace DuiLib
