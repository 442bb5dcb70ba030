/*
 * Lays out, paints and operates a scroll bar for the container that owns it. SetPos derives the
 * button and thumb rectangles from the bar's rectangle, range and position; DoEvent tests the
 * mouse against them and DoPaint draws into them. Mouse input does not write the position itself
 * but asks the owner to scroll. SetScrollRange and SetScrollPos rerun SetPos on the current
 * rectangle to keep the thumb in step.
 */
#include "platform/dui/scroll_bar.h"

#include "platform/dui/container.h"
#include "platform/dui/control_util.h"
#include "platform/dui/paint_manager.h"

namespace DuiLib {

// ---- CScrollBarUI -----------------------------------------------------------------------------
CScrollBarUI::CScrollBarUI() { m_cxyFixed = SIZE{16, 16}; }
LPCTSTR CScrollBarUI::GetClass() const { return "ScrollBarUI"; }
// The result is an untyped pointer made from CScrollBarUI*, so the caller must cast it back to
// exactly that type.
LPVOID CScrollBarUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "ScrollBar")) return this;
  return CControlUI::GetInterface(pstrName);
}
void CScrollBarUI::SetHorizontal(bool b) { m_bHorizontal = b; }
void CScrollBarUI::SetScrollRange(int nRange) {
  m_nRange = std::max(0, nRange);
  // Shrinking the range pulls the position down with it, which keeps 0 <= position <= range and
  // the thumb inside its track.
  if (m_nScrollPos > m_nRange) m_nScrollPos = m_nRange;
  SetPos(m_rcItem, false);
}
void CScrollBarUI::SetScrollPos(int nPos) {
  m_nScrollPos = Clamp(nPos, 0, m_nRange);
  SetPos(m_rcItem, false);
}
void CScrollBarUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  // Written for a vertical bar, its buttons at the top and bottom; a horizontal bar is turned.
  const bool t = m_bHorizontal;
  const RECT r = Turn(rc, t);
  int bh = Turn(SIZE{GetWidth(), GetHeight()}, t).cx;
  RECT b1 = m_bShowButton1 ? RECT{r.left, r.top, r.right, r.top + bh} : RECT{r.left, r.top, r.right, r.top};
  RECT b2 = m_bShowButton2 ? RECT{r.left, r.bottom - bh, r.right, r.bottom} : RECT{r.left, r.bottom, r.right, r.bottom};
  int track = b2.top - b1.bottom;
  int total = track + m_nRange;
  // The thumb's share of the track shrinks as the range grows, but not below the button length. A
  // vertical bar 16 wide and 232 high with both buttons has a track of 200; range 200 makes the
  // total 400 and the thumb 200 * 200 / 400 = 100. At position 50 it starts (200 - 100) * 50 / 200
  // = 25 below the first button.
  int thumb = total > 0 ? std::max(bh, track * track / std::max(1, total)) : track;
  // On a track shorter than the minimum length the thumb would otherwise run over the second
  // button.
  thumb = std::min(thumb, track);
  int y = b1.bottom + (m_nRange > 0 ? (track - thumb) * m_nScrollPos / m_nRange : 0);
  m_rcButton1 = Turn(b1, t);
  m_rcButton2 = Turn(b2, t);
  m_rcThumb = Turn(RECT{r.left, y, r.right, y + thumb}, t);
}
void CScrollBarUI::DoEvent(TEventUI& event) {
  if (!m_pOwner) {
    CControlUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      if (PtInRect(m_rcButton1, event.ptMouse)) {
        m_pOwner->LineUp();
      } else if (PtInRect(m_rcButton2, event.ptMouse)) {
        m_pOwner->LineDown();
      } else if (PtInRect(m_rcThumb, event.ptMouse)) {
        m_bDragging = true;
        m_uThumbState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        m_ptLastMouse = event.ptMouse;
        // A drag is measured from the position and point of the press, not from the last move, so
        // rounding does not add up.
        m_nLastScrollPos = m_nScrollPos;
      } else {
        SIZE p = m_pOwner->GetScrollPos();
        int page = m_bHorizontal ? m_pOwner->GetWidth() : m_pOwner->GetHeight();
        // A press on the track beside the thumb pages towards the mouse by the owner's full width
        // or height.
        bool before = m_bHorizontal ? event.ptMouse.x < m_rcThumb.left : event.ptMouse.y < m_rcThumb.top;
        (m_bHorizontal ? p.cx : p.cy) += before ? -page : page;
        m_pOwner->SetScrollPos(p);
      }
      return;
    case UIEVENT_MOUSEMOVE:
      if (PtInRect(m_rcThumb, event.ptMouse)) m_uThumbState |= UISTATE_HOT;
      else m_uThumbState &= ~UISTATE_HOT;
      if (m_bDragging) {
        // Here track is the free travel, the track less the thumb. With travel 100 and range 200,
        // moving 10 pixels scrolls 20 units from the start of the drag. The product is widened
        // because delta times range can overflow int, and zero travel is skipped to avoid dividing
        // by it.
        int track = m_bHorizontal ? (m_rcButton2.left - m_rcButton1.right) - (m_rcThumb.right - m_rcThumb.left)
                                  : (m_rcButton2.top - m_rcButton1.bottom) - (m_rcThumb.bottom - m_rcThumb.top);
        int delta = m_bHorizontal ? event.ptMouse.x - m_ptLastMouse.x : event.ptMouse.y - m_ptLastMouse.y;
        if (track > 0) {
          SIZE p = m_pOwner->GetScrollPos();
          int v = m_nLastScrollPos + static_cast<int>(static_cast<long long>(delta) * m_nRange / track);
          (m_bHorizontal ? p.cx : p.cy) = v;
          m_pOwner->SetScrollPos(p);
        }
      }
      return;
    case UIEVENT_BUTTONUP:
      m_bDragging = false;
      m_uThumbState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
      return;
    case UIEVENT_MOUSELEAVE:
      m_uThumbState &= ~UISTATE_HOT;
      return;
    case UIEVENT_SCROLLWHEEL:
      m_pOwner->DoEvent(event);
      return;
    default:
      CControlUI::DoEvent(event);
  }
}
void CScrollBarUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  // Names compare in lower case and a null value reads as empty. Order matters for range and
  // value: the value is clamped to the range of that moment, so value 150 set before range 200
  // ends as 100 under the default range.
  std::string n = Lower(pstrName);
  const char* v = pstrValue ? pstrValue : "";
  if (n == "button1normalimage") m_sButton1NormalImage = v;
  else if (n == "button1hotimage") m_sButton1HotImage = v;
  else if (n == "button1pushedimage") m_sButton1PushedImage = v;
  else if (n == "button2normalimage") m_sButton2NormalImage = v;
  else if (n == "button2hotimage") m_sButton2HotImage = v;
  else if (n == "button2pushedimage") m_sButton2PushedImage = v;
  else if (n == "thumbnormalimage") m_sThumbNormalImage = v;
  else if (n == "thumbhotimage") m_sThumbHotImage = v;
  else if (n == "thumbpushedimage") m_sThumbPushedImage = v;
  else if (n == "railnormalimage") m_sRailNormalImage = v;
  else if (n == "bknormalimage") m_sBkNormalImage = v;
  else if (n == "showbutton1") m_bShowButton1 = ParseBool(v);
  else if (n == "showbutton2") m_bShowButton2 = ParseBool(v);
  else if (n == "linesize") m_nLineSize = std::max(1, static_cast<int>(ParseRect(v).left));
  else if (n == "range") SetScrollRange(static_cast<int>(ParseRect(v).left));
  else if (n == "value") SetScrollPos(static_cast<int>(ParseRect(v).left));
  else CControlUI::SetAttribute(pstrName, pstrValue);
  // These change the bar's size or parts, so the owner is asked to lay out again.
  if (n == "width" || n == "height" || n == "showbutton1" || n == "showbutton2") {
    if (m_pOwner) m_pOwner->NeedUpdate();
  }
}
void CScrollBarUI::DoPaint(IRenderer& r, const RECT& rcPaint) {
  if (!IntersectRect(&m_rcPaint, rcPaint, m_rcItem)) return;
  PaintBkColor(r);
  DrawImage(r, m_sBkNormalImage);
  auto drawAt = [&](const CDuiString& img, const RECT& rc) {
    if (img.empty() || IsRectEmpty(rc)) return;
    char dest[96];
    // Destinations are relative to the bar: a thumb at x 300 in a bar that starts at 300 is
    // written as 0.
    std::snprintf(dest, sizeof dest, "dest='%d,%d,%d,%d'", static_cast<int>(rc.left - m_rcItem.left),
                  static_cast<int>(rc.top - m_rcItem.top), static_cast<int>(rc.right - m_rcItem.left),
                  static_cast<int>(rc.bottom - m_rcItem.top));
    DrawImage(r, img, dest);
  };
  if (m_bShowButton1) drawAt(m_sButton1NormalImage, m_rcButton1);
  if (m_bShowButton2) drawAt(m_sButton2NormalImage, m_rcButton2);
  drawAt(m_sThumbNormalImage, m_rcThumb);
}

}  // namespace DuiLib
