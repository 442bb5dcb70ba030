/*
 * Implements the base control's stored state, attribute parsing, event handling and painting.
 * Setters that affect look or size write a field and then ask for a repaint through Invalidate or
 * a new layout through NeedParentUpdate; both reach the manager when one is attached. Layout comes
 * back through SetPos, which stores the rectangle that hit tests, invalidation and DoPaint use.
 * Markup enters through ApplyAttributeList, which splits it into pairs for SetAttribute, which in
 * turn calls the typed setters. Events that DoEvent does not consume climb the parent chain.
 */
#include "platform/dui/control.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/dui/paint_manager.h"

namespace DuiLib {

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
  // Derived destructors have already run here, so a virtual call made on this control during
  // ReapObjects reaches only the CControlUI version.
  if (m_pManager) m_pManager->ReapObjects(this);
}

CDuiString CControlUI::GetName() const { return m_sName; }
void CControlUI::SetName(LPCTSTR pstrName) { m_sName = pstrName; }
LPCTSTR CControlUI::GetClass() const { return "ControlUI"; }
LPVOID CControlUI::GetInterface(LPCTSTR pstrName) {
  // The pointer is returned as a CControlUI* inside a void*, so the caller must cast it back to
  // exactly that type.
  if (EqualsNoCase(pstrName, "Control")) return this;
  return nullptr;
}
UINT CControlUI::GetControlFlags() const { return 0; }
// Has no side effect here: the result only tells whether the control is in a state to be
// activated.
bool CControlUI::Activate() { return IsVisible() && IsEnabled(); }
CPaintManagerUI* CControlUI::GetManager() const { return m_pManager; }
void CControlUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  // The old manager must be told before m_pManager is overwritten, since afterwards nothing here
  // can reach it. Setting the same manager again skips this.
  if (m_pManager && m_pManager != pManager) m_pManager->ReapObjects(this);
  m_pManager = pManager;
  m_pParent = pParent;
  // Both pointers are already stored, so DoInit overrides can use them. A control set without a
  // parent, such as a root, is not initialised from here.
  if (bInit && m_pParent) Init();
}
CControlUI* CControlUI::GetParent() const { return m_pParent; }

CDuiString CControlUI::GetText() const { return m_sText; }
void CControlUI::SetText(LPCTSTR pstrText) {
  CDuiString s(pstrText);
  // Setting equal text costs no repaint. A real change asks only for a repaint, not for a new
  // layout.
  if (m_sText == s) return;
  m_sText = s;
  Invalidate();
}
CDuiString CControlUI::GetToolTip() const { return m_sToolTip; }
void CControlUI::SetToolTip(LPCTSTR pstrText) { m_sToolTip = pstrText; }
CDuiString CControlUI::GetUserData() const { return m_sUserData; }
void CControlUI::SetUserData(LPCTSTR pstrText) { m_sUserData = pstrText; }
UINT_PTR CControlUI::GetTag() const { return m_pTag; }
void CControlUI::SetTag(UINT_PTR pTag) { m_pTag = pTag; }
CDuiString CControlUI::GetVirtualWnd() const { return m_sVirtualWnd; }
void CControlUI::SetVirtualWnd(LPCTSTR pstrValue) { m_sVirtualWnd = pstrValue; }

void CControlUI::SetBkColor(DWORD c) { m_dwBackColor = c; Invalidate(); }
void CControlUI::SetBkColor2(DWORD c) { m_dwBackColor2 = c; Invalidate(); }
void CControlUI::SetBorderColor(DWORD c) { m_dwBorderColor = c; Invalidate(); }
void CControlUI::SetFocusBorderColor(DWORD c) { m_dwFocusBorderColor = c; Invalidate(); }
void CControlUI::SetBorderSize(RECT rc) { m_rcBorderSize = rc; Invalidate(); }
void CControlUI::SetBorderSize(int iSize) { SetBorderSize(RECT{iSize, iSize, iSize, iSize}); }
void CControlUI::SetBorderRound(SIZE cxyRound) { m_cxyBorderRound = cxyRound; Invalidate(); }
void CControlUI::SetBkImage(LPCTSTR p) { m_sBkImage = p; Invalidate(); }
void CControlUI::SetForeImage(LPCTSTR p) { m_sForeImage = p; Invalidate(); }

bool CControlUI::DrawImage(IRenderer& r, const CDuiString& sImage, LPCTSTR pStrModify) {
  if (sImage.empty()) return false;
  TDrawInfo info;
  if (!ParseDrawInfo(sImage, &info)) return false;
  // The modifier is parsed as a full description with the same file name put in front. Only its
  // dest and source rectangles are taken over, and only when present; everything else stays as
  // sImage gave it.
  if (pStrModify && *pStrModify) {
    TDrawInfo mod;
    std::string m = std::string("file='") + info.sFile + "' " + pStrModify;
    if (ParseDrawInfo(m, &mod)) {
      if (mod.bDest) { info.rcDest = mod.rcDest; info.bDest = true; }
      if (mod.bSource) { info.rcSource = mod.rcSource; info.bSource = true; }
    }
  }
  if (info.sFile.empty()) return false;
  RECT rc = m_rcItem;
  if (info.bDest) {
    // The dest rectangle is relative to the control's top-left corner. With the item at
    // (10,20)-(110,60), a dest of 5,5,200,20 becomes (15,25)-(210,40), and the right edge is then
    // cut to 110.
    rc = RECT{m_rcItem.left + info.rcDest.left, m_rcItem.top + info.rcDest.top, m_rcItem.left + info.rcDest.right,
              m_rcItem.top + info.rcDest.bottom};
    if (rc.right > m_rcItem.right) rc.right = m_rcItem.right;
    if (rc.bottom > m_rcItem.bottom) rc.bottom = m_rcItem.bottom;
  }
  if (IsRectEmpty(rc)) return false;
  return r.DrawImage(rc, CPaintManagerUI::ResolveResourceFile(info.sFile), info);
}

const RECT& CControlUI::GetPos() const { return m_rcItem; }
void CControlUI::SetPos(RECT rc, bool bNeedInvalidate) {
  // An inverted rectangle collapses to zero size at its left or top edge, so GetWidth and
  // GetHeight are not negative after this call: left 50 and right 30 gives right 50.
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  // Invalidated once with the old rectangle and once with the new one, so that the area the
  // control leaves is repainted too.
  if (bNeedInvalidate) Invalidate();
  m_rcItem = rc;
  // Receiving a position is what ends a pending update; an override that does not call this
  // version must clear the flag itself.
  m_bUpdateNeeded = false;
  if (bNeedInvalidate) Invalidate();
}
int CControlUI::GetWidth() const { return m_rcItem.right - m_rcItem.left; }
int CControlUI::GetHeight() const { return m_rcItem.bottom - m_rcItem.top; }
int CControlUI::GetX() const { return m_rcItem.left; }
int CControlUI::GetY() const { return m_rcItem.top; }
RECT CControlUI::GetPadding() const { return m_rcPadding; }
void CControlUI::SetPadding(RECT rc) { m_rcPadding = rc; NeedParentUpdate(); }
SIZE CControlUI::GetFixedXY() const { return SIZE{m_rcFloat.left, m_rcFloat.top}; }
void CControlUI::SetFixedXY(SIZE szXY) {
  // Moves the float rectangle and keeps its size: 10,10,60,30 moved to (100,5) becomes
  // 100,5,150,25. m_cxyFixed is therefore still right and is left alone.
  LONG w = m_rcFloat.right - m_rcFloat.left, h = m_rcFloat.bottom - m_rcFloat.top;
  m_rcFloat = RECT{szXY.cx, szXY.cy, szXY.cx + w, szXY.cy + h};
  NeedParentUpdate();
}
void CControlUI::SetFloatPos(RECT rc) {
  m_rcFloat = rc;
  // The fixed size follows the rectangle, so 10,10,60,30 gives 50 by 20. An inverted rectangle
  // gives 0 on that axis, while m_rcFloat keeps the values as passed.
  m_cxyFixed = SIZE{std::max<LONG>(0, rc.right - rc.left), std::max<LONG>(0, rc.bottom - rc.top)};
  NeedParentUpdate();
}
int CControlUI::GetFixedWidth() const { return m_cxyFixed.cx; }
// Negative sizes are ignored and the earlier value stays; the other size and limit setters below
// follow the same rule.
void CControlUI::SetFixedWidth(int cx) { if (cx < 0) return; m_cxyFixed.cx = cx; NeedParentUpdate(); }
int CControlUI::GetFixedHeight() const { return m_cxyFixed.cy; }
void CControlUI::SetFixedHeight(int cy) { if (cy < 0) return; m_cxyFixed.cy = cy; NeedParentUpdate(); }
int CControlUI::GetMinWidth() const { return m_cxyMin.cx; }
void CControlUI::SetMinWidth(int cx) { if (cx < 0) return; m_cxyMin.cx = cx; NeedParentUpdate(); }
int CControlUI::GetMaxWidth() const { return m_cxyMax.cx; }
void CControlUI::SetMaxWidth(int cx) { if (cx < 0) return; m_cxyMax.cx = cx; NeedParentUpdate(); }
int CControlUI::GetMinHeight() const { return m_cxyMin.cy; }
void CControlUI::SetMinHeight(int cy) { if (cy < 0) return; m_cxyMin.cy = cy; NeedParentUpdate(); }
int CControlUI::GetMaxHeight() const { return m_cxyMax.cy; }
void CControlUI::SetMaxHeight(int cy) { if (cy < 0) return; m_cxyMax.cy = cy; NeedParentUpdate(); }
// The available size is ignored and the minimum and maximum are not applied, so whoever lays out
// the control has to enforce those limits.
SIZE CControlUI::EstimateSize(SIZE) { return m_cxyFixed; }

bool CControlUI::IsVisible() const { return m_bVisible && m_bInternVisible; }
void CControlUI::SetVisible(bool bVisible) {
  if (m_bVisible == bVisible) return;
  // Effective visibility also depends on m_bInternVisible, so it is compared before and after.
  // Changing the flag while the control is internally hidden alters nothing on screen and asks for
  // no layout.
  bool wasVisible = IsVisible();
  m_bVisible = bVisible;
  // A hidden control must not keep the keyboard focus. m_bFocused is not cleared here; that
  // happens when the control receives UIEVENT_KILLFOCUS.
  if (m_bFocused && !bVisible && m_pManager) m_pManager->SetFocus(nullptr);
  if (IsVisible() != wasVisible) NeedParentUpdate();
}
void CControlUI::SetInternVisible(bool bVisible) {
  // Unlike SetVisible, this requests neither layout nor repaint, so the caller has to arrange
  // that.
  m_bInternVisible = bVisible;
  if (!bVisible && m_bFocused && m_pManager) m_pManager->SetFocus(nullptr);
}
bool CControlUI::IsEnabled() const { return m_bEnabled; }
void CControlUI::SetEnabled(bool bEnable) {
  if (m_bEnabled == bEnable) return;
  m_bEnabled = bEnable;
  Invalidate();
}
bool CControlUI::IsMouseEnabled() const { return m_bMouseEnabled; }
void CControlUI::SetMouseEnabled(bool bEnable) { m_bMouseEnabled = bEnable; }
bool CControlUI::IsKeyboardEnabled() const { return m_bKeyboardEnabled; }
void CControlUI::SetKeyboardEnabled(bool bEnable) { m_bKeyboardEnabled = bEnable; }
bool CControlUI::IsFocused() const { return m_bFocused; }
void CControlUI::SetFocus() {
  if (m_pManager) m_pManager->SetFocus(this);
}
bool CControlUI::IsFloat() const { return m_bFloat; }
void CControlUI::SetFloat(bool bFloat) {
  if (m_bFloat == bFloat) return;
  m_bFloat = bFloat;
  NeedParentUpdate();
}

CControlUI* CControlUI::FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) {
  // Cheap state filters run before Proc, and a failed one ends the search with null. With
  // UIFIND_HITTEST, pData must point to a POINT, because it is read as one here; Proc receives the
  // same pointer.
  if ((uFlags & UIFIND_VISIBLE) && !IsVisible()) return nullptr;
  if ((uFlags & UIFIND_ENABLED) && !IsEnabled()) return nullptr;
  if ((uFlags & UIFIND_HITTEST) && (!m_bMouseEnabled || !PtInRect(m_rcItem, *static_cast<POINT*>(pData)))) return nullptr;
  return Proc(this, pData);
}

void CControlUI::Invalidate() {
  if (!IsVisible()) return;
  if (m_pManager) m_pManager->Invalidate(m_rcItem);
}
void CControlUI::NeedUpdate() {
  // A hidden control is not marked, so m_bUpdateNeeded keeps its old value until NeedUpdate is
  // called while it is visible.
  if (!IsVisible()) return;
  m_bUpdateNeeded = true;
  Invalidate();
  if (m_pManager) m_pManager->NeedUpdate();
}
void CControlUI::NeedParentUpdate() {
  if (m_pParent) {
    // The parent is asked because a change of size or visibility can move siblings. It also
    // repaints the space of a control that was just hidden, whose own Invalidate would return at
    // once.
    m_pParent->NeedUpdate();
    m_pParent->Invalidate();
  } else {
    NeedUpdate();
  }
  // Called again here because NeedUpdate returns early for a hidden control or parent, and the
  // manager would otherwise not hear of the change.
  if (m_pManager) m_pManager->NeedUpdate();
}

void CControlUI::Init() { DoInit(); }
void CControlUI::DoInit() {}

void CControlUI::Event(TEventUI& event) { DoEvent(event); }

void CControlUI::DoEvent(TEventUI& event) {
  // Consumed without action, so a cursor request does not climb to the parent.
  if (event.Type == UIEVENT_SETCURSOR) return;
  if (event.Type == UIEVENT_SETFOCUS) {
    m_bFocused = true;
    Invalidate();
    return;
  }
  if (event.Type == UIEVENT_KILLFOCUS) {
    m_bFocused = false;
    Invalidate();
    return;
  }
  if (event.Type == UIEVENT_TIMER) {
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TIMER, event.wParam, event.lParam);
    return;
  }
  if (event.Type == UIEVENT_MOUSEENTER || event.Type == UIEVENT_MOUSELEAVE) {
    // A disabled control sends no notification, but the event still stops here, so a parent is not
    // told that the mouse entered it because of a child.
    if (IsEnabled() && m_pManager)
      m_pManager->SendNotify(this, event.Type == UIEVENT_MOUSEENTER ? DUI_MSGTYPE_MOUSEENTER : DUI_MSGTYPE_MOUSELEAVE,
                             event.wParam, event.lParam);
    return;
  }
  // Goes to the parent's DoEvent, not its Event, so an override of Event does not see events
  // passed up from children this way.
  if (m_pParent) m_pParent->DoEvent(event);
}

void CControlUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  std::string n = pstrName ? pstrName : "";
  // Names match in any letter case, while values are passed on unchanged. The unsigned char cast
  // is needed because tolower is undefined for negative values other than EOF.
  for (auto& ch : n) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  const char* v = pstrValue ? pstrValue : "";
  if (n == "pos") {
    SetFloatPos(ParseRect(v));
  } else if (n == "padding") {
    SetPadding(ParseRect(v));
  } else if (n == "bkcolor" || n == "bkcolor1") {
    SetBkColor(ParseColor(v));
  } else if (n == "bkcolor2") {
    SetBkColor2(ParseColor(v));
  } else if (n == "bordercolor") {
    SetBorderColor(ParseColor(v));
  } else if (n == "focusbordercolor") {
    SetFocusBorderColor(ParseColor(v));
  } else if (n == "bordersize") {
    // A comma selects four separate edge widths; a value without one is a single width for all
    // edges.
    if (std::strchr(v, ',')) SetBorderSize(ParseRect(v));
    else SetBorderSize(static_cast<int>(ParseRect(v).left));
  } else if (n == "borderround") {
    SetBorderRound(ParseSize(v));
  } else if (n == "bkimage") {
    SetBkImage(v);
  } else if (n == "foreimage") {
    SetForeImage(v);
  } else if (n == "width") {
    SetFixedWidth(static_cast<int>(ParseRect(v).left));
  } else if (n == "height") {
    SetFixedHeight(static_cast<int>(ParseRect(v).left));
  } else if (n == "minwidth") {
    SetMinWidth(static_cast<int>(ParseRect(v).left));
  } else if (n == "minheight") {
    SetMinHeight(static_cast<int>(ParseRect(v).left));
  } else if (n == "maxwidth") {
    SetMaxWidth(static_cast<int>(ParseRect(v).left));
  } else if (n == "maxheight") {
    SetMaxHeight(static_cast<int>(ParseRect(v).left));
  } else if (n == "name") {
    SetName(v);
  } else if (n == "text") {
    SetText(v);
  } else if (n == "tooltip") {
    SetToolTip(v);
  } else if (n == "userdata") {
    SetUserData(v);
  } else if (n == "enabled" || n == "enable") {
    SetEnabled(ParseBool(v));
  } else if (n == "mouse") {
    SetMouseEnabled(ParseBool(v));
  } else if (n == "keyboard") {
    SetKeyboardEnabled(ParseBool(v));
  } else if (n == "visible") {
    SetVisible(ParseBool(v));
  } else if (n == "float") {
    SetFloat(ParseBool(v));
  } else if (n == "virtualwnd") {
    SetVirtualWnd(v);
  }
  // other attributes are not this control's and are ignored
}

// Applies pairs in order as they are read, so pairs before a malformed spot stay in effect. For
// width='50' name="a" it calls SetAttribute twice and returns this for chaining.
CControlUI* CControlUI::ApplyAttributeList(LPCTSTR pstrList) {
  if (!pstrList) return this;
  const char* p = pstrList;
  while (*p) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    if (!*p) break;
    const char* nameStart = p;
    while (*p && *p != '=' && *p != ' ') ++p;
    std::string name(nameStart, p);
    while (*p == ' ') ++p;
    if (*p != '=') break;  // malformed: stop quietly
    ++p;
    while (*p == ' ') ++p;
    char quote = *p;
    // The value ends at the same quote character that opened it, so text='say "hi"' keeps the
    // inner double quotes. There is no escape sequence.
    if (quote != '"' && quote != '\'') break;
    ++p;
    const char* valueStart = p;
    while (*p && *p != quote) ++p;
    std::string value(valueStart, p);
    // A value whose closing quote is absent runs to the end of the list and is still applied; the
    // test keeps p from stepping past the terminator.
    if (*p) ++p;
    if (!name.empty()) SetAttribute(name.c_str(), value.c_str());
  }
  return this;
}

void CControlUI::DoPaint(IRenderer& r, const RECT& rcPaint) {
  // Nothing is painted when the control lies outside the dirty area. The steps below run back to
  // front, so the border covers the edges of image and text.
  if (!IntersectRect(&m_rcPaint, rcPaint, m_rcItem)) return;
  PaintBkColor(r);
  PaintBkImage(r);
  PaintStatusImage(r);
  PaintText(r);
  PaintBorder(r);
}

void CControlUI::PaintBkColor(IRenderer& r) {
  if (m_dwBackColor == 0) return;
  // A second colour takes precedence over rounding: the gradient is given the plain rectangle and
  // no corner radii.
  if (m_dwBackColor2 != 0) {
    r.FillGradient(m_rcItem, m_dwBackColor, m_dwBackColor2, true);
  } else if (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0) {
    r.FillRoundRect(m_rcItem, m_cxyBorderRound.cx, m_cxyBorderRound.cy, m_dwBackColor);
  } else {
    r.FillRect(m_rcItem, m_dwBackColor);
  }
}
void CControlUI::PaintBkImage(IRenderer& r) { DrawImage(r, m_sBkImage); }
void CControlUI::PaintStatusImage(IRenderer&) {}
void CControlUI::PaintText(IRenderer&) {}
void CControlUI::PaintBorder(IRenderer& r) {
  // A focus colour of 0 means none is set, so a focused control then keeps its normal border
  // colour.
  DWORD color = (m_bFocused && m_dwFocusBorderColor) ? m_dwFocusBorderColor : m_dwBorderColor;
  if (color == 0) return;
  const RECT& b = m_rcBorderSize;
  if (b.left <= 0 && b.top <= 0 && b.right <= 0 && b.bottom <= 0) return;
  if (b.left == b.top && b.top == b.right && b.right == b.bottom) {
    if (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0)
      r.DrawRoundRect(m_rcItem, b.left, m_cxyBorderRound.cx, m_cxyBorderRound.cy, color);
    else
      r.DrawRect(m_rcItem, b.left, color);
    return;
  }
  const RECT& rc = m_rcItem;
  // Unequal edges are drawn as filled strips inside the rectangle, without rounded corners. For an
  // item (0,0)-(100,40) with only bottom set to 2, the strip is (0,38)-(100,40).
  if (b.left > 0) r.FillRect(RECT{rc.left, rc.top, rc.left + b.left, rc.bottom}, color);
  if (b.top > 0) r.FillRect(RECT{rc.left, rc.top, rc.right, rc.top + b.top}, color);
  if (b.right > 0) r.FillRect(RECT{rc.right - b.right, rc.top, rc.right, rc.bottom}, color);
  if (b.bottom > 0) r.FillRect(RECT{rc.left, rc.bottom - b.bottom, rc.right, rc.bottom}, color);
}

}  // namespace DuiLib
