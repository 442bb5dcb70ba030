/*
 * Keeps an ordered list of child controls and works out where each one goes: stacked, tiled, paged
 * or laid over one another. A change to the list or to a layout setting asks for an update; a
 * later SetPos stores the container's rectangle through the base class, then measures the visible
 * children with EstimateSize and places them. The stack and tile layouts measure first, let
 * ProcessScrollBar show or hide the bars, and only then read ContentRect and GetScrollPos, because
 * both depend on which bars are visible. Floating children skip the flow and go through
 * SetFloatPos. Scrolling stores the new position in a bar and runs SetPos again on the same
 * rectangle.
 */
#include "platform/dui/container.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dui/control_util.h"
#include "platform/dui/paint_manager.h"

namespace DuiLib {

namespace {
// Where items go along or across a stack, from the alignment flag and that axis's two flags.
enum class Place { kStart, kCentre, kEnd };
// The flag values differ by axis (DT_CENTER and DT_RIGHT across the screen, DT_VCENTER and
// DT_BOTTOM down it), so the caller passes the pair for its axis. A value matching neither counts
// as start.
Place PlaceOf(UINT align, UINT centre, UINT end) {
  return align == centre ? Place::kCentre : (align == end ? Place::kEnd : Place::kStart);
}

// Shares `total` among stretchable items honouring their min/max; fixed items (>= 0) keep theirs.
// sizes[i] < 0 marks a stretchable item; mins/maxs give their limits.
void Distribute(std::vector<int>& sizes, const std::vector<int>& mins, const std::vector<int>& maxs, int total) {
  // Remembers who was stretchable at the start, because sizes[i] stops being negative once an item
  // is settled.
  std::vector<bool> stretch(sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) stretch[i] = sizes[i] < 0;
  // Each round offers the unsettled items an equal share. An item whose limits refuse it is pinned
  // at that limit and the rest is shared again: with 100 for three items, one of minimum 50, the
  // share 33 pins that one at 50 and the next round gives the others 25 each.
  for (int round = 0; round < 8; ++round) {
    int fixed = 0, count = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
      if (stretch[i]) ++count;
      else fixed += sizes[i];
    }
    if (count == 0) return;
    // Fixed items alone may exceed the total; the share is then 0 and stretchable items fall back
    // to their minimums instead of going negative.
    int remaining = std::max(0, total - fixed);
    int share = remaining / count;
    bool changed = false;
    for (size_t i = 0; i < sizes.size(); ++i) {
      if (!stretch[i]) continue;
      if (share < mins[i]) { sizes[i] = mins[i]; stretch[i] = false; changed = true; }
      else if (share > maxs[i]) { sizes[i] = maxs[i]; stretch[i] = false; changed = true; }
    }
    // A pinned item changes what is left for the others, so nothing is handed out until a round
    // passes with no limit hit.
    if (changed) continue;
    int left = remaining - share * count;
    for (size_t i = 0; i < sizes.size(); ++i) {
      if (!stretch[i]) continue;
      // The last stretchable item takes the rounding remainder, so no pixel is lost: 100 among
      // three gives 33, 33 and 34.
      sizes[i] = share + (--count == 0 ? left : 0);
    }
    return;
  }
  // Reached only when all eight rounds pinned something; items still unsettled get their minimum
  // so that no negative size reaches the layout.
  for (size_t i = 0; i < sizes.size(); ++i)
    if (sizes[i] < 0) sizes[i] = mins[i];
}
}  // namespace

// ---- CContainerUI ------------------------------------------------------------------------------
CContainerUI::CContainerUI() = default;

// Children are deleted here only under auto-destroy; otherwise they stay with whoever holds them.
// The scroll bars belong to the container in either case.
CContainerUI::~CContainerUI() {
  if (m_bAutoDestroy) {
    for (CControlUI* c : m_items) delete c;
  }
  m_items.clear();
  delete m_pVerticalScrollBar;
  delete m_pHorizontalScrollBar;
}

LPCTSTR CContainerUI::GetClass() const { return "ContainerUI"; }
// The result is an untyped pointer, so the caller must cast it to the class that goes with the
// name. Derived layouts answer their own name first and then fall back to this one.
LPVOID CContainerUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "IContainer") || EqualsNoCase(pstrName, "Container")) return this;
  return CControlUI::GetInterface(pstrName);
}

CControlUI* CContainerUI::GetItemAt(int iIndex) const {
  if (iIndex < 0 || iIndex >= static_cast<int>(m_items.size())) return nullptr;
  return m_items[iIndex];
}
int CContainerUI::GetItemIndex(CControlUI* pControl) const {
  auto it = std::find(m_items.begin(), m_items.end(), pControl);
  return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}
// The index is the position after the move, since the control is taken out before it is put back:
// moving A to 2 in A, B, C gives B, C, A.
bool CContainerUI::SetItemIndex(CControlUI* pControl, int iIndex) {
  int cur = GetItemIndex(pControl);
  if (cur < 0 || iIndex < 0 || iIndex >= static_cast<int>(m_items.size())) return false;
  m_items.erase(m_items.begin() + cur);
  m_items.insert(m_items.begin() + iIndex, pControl);
  NeedUpdate();
  return true;
}
int CContainerUI::GetCount() const { return static_cast<int>(m_items.size()); }

bool CContainerUI::Add(CControlUI* pControl) {
  return AddAt(pControl, static_cast<int>(m_items.size()));
}
// Refuses null, the container itself, an index outside 0 to the count, and a control already in
// the list, which would otherwise be deleted twice. On false the caller still owns the control; on
// true an auto-destroying container does.
bool CContainerUI::AddAt(CControlUI* pControl, int iIndex) {
  if (!pControl || pControl == this) return false;
  if (iIndex < 0 || iIndex > static_cast<int>(m_items.size())) return false;
  if (GetItemIndex(pControl) >= 0) return false;
  m_items.insert(m_items.begin() + iIndex, pControl);
  // The child is initialised now only if the container already has a manager; otherwise that waits
  // until the container's own SetManager passes one down.
  pControl->SetManager(m_pManager, this, m_pManager != nullptr);
  pControl->SetInternVisible(IsVisible());
  NeedUpdate();
  return true;
}
bool CContainerUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  int i = GetItemIndex(pControl);
  if (i < 0) return false;
  return CContainerUI::RemoveAt(i, bDoNotDestroy);
}
// With bDoNotDestroy, or with auto-destroy off, the caller is left holding the control and must
// dispose of it.
bool CContainerUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
  CControlUI* c = GetItemAt(iIndex);
  if (!c) return false;
  m_items.erase(m_items.begin() + iIndex);
  NeedUpdate();
  if (m_bAutoDestroy && !bDoNotDestroy) {
    // A control may be removed while it is handling its own event: the manager deletes it
    // once that event is over.
    if (m_pManager) m_pManager->AddDelayedCleanup(c);
    else delete c;
  }
  return true;
}
void CContainerUI::RemoveAll() {
  std::vector<CControlUI*> items;
  // The list is emptied before any child is destroyed, so code run by a child's destructor finds
  // no half-deleted siblings here.
  items.swap(m_items);
  if (m_bAutoDestroy) {
    for (CControlUI* c : items) {
      if (m_pManager) m_pManager->AddDelayedCleanup(c);
      else delete c;
    }
  }
  m_pVerticalScrollBar ? m_pVerticalScrollBar->SetScrollPos(0) : void();
  NeedUpdate();
}

void CContainerUI::SetAutoCalcHeight(bool b) {
  m_bAutoCalcHeight = b;
  NeedParentUpdate();
}
// Without automatic height the base class answers. With it, a vertical stack adds its children up
// and any other container takes the tallest: children of 20 and 30, a gap of 4 and insets of 5
// above and below give 64 stacked and 40 otherwise. The width stays the fixed width, where 0 lets
// the parent's layout stretch it.
SIZE CContainerUI::EstimateSize(SIZE szAvailable) {
  if (!m_bAutoCalcHeight) return CControlUI::EstimateSize(szAvailable);
  const bool stacked = GetInterface("VerticalLayout") != nullptr;
  SIZE inner{szAvailable.cx - m_rcInset.left - m_rcInset.right, szAvailable.cy};
  int total = 0, n = 0;
  for (CControlUI* c : m_items) {
    // Hidden and floating children take no room in the flow, so they must not add height or a gap.
    if (!c->IsVisible() || c->IsFloat()) continue;
    SIZE sz = c->EstimateSize(inner);
    RECT pad = c->GetPadding();
    int h = sz.cy > 0 ? Clamp(sz.cy, c->GetMinHeight(), c->GetMaxHeight()) : c->GetMinHeight();
    h += pad.top + pad.bottom;
    if (stacked) total += h;
    else total = std::max(total, h);
    ++n;
  }
  if (stacked && n > 1) total += (n - 1) * m_iChildPadding;
  int cy = Clamp(total + m_rcInset.top + m_rcInset.bottom, m_cxyMin.cy, m_cxyMax.cy);
  return SIZE{m_cxyFixed.cx, cy};
}

void CContainerUI::SetInset(RECT rc) { m_rcInset = rc; NeedUpdate(); }
void CContainerUI::SetChildPadding(int iPadding) { m_iChildPadding = iPadding; NeedUpdate(); }

void CContainerUI::SetVisible(bool bVisible) {
  if (m_bVisible == bVisible) return;
  CControlUI::SetVisible(bVisible);
  // Children are given what IsVisible() reports after the change, not the raw argument, so they
  // follow the container's effective state.
  for (CControlUI* c : m_items) c->SetInternVisible(IsVisible());
}
void CContainerUI::SetInternVisible(bool bVisible) {
  CControlUI::SetInternVisible(bVisible);
  for (CControlUI* c : m_items) c->SetInternVisible(IsVisible());
}
// Children are not told; a search with UIFIND_ENABLED already stops at a disabled container and
// never reaches them.
void CContainerUI::SetEnabled(bool bEnable) {
  CControlUI::SetEnabled(bEnable);
}
// Only the scroll bars follow the container's mouse setting; the items keep their own.
void CContainerUI::SetMouseEnabled(bool bEnable) {
  if (m_pVerticalScrollBar) m_pVerticalScrollBar->SetMouseEnabled(bEnable);
  if (m_pHorizontalScrollBar) m_pHorizontalScrollBar->SetMouseEnabled(bEnable);
  CControlUI::SetMouseEnabled(bEnable);
}
// The whole subtree gets the same manager, with this container as parent of its items and bars.
// Anything that moves a container between windows relies on this pass.
void CContainerUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  for (CControlUI* c : m_items) c->SetManager(pManager, this, bInit);
  if (m_pVerticalScrollBar) m_pVerticalScrollBar->SetManager(pManager, this, bInit);
  if (m_pHorizontalScrollBar) m_pHorizontalScrollBar->SetManager(pManager, this, bInit);
  CControlUI::SetManager(pManager, pParent, bInit);
}

void CContainerUI::DoEvent(TEventUI& event) {
  // Focus is only recorded here and the event ends; the base class does not see it.
  if (event.Type == UIEVENT_SETFOCUS || event.Type == UIEVENT_KILLFOCUS) {
    m_bFocused = event.Type == UIEVENT_SETFOCUS;
    return;
  }
  // a plain container is not hot itself; containers that want enter/leave handle them
  if (event.Type == UIEVENT_MOUSEENTER || event.Type == UIEVENT_MOUSELEAVE) return;
  // Without a visible, enabled vertical bar the wheel event goes on to the base class instead of
  // being used up here.
  if (event.Type == UIEVENT_SCROLLWHEEL && m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible() &&
      m_pVerticalScrollBar->IsEnabled()) {
    // A notch of the wheel moves three lines, as desktops scroll text.
    for (int line = 0; line < kWheelLines; ++line) {
      // A wParam of 0 means up. Each line is its own SetScrollPos, so one notch can lay out and
      // notify up to three times, and fewer near an end of the range.
      if (event.wParam == 0) LineUp();
      else LineDown();
    }
    return;
  }
  CControlUI::DoEvent(event);
}

// The area left for items after the insets and the visible bars. It changes whenever a bar appears
// or goes, so layouts read it again after ProcessScrollBar.
RECT CContainerUI::ContentRect(const RECT& rc) const {
  RECT r{rc.left + m_rcInset.left, rc.top + m_rcInset.top, rc.right - m_rcInset.right, rc.bottom - m_rcInset.bottom};
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) r.right -= m_pVerticalScrollBar->GetFixedWidth();
  if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible()) r.bottom -= m_pHorizontalScrollBar->GetFixedHeight();
  // Insets wider than the container would turn the rectangle inside out; it collapses to zero size
  // at its left or top edge instead.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// The float rectangle is relative to the container's own corner, ignoring insets and scroll
// position, so floating items stay put while the content scrolls. A fixed size wins over the
// rectangle's: {10,5,60,25} with fixed width 80 in a container at (100,200) becomes
// {110,205,190,225}.
void CContainerUI::SetFloatPos(int iIndex) {
  CControlUI* c = GetItemAt(iIndex);
  if (!c) return;
  RECT f = c->GetFloatPos();
  int cx = c->GetFixedWidth() > 0 ? c->GetFixedWidth() : f.right - f.left;
  int cy = c->GetFixedHeight() > 0 ? c->GetFixedHeight() : f.bottom - f.top;
  RECT rc{m_rcItem.left + f.left, m_rcItem.top + f.top, m_rcItem.left + f.left + cx, m_rcItem.top + f.top + cy};
  c->SetPos(rc, false);
}

// The plain container gives every flowing child the same content area, so children overlap and
// later ones paint on top. An estimate of 0 on an axis fills that axis; any other is held within
// the child's limits, starting from the top left.
void CContainerUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  if (m_items.empty()) return;
  RECT in = ContentRect(m_rcItem);
  for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
    CControlUI* c = m_items[i];
    if (!c->IsVisible()) continue;
    if (c->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    RECT pad = c->GetPadding();
    RECT r{in.left + pad.left, in.top + pad.top, in.right - pad.right, in.bottom - pad.bottom};
    SIZE sz = c->EstimateSize(SIZE{r.right - r.left, r.bottom - r.top});
    if (sz.cx > 0) r.right = r.left + Clamp(sz.cx, c->GetMinWidth(), c->GetMaxWidth());
    if (sz.cy > 0) r.bottom = r.top + Clamp(sz.cy, c->GetMinHeight(), c->GetMaxHeight());
    c->SetPos(r, false);
  }
}

void CContainerUI::DoPaint(IRenderer& r, const RECT& rcPaint) {
  RECT rcTemp;
  if (!IntersectRect(&rcTemp, rcPaint, m_rcItem)) return;
  CControlUI::DoPaint(r, rcTemp);
  if (!m_items.empty()) {
    // Items are clipped to the container because scrolled content can lie partly outside it. The
    // clip must be popped before returning, or it would stay on the renderer for whatever is
    // painted next.
    r.PushClip(m_rcItem);
    for (CControlUI* c : m_items) {
      if (!c->IsVisible()) continue;
      RECT tmp;
      if (!IntersectRect(&tmp, rcTemp, c->GetPos())) continue;
      c->DoPaint(r, rcTemp);
    }
    r.PopClip();
  }
  // The bars are painted after the items so that they lie on top of them.
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) m_pVerticalScrollBar->DoPaint(r, rcTemp);
  if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible()) m_pHorizontalScrollBar->DoPaint(r, rcTemp);
}

void CContainerUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  std::string n = Lower(pstrName);
  const char* v = pstrValue ? pstrValue : "";
  if (n == "inset") {
    SetInset(ParseRect(v));
  } else if (n == "childpadding") {
    // A single number is read through the rectangle parser, as its first field.
    SetChildPadding(static_cast<int>(ParseRect(v).left));
  } else if (n == "autocalcheight") {
    SetAutoCalcHeight(ParseBool(v));
  } else if (n == "mousechild") {
    SetMouseChildEnabled(ParseBool(v));
  } else if (n == "vscrollbar") {
    // EnableScrollBar sets both bars at once, so the other bar's present state is passed back to
    // keep it.
    EnableScrollBar(ParseBool(v), m_pHorizontalScrollBar != nullptr);
  } else if (n == "hscrollbar") {
    EnableScrollBar(m_pVerticalScrollBar != nullptr, ParseBool(v));
  } else if (n == "vscrollbarstyle") {
    // The style is stored as well as applied, so it works whether it comes before or after the
    // attribute that creates the bar.
    m_sVerticalScrollBarStyle = v;
    if (m_pVerticalScrollBar) m_pVerticalScrollBar->ApplyAttributeList(v);
  } else if (n == "hscrollbarstyle") {
    m_sHorizontalScrollBarStyle = v;
    if (m_pHorizontalScrollBar) m_pHorizontalScrollBar->ApplyAttributeList(v);
  } else if (n == "childalign") {
    if (EqualsNoCase(v, "center")) m_iChildAlign = DT_CENTER;
    else if (EqualsNoCase(v, "right")) m_iChildAlign = DT_RIGHT;
    else m_iChildAlign = DT_LEFT;
    NeedUpdate();
  } else if (n == "childvalign") {
    if (EqualsNoCase(v, "vcenter") || EqualsNoCase(v, "center")) m_iChildVAlign = DT_VCENTER;
    else if (EqualsNoCase(v, "bottom")) m_iChildVAlign = DT_BOTTOM;
    else m_iChildVAlign = DT_TOP;
    NeedUpdate();
  } else {
    CControlUI::SetAttribute(pstrName, pstrValue);
  }
}

// Depth-first search: the container itself first if UIFIND_ME_FIRST is set, then the bars, then
// the items, and otherwise the container last. The first non-null answer from Proc ends it. A
// hidden or disabled container rules out its whole subtree when the matching flag is set.
CControlUI* CContainerUI::FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) {
  if ((uFlags & UIFIND_VISIBLE) && !IsVisible()) return nullptr;
  if ((uFlags & UIFIND_ENABLED) && !IsEnabled()) return nullptr;
  const bool hit = (uFlags & UIFIND_HITTEST) != 0;
  if (hit) {
    // In a hit test pData must point to a POINT, whatever Proc itself does with it.
    if (!PtInRect(m_rcItem, *static_cast<POINT*>(pData))) return nullptr;
    // With mouse input to children switched off, the container answers for its whole area, bars
    // included.
    if (!m_bMouseChildEnabled) return m_bMouseEnabled ? Proc(this, pData) : nullptr;
  }
  if (uFlags & UIFIND_ME_FIRST) {
    if (!hit || m_bMouseEnabled) {
      if (CControlUI* c = Proc(this, pData)) return c;
    }
  }
  // The bars come before the items, so a point on a bar finds the bar even where an item lies
  // under it.
  for (CScrollBarUI* bar : {m_pVerticalScrollBar, m_pHorizontalScrollBar}) {
    if (bar) {
      if (CControlUI* c = bar->FindControl(Proc, pData, uFlags)) return c;
    }
  }
  const int n = static_cast<int>(m_items.size());
  // Items paint in list order, so the topmost at a point is the last one; walking backwards finds
  // it first.
  if (uFlags & UIFIND_TOP_FIRST) {
    for (int i = n - 1; i >= 0; --i) {
      // Proc may run code that shortens the list, so the current size is checked again before each
      // access.
      if (i >= static_cast<int>(m_items.size())) continue;
      if (CControlUI* c = m_items[i]->FindControl(Proc, pData, uFlags)) return c;
    }
  } else {
    for (int i = 0; i < n && i < static_cast<int>(m_items.size()); ++i) {
      if (CControlUI* c = m_items[i]->FindControl(Proc, pData, uFlags)) return c;
    }
  }
  // The container was already offered to Proc above, or was passed over for taking no mouse input.
  if (uFlags & UIFIND_ME_FIRST) return nullptr;
  if (hit && !m_bMouseEnabled) return nullptr;
  return Proc(this, pData);
}

// A missing or hidden bar counts as position 0, so layouts can subtract the result without
// checking for bars.
SIZE CContainerUI::GetScrollPos() const {
  SIZE sz{};
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) sz.cy = m_pVerticalScrollBar->GetScrollPos();
  if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible()) sz.cx = m_pHorizontalScrollBar->GetScrollPos();
  return sz;
}
SIZE CContainerUI::GetScrollRange() const {
  SIZE sz{};
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) sz.cy = m_pVerticalScrollBar->GetScrollRange();
  if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible()) sz.cx = m_pHorizontalScrollBar->GetScrollRange();
  return sz;
}
void CContainerUI::SetScrollPos(SIZE szPos) {
  bool changed = false;
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) {
    int before = m_pVerticalScrollBar->GetScrollPos();
    m_pVerticalScrollBar->SetScrollPos(szPos.cy);
    // The position is read back from the bar rather than compared with the request, so a request
    // the bar does not act on causes no layout and no notification.
    changed |= before != m_pVerticalScrollBar->GetScrollPos();
  }
  if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible()) {
    int before = m_pHorizontalScrollBar->GetScrollPos();
    m_pHorizontalScrollBar->SetScrollPos(szPos.cx);
    changed |= before != m_pHorizontalScrollBar->GetScrollPos();
  }
  if (changed) {
    // SetPos is virtual, so the derived layout places its items again with the new offset. The
    // notification comes afterwards, when listeners already find the items in their new places.
    SetPos(m_rcItem, true);
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_SCROLL);
  }
}
void CContainerUI::LineUp() {
  // The fallback step only matters to a class that replaces SetScrollPos; here, without a vertical
  // bar, there is nothing to move.
  int step = m_pVerticalScrollBar ? m_pVerticalScrollBar->GetLineSize() : 8;
  SIZE p = GetScrollPos();
  p.cy -= step;
  SetScrollPos(p);
}
void CContainerUI::LineDown() {
  int step = m_pVerticalScrollBar ? m_pVerticalScrollBar->GetLineSize() : 8;
  SIZE p = GetScrollPos();
  p.cy += step;
  SetScrollPos(p);
}
// Turning on a bar that exists leaves it as it is. Turning one off deletes it, so pointers from
// GetVerticalScrollBar or GetHorizontalScrollBar must not be kept across this call.
void CContainerUI::EnableScrollBar(bool bEnableVertical, bool bEnableHorizontal) {
  // Makes or drops one bar; `defaults` names the window's default attributes for it, if any.
  auto enable = [this](CScrollBarUI*& bar, bool on, bool horizontal, const CDuiString& style, const char* defaults) {
    if (on && !bar) {
      bar = new CScrollBarUI;
      if (horizontal) bar->SetHorizontal(true);
      bar->SetOwner(this);
      bar->SetManager(m_pManager, this, false);
      // A new bar stays hidden until ProcessScrollBar finds content that does not fit.
      bar->SetVisible(false);
      if (m_pManager && defaults) {
        CDuiString def = m_pManager->GetDefaultAttributeList(defaults);
        if (!def.empty()) bar->ApplyAttributeList(def.c_str());
      }
      // The container's own style is applied after the window's defaults, so it wins where both
      // set the same attribute.
      if (!style.empty()) bar->ApplyAttributeList(style.c_str());
    } else if (!on && bar) {
      delete bar;
      bar = nullptr;
    }
  };
  enable(m_pVerticalScrollBar, bEnableVertical, false, m_sVerticalScrollBarStyle, "VScrollBar");
  enable(m_pHorizontalScrollBar, bEnableHorizontal, true, m_sHorizontalScrollBarStyle, nullptr);
  NeedUpdate();
}

// Content that fits exactly needs no bar. Content 250 high in an area of 100 gets a range of 150,
// the distance its end lies below the area. The caller must fetch ContentRect again afterwards.
void CContainerUI::ProcessScrollBar(RECT rc, int cxRequired, int cyRequired) {
  // Each bar as if it were the vertical one, along the far side; the horizontal bar turned.
  for (const bool t : {false, true}) {
    CScrollBarUI* bar = t ? m_pHorizontalScrollBar : m_pVerticalScrollBar;
    if (!bar) continue;
    const RECT r = Turn(rc, t), inset = Turn(m_rcInset, t);
    RECT in{r.left + inset.left, r.top + inset.top, r.right - inset.right, r.bottom - inset.bottom};
    int required = t ? cxRequired : cyRequired;
    int avail = in.bottom - in.top;
    if (required > avail) {
      bar->SetVisible(true);
      bar->SetScrollRange(required - avail);
      int w = Turn(SIZE{bar->GetFixedWidth(), bar->GetFixedHeight()}, t).cx;
      bar->SetPos(Turn(RECT{r.right - inset.right - w, in.top, r.right - inset.right, in.bottom}, t), false);
    } else {
      bar->SetScrollRange(0);
      // The position goes back to 0 along with the range, so a bar that shows again later starts
      // at the beginning.
      bar->SetScrollPos(0);
      bar->SetVisible(false);
    }
  }
}

// Worked example: a height of 100, a gap of 10, one item of 20 and two stretchable ones. The gaps
// take 20, Distribute gets 80 and gives each stretchable item 30, and the items start at 0, 30 and
// 70.
void CContainerUI::SetStackPos(bool bHorizontal) {
  // Written for a vertical stack: top to bottom is along it, left to right across it. A
  // horizontal stack reads and sets everything turned.
  const bool t = bHorizontal;
  auto minOf = [t](CControlUI* c) { return Turn(SIZE{c->GetMinWidth(), c->GetMinHeight()}, t); };
  auto maxOf = [t](CControlUI* c) { return Turn(SIZE{c->GetMaxWidth(), c->GetMaxHeight()}, t); };
  auto estimate = [t](CControlUI* c, const RECT& in) {
    return Turn(c->EstimateSize(Turn(SIZE{in.right - in.left, in.bottom - in.top}, t)), t);
  };
  const Place along = t ? PlaceOf(m_iChildAlign, DT_CENTER, DT_RIGHT) : PlaceOf(m_iChildVAlign, DT_VCENTER, DT_BOTTOM);
  const Place across = t ? PlaceOf(m_iChildVAlign, DT_VCENTER, DT_BOTTOM) : PlaceOf(m_iChildAlign, DT_CENTER, DT_RIGHT);

  // Pass 1: what the content needs.
  RECT in = Turn(ContentRect(m_rcItem), t);
  std::vector<int> idx, sizes, mins, maxs;
  int fixed = 0, n = 0;
  for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
    CControlUI* c = m_items[i];
    if (!c->IsVisible() || c->IsFloat()) continue;
    SIZE sz = estimate(c, in);
    RECT pad = Turn(c->GetPadding(), t);
    idx.push_back(i);
    mins.push_back(minOf(c).cy);
    maxs.push_back(maxOf(c).cy);
    // An estimate of 0 along the stack marks the item as stretchable. It counts with its minimum
    // here, so a bar appears only when even the minimums do not fit.
    if (sz.cy == 0) {
      sizes.push_back(-1);
      fixed += minOf(c).cy;
    } else {
      int size = Clamp(sz.cy, minOf(c).cy, maxOf(c).cy);
      sizes.push_back(size);
      fixed += size;
    }
    fixed += pad.top + pad.bottom;
    ++n;
  }
  if (n > 1) fixed += (n - 1) * m_iChildPadding;
  SIZE required = Turn(SIZE{0, fixed}, t);
  // This may show or hide a bar and so change the content area, which is why the area is read
  // again before the sizes are shared out.
  ProcessScrollBar(m_rcItem, required.cx, required.cy);
  in = Turn(ContentRect(m_rcItem), t);
  // Pass 2: share what is left among stretchable items.
  int extras = 0;
  for (size_t k = 0; k < idx.size(); ++k) {
    RECT pad = Turn(m_items[idx[k]]->GetPadding(), t);
    extras += pad.top + pad.bottom;
  }
  if (n > 1) extras += (n - 1) * m_iChildPadding;
  // Distribute knows only item sizes, so paddings and gaps are taken off the total first.
  Distribute(sizes, mins, maxs, (in.bottom - in.top) - extras);
  int needed = extras;
  for (int size : sizes) needed += size;
  // Scrolling is nothing more than this shift of the starting point.
  int y = in.top - Turn(GetScrollPos(), t).cy;
  // Alignment applies only when there is room to spare: 60 needed in 100 starts 20 down when
  // centred. Content that overflows starts at the top, so scrolling can reach all of it.
  if (along == Place::kCentre && needed < in.bottom - in.top) y += (in.bottom - in.top - needed) / 2;
  else if (along == Place::kEnd && needed < in.bottom - in.top) y += in.bottom - in.top - needed;
  // sizes has entries only for the visible, non-floating items of pass 1, so k advances only for
  // those. Both loops must skip the same items or sizes go to the wrong ones.
  size_t k = 0;
  for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
    CControlUI* c = m_items[i];
    if (!c->IsVisible()) continue;
    if (c->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    RECT pad = Turn(c->GetPadding(), t);
    // Measured again because a bar may have narrowed the area; only the size across the stack is
    // used from this estimate.
    SIZE sz = estimate(c, in);
    int avail = in.right - in.left - pad.left - pad.right;
    // An item without a size of its own fills the width within its limits and starts at the near
    // edge; only one that names a size is centred or moved to the far edge.
    int w = sz.cx == 0 ? avail : sz.cx;
    w = Clamp(w, minOf(c).cx, maxOf(c).cx);
    int x = in.left + pad.left;
    if (sz.cx != 0 && across == Place::kCentre) x = in.left + pad.left + (avail - w) / 2;
    else if (sz.cx != 0 && across == Place::kEnd) x = in.right - pad.right - w;
    int h = sizes[k++];
    c->SetPos(Turn(RECT{x, y + pad.top, x + w, y + pad.top + h}, t), false);
    y += pad.top + h + pad.bottom + m_iChildPadding;
  }
}

// ---- CVerticalLayoutUI --------------------------------------------------------------------------
LPCTSTR CVerticalLayoutUI::GetClass() const { return "VerticalLayoutUI"; }
LPVOID CVerticalLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "VerticalLayout")) return this;
  return CContainerUI::GetInterface(pstrName);
}

void CVerticalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  // Calls CControlUI directly, because CContainerUI::SetPos would first lay the children over one
  // another.
  CControlUI::SetPos(rc, bNeedInvalidate);
  SetStackPos(false);
}

// ---- CHorizontalLayoutUI -----------------------------------------------------------------------
LPCTSTR CHorizontalLayoutUI::GetClass() const { return "HorizontalLayoutUI"; }
LPVOID CHorizontalLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "HorizontalLayout")) return this;
  return CContainerUI::GetInterface(pstrName);
}

void CHorizontalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  SetStackPos(true);
}

// ---- CTileLayoutUI ----------------------------------------------------------------------------
LPCTSTR CTileLayoutUI::GetClass() const { return "TileLayoutUI"; }
LPVOID CTileLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "TileLayout")) return this;
  return CContainerUI::GetInterface(pstrName);
}
void CTileLayoutUI::SetItemSize(SIZE szItem) { m_szItem = szItem; NeedUpdate(); }
void CTileLayoutUI::SetColumns(int nCols) {
  // The column count is a divisor and a loop step in SetPos, so it must stay at least 1.
  if (nCols <= 0) return;
  m_nColumns = nCols;
  NeedUpdate();
}
void CTileLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (EqualsNoCase(pstrName, "itemsize")) SetItemSize(ParseSize(pstrValue));
  else if (EqualsNoCase(pstrName, "columns")) SetColumns(static_cast<int>(ParseRect(pstrValue).left));
  else CContainerUI::SetAttribute(pstrName, pstrValue);
}
void CTileLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  RECT in = ContentRect(m_rcItem);
  int width = in.right - in.left;
  int columns = m_nColumns;
  // The last column has no gap after it, so one gap is added to the width before dividing: (320 +
  // 10) / (100 + 10) gives 3 columns, which fill exactly 320. A given item width overrides the
  // column setting, and an area too narrow for one tile still gets one column.
  if (m_szItem.cx > 0) columns = std::max(1, (width + m_iChildPadding) / (m_szItem.cx + m_iChildPadding));
  int cellW = m_szItem.cx > 0 ? m_szItem.cx : (width - (columns - 1) * m_iChildPadding) / columns;
  if (cellW < 0) cellW = 0;
  // Row heights: the item height, else the tallest fixed height in the row.
  std::vector<int> visible;
  for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
    if (m_items[i]->IsVisible() && !m_items[i]->IsFloat()) visible.push_back(i);
  }
  std::vector<int> rowHeights;
  for (size_t v = 0; v < visible.size(); v += columns) {
    int h = m_szItem.cy;
    // Without an item height each row is as tall as its tallest child with padding, so rows may
    // differ.
    if (h <= 0) {
      for (size_t j = v; j < visible.size() && j < v + columns; ++j) {
        CControlUI* c = m_items[visible[j]];
        SIZE sz = c->EstimateSize(SIZE{cellW, 0});
        RECT pad = c->GetPadding();
        h = std::max<int>(h, sz.cy + pad.top + pad.bottom);
      }
    }
    rowHeights.push_back(h);
  }
  int cyNeeded = 0;
  for (int h : rowHeights) cyNeeded += h;
  if (rowHeights.size() > 1) cyNeeded += static_cast<int>(rowHeights.size() - 1) * m_iChildPadding;
  ProcessScrollBar(m_rcItem, 0, cyNeeded);
  in = ContentRect(m_rcItem);
  // Read after ProcessScrollBar, since a bar that was just hidden must count as position 0.
  int y = in.top - GetScrollPos().cy;
  for (size_t v = 0; v < visible.size(); ++v) {
    size_t row = v / columns, col = v % columns;
    // Steps down at the first tile of each row after the first, by the height of the row just
    // finished.
    if (col == 0 && row > 0) y += rowHeights[row - 1] + m_iChildPadding;
    CControlUI* c = m_items[visible[v]];
    RECT pad = c->GetPadding();
    int x = in.left + static_cast<int>(col) * (cellW + m_iChildPadding);
    RECT cell{x + pad.left, y + pad.top, x + cellW - pad.right, y + rowHeights[row] - pad.bottom};
    SIZE sz = c->EstimateSize(SIZE{cellW, rowHeights[row]});
    // The cell can only shrink to the child's estimate: a smaller child sits at the top left, a
    // larger one is held to the cell.
    if (sz.cx > 0 && sz.cx < cell.right - cell.left) cell.right = cell.left + sz.cx;
    if (sz.cy > 0 && sz.cy < cell.bottom - cell.top) cell.bottom = cell.top + sz.cy;
    c->SetPos(cell, false);
  }
  for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
    if (m_items[i]->IsVisible() && m_items[i]->IsFloat()) SetFloatPos(i);
  }
}

// ---- CTabLayoutUI -----------------------------------------------------------------------------
LPCTSTR CTabLayoutUI::GetClass() const { return "TabLayoutUI"; }
LPVOID CTabLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "TabLayout")) return this;
  return CContainerUI::GetInterface(pstrName);
}
bool CTabLayoutUI::Add(CControlUI* pControl) { return AddAt(pControl, GetCount()); }
bool CTabLayoutUI::AddAt(CControlUI* pControl, int iIndex) {
  // the page's own visibility, before it takes that of the tab (which may be hidden itself)
  const bool shown = pControl && pControl->IsVisible();
  if (!CContainerUI::AddAt(pControl, iIndex)) return false;
  // The first page that is visible in its own right becomes current without a notification. Every
  // other page is hidden as it is added.
  if (m_iCurSel == -1 && shown) {
    m_iCurSel = GetItemIndex(pControl);
  } else {
    if (m_iCurSel >= iIndex && m_iCurSel != -1 && GetItemAt(m_iCurSel) != pControl) ++m_iCurSel;
    pControl->SetVisible(false);
  }
  // A selection that was waiting for this index is carried out now, and cleared first so that it
  // happens only once.
  if (m_iInitSel >= 0 && GetItemIndex(pControl) == m_iInitSel) {
    int want = m_iInitSel;
    m_iInitSel = -1;
    SelectItem(want);
  }
  return true;
}
bool CTabLayoutUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  // The index must be taken before removal, as the page cannot be found afterwards.
  int index = GetItemIndex(pControl);
  if (index < 0) return false;
  if (!CContainerUI::Remove(pControl, bDoNotDestroy)) return false;
  if (m_iCurSel == index) {
    // Clearing the selection first matters when page 0 goes: its successor is also page 0, and
    // SelectItem would return early without showing it. Otherwise the page before the removed one
    // is chosen. The notification gives -1 as the old index.
    m_iCurSel = -1;
    if (GetCount() > 0) SelectItem(index > 0 ? index - 1 : 0);
  } else if (m_iCurSel > index) {
    // A page before the current one has gone, so the same page now sits one place lower.
    --m_iCurSel;
  }
  return true;
}
// With no current page, the next visible page added becomes current.
void CTabLayoutUI::RemoveAll() {
  m_iCurSel = -1;
  CContainerUI::RemoveAll();
}
bool CTabLayoutUI::SelectItem(int iIndex) {
  if (iIndex < 0 || iIndex >= GetCount()) return false;
  // Choosing the current page again succeeds but sends no notification.
  if (iIndex == m_iCurSel) return true;
  int old = m_iCurSel;
  // The new index is stored before pages change and listeners are told, so a handler calling
  // GetCurSel gets the new page. The notification carries the new index in wParam and the old one
  // in lParam.
  m_iCurSel = iIndex;
  for (int i = 0; i < GetCount(); ++i) {
    m_items[i]->SetVisible(i == iIndex);
  }
  NeedParentUpdate();
  if (m_pManager) {
    m_pManager->SendNotify(this, DUI_MSGTYPE_TABSELECT, static_cast<WPARAM>(m_iCurSel), static_cast<LPARAM>(old));
  }
  return true;
}
bool CTabLayoutUI::SelectItem(CControlUI* pControl) {
  int i = GetItemIndex(pControl);
  return i >= 0 && SelectItem(i);
}
void CTabLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (EqualsNoCase(pstrName, "selectedid")) {
    int id = static_cast<int>(ParseRect(pstrValue).left);
    // An index beyond the pages added so far is kept for AddAt: 2 given to an empty tab takes
    // effect when a page lands at index 2.
    if (id < GetCount()) SelectItem(id);
    else m_iInitSel = id;
  } else {
    CContainerUI::SetAttribute(pstrName, pstrValue);
  }
}
// Hidden pages are skipped and keep their old rectangles; SelectItem asks the parent for a layout
// so that a newly shown page gets its place.
void CTabLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  RECT in = ContentRect(m_rcItem);
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* c = m_items[i];
    if (!c->IsVisible()) continue;
    if (c->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    RECT pad = c->GetPadding();
    RECT r{in.left + pad.left, in.top + pad.top, in.right - pad.right, in.bottom - pad.bottom};
    SIZE sz = c->EstimateSize(SIZE{r.right - r.left, r.bottom - r.top});
    if (sz.cx > 0) r.right = r.left + Clamp(sz.cx, c->GetMinWidth(), c->GetMaxWidth());
    if (sz.cy > 0) r.bottom = r.top + Clamp(sz.cy, c->GetMinHeight(), c->GetMaxHeight());
    c->SetPos(r, false);
  }
}

}  // namespace DuiLib
