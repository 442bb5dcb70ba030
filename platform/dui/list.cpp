#include "platform/dui/list.h"

#include <algorithm>

#include "platform/dui/combo_wnd.h"
#include "platform/dui/control_util.h"
#include "platform/dui/paint_manager.h"

namespace DuiLib {

// ---- list rows ----------------------------------------------------------------------------------
namespace {
// What the two kinds of list row share; each passes on to its own base class what is not here.
IListOwnerUI* RowOwner(IListItemUI* item) {
  return item->GetOwner() ? static_cast<IListOwnerUI*>(item->GetOwner()->GetInterface("IListOwner")) : nullptr;
}

// What a row does with an event; false for the events its base class handles.
bool RowEvent(CControlUI* row, IListItemUI* item, TEventUI& event, bool& hot) {
  IListOwnerUI* owner = RowOwner(item);
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_RBUTTONDOWN:
      if (row->IsEnabled() && owner) {
        owner->SelectItem(item->GetIndex(), true);
        if (row->GetManager()) row->GetManager()->SendNotify(row, DUI_MSGTYPE_ITEMCLICK);
      }
      return true;
    case UIEVENT_DBLCLICK:
      if (row->IsEnabled() && row->GetManager()) row->GetManager()->SendNotify(row, DUI_MSGTYPE_ITEMACTIVATE);
      return true;
    case UIEVENT_MOUSEENTER:
      hot = true;
      row->Invalidate();
      return true;
    case UIEVENT_MOUSELEAVE:
      hot = false;
      row->Invalidate();
      return true;
    case UIEVENT_KEYDOWN:
      if (owner) owner->DoEvent(event);
      return true;
    case UIEVENT_BUTTONUP:  // a row acts on the press
      return true;
    default:
      return false;
  }
}

// Marks the row selected or not, repainting it on a change.
bool SelectRow(CControlUI* row, bool& selected, bool select) {
  if (select == selected) return true;
  selected = select;
  row->Invalidate();
  return true;
}

// After the base class has activated the row.
bool ActivateRow(CControlUI* row, bool activated) {
  if (!activated) return false;
  if (row->GetManager()) row->GetManager()->SendNotify(row, DUI_MSGTYPE_ITEMACTIVATE);
  return true;
}

// The list's selected or hot colour behind a row; false when neither applies.
bool PaintRowBk(IRenderer& r, IListItemUI* item, const RECT& rc, bool selected, bool hot) {
  IListOwnerUI* owner = RowOwner(item);
  if (owner && selected && owner->GetSelectedItemBkColor()) {
    r.FillRect(rc, owner->GetSelectedItemBkColor());
    return true;
  }
  if (owner && hot && owner->GetHotItemBkColor()) {
    r.FillRect(rc, owner->GetHotItemBkColor());
    return true;
  }
  return false;
}

// Tells each row of a list or combo box its place and its owner.
void IndexRows(CContainerUI* owner) {
  for (int i = 0; i < owner->GetCount(); ++i) {
    if (auto* item = static_cast<IListItemUI*>(owner->GetItemAt(i)->GetInterface("ListItem"))) {
      item->SetIndex(i);
      item->SetOwner(owner);
    }
  }
}
}  // namespace

LPCTSTR CListContainerElementUI::GetClass() const { return "ListContainerElementUI"; }
LPVOID CListContainerElementUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "ListItem")) return static_cast<IListItemUI*>(this);
  if (EqualsNoCase(pstrName, "ListContainerElement")) return this;
  return CContainerUI::GetInterface(pstrName);
}
UINT CListContainerElementUI::GetControlFlags() const { return UIFLAG_WANTRETURN; }
bool CListContainerElementUI::Select(bool bSelect) { return SelectRow(this, m_bSelected, bSelect); }
bool CListContainerElementUI::Activate() { return ActivateRow(this, CContainerUI::Activate()); }
void CListContainerElementUI::DoEvent(TEventUI& event) {
  if (!RowEvent(this, this, event, m_bHot)) CContainerUI::DoEvent(event);
}
void CListContainerElementUI::PaintBkColor(IRenderer& r) {
  if (!PaintRowBk(r, this, m_rcItem, m_bSelected, m_bHot)) CContainerUI::PaintBkColor(r);
}

LPCTSTR CListHBoxElementUI::GetClass() const { return "ListHBoxElementUI"; }
LPVOID CListHBoxElementUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "ListHBoxElement")) return this;
  return CListContainerElementUI::GetInterface(pstrName);
}
void CListHBoxElementUI::SetPos(RECT rc, bool bNeedInvalidate) {
  // lay the cells out as a horizontal row
  CControlUI::SetPos(rc, bNeedInvalidate);
  RECT in = ContentRect(m_rcItem);
  int x = in.left;
  std::vector<int> widths;
  int fixed = 0, stretch = 0;
  for (CControlUI* c : m_items) {
    if (!c->IsVisible() || c->IsFloat()) continue;
    SIZE sz = c->EstimateSize(SIZE{in.right - in.left, in.bottom - in.top});
    RECT pad = c->GetPadding();
    fixed += pad.left + pad.right + sz.cx;
    if (sz.cx == 0) ++stretch;
  }
  int share = stretch ? std::max(0, (in.right - in.left - fixed) / stretch) : 0;
  for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
    CControlUI* c = m_items[i];
    if (!c->IsVisible()) continue;
    if (c->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    SIZE sz = c->EstimateSize(SIZE{in.right - in.left, in.bottom - in.top});
    RECT pad = c->GetPadding();
    int w = sz.cx ? sz.cx : share;
    int h = sz.cy ? sz.cy : in.bottom - in.top - pad.top - pad.bottom;
    c->SetPos(RECT{x + pad.left, in.top + pad.top, x + pad.left + w, in.top + pad.top + h}, false);
    x += pad.left + w + pad.right + m_iChildPadding;
  }
}

LPCTSTR CListLabelElementUI::GetClass() const { return "ListLabelElementUI"; }
LPVOID CListLabelElementUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "ListItem")) return static_cast<IListItemUI*>(this);
  if (EqualsNoCase(pstrName, "ListLabelElement")) return this;
  return CLabelUI::GetInterface(pstrName);
}
UINT CListLabelElementUI::GetControlFlags() const { return UIFLAG_WANTRETURN; }
bool CListLabelElementUI::Select(bool bSelect) { return SelectRow(this, m_bSelected, bSelect); }
bool CListLabelElementUI::Activate() { return ActivateRow(this, CLabelUI::Activate()); }
void CListLabelElementUI::DoEvent(TEventUI& event) {
  if (!RowEvent(this, this, event, m_bHot)) CLabelUI::DoEvent(event);
}
SIZE CListLabelElementUI::EstimateSize(SIZE szAvailable) {
  SIZE sz = CLabelUI::EstimateSize(szAvailable);
  if (sz.cy == 0) sz.cy = FontOf(m_pManager, m_iFont).iSize + 8;
  return sz;
}
void CListLabelElementUI::PaintBkColor(IRenderer& r) {
  if (!PaintRowBk(r, this, m_rcItem, m_bSelected, m_bHot)) CLabelUI::PaintBkColor(r);
}

// ---- CListUI ------------------------------------------------------------------------------------
CListUI::CListUI() = default;
LPCTSTR CListUI::GetClass() const { return "ListUI"; }
LPVOID CListUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "IListOwner")) return static_cast<IListOwnerUI*>(this);
  if (EqualsNoCase(pstrName, "List")) return this;
  return CVerticalLayoutUI::GetInterface(pstrName);
}
void CListUI::Reindex() { IndexRows(this); }
bool CListUI::Add(CControlUI* pControl) { return AddAt(pControl, GetCount()); }
bool CListUI::AddAt(CControlUI* pControl, int iIndex) {
  if (!CVerticalLayoutUI::AddAt(pControl, iIndex)) return false;
  if (m_iCurSel >= iIndex) ++m_iCurSel;
  Reindex();
  return true;
}
bool CListUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  int i = GetItemIndex(pControl);
  return i >= 0 && RemoveAt(i, bDoNotDestroy);
}
bool CListUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
  if (!CVerticalLayoutUI::RemoveAt(iIndex, bDoNotDestroy)) return false;
  if (iIndex == m_iCurSel) m_iCurSel = -1;
  else if (iIndex < m_iCurSel) --m_iCurSel;
  Reindex();
  return true;
}
void CListUI::RemoveAll() {
  m_iCurSel = -1;
  CVerticalLayoutUI::RemoveAll();
}
bool CListUI::SelectItem(int iIndex, bool bTakeFocus) {
  if (iIndex == m_iCurSel) return true;
  int old = m_iCurSel;
  if (old >= 0) {
    if (CControlUI* c = GetItemAt(old)) {
      if (auto* item = static_cast<IListItemUI*>(c->GetInterface("ListItem"))) item->Select(false);
    }
    m_iCurSel = -1;
  }
  if (iIndex < 0) return false;
  CControlUI* c = GetItemAt(iIndex);
  if (!c || !c->IsVisible() || !c->IsEnabled()) return false;
  auto* item = static_cast<IListItemUI*>(c->GetInterface("ListItem"));
  if (!item || !item->Select(true)) return false;
  m_iCurSel = iIndex;
  if (bTakeFocus) c->SetFocus();
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, static_cast<WPARAM>(m_iCurSel), static_cast<LPARAM>(old));
  return true;
}
void CListUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_KEYDOWN && IsEnabled()) {
    if (event.wParam == VK_UP && m_iCurSel > 0) SelectItem(m_iCurSel - 1, true);
    else if (event.wParam == VK_DOWN && m_iCurSel + 1 < GetCount()) SelectItem(m_iCurSel + 1, true);
    return;
  }
  CVerticalLayoutUI::DoEvent(event);
}
void CListUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  std::string n = Lower(pstrName);
  const char* v = pstrValue ? pstrValue : "";
  if (n == "itemselectedbkcolor") m_dwSelectedBkColor = ParseColor(v);
  else if (n == "itemhotbkcolor") m_dwHotBkColor = ParseColor(v);
  else if (n == "header" || n == "itemfont" || n == "itemalign" || n == "itemtextcolor" || n == "itemshowhtml") {
    // row look is given by each row
  } else CVerticalLayoutUI::SetAttribute(pstrName, pstrValue);
}

// ---- CComboUI -----------------------------------------------------------------------------------
CComboUI::CComboUI() { m_rcTextPadding = RECT{4, 0, 4, 0}; }
CComboUI::~CComboUI() { CloseDropDown(); }
LPCTSTR CComboUI::GetClass() const { return "ComboUI"; }
LPVOID CComboUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "IListOwner")) return static_cast<IListOwnerUI*>(this);
  if (EqualsNoCase(pstrName, "Combo")) return this;
  return CContainerUI::GetInterface(pstrName);
}
UINT CComboUI::GetControlFlags() const { return UIFLAG_TABSTOP | UIFLAG_SETCURSOR; }
void CComboUI::Reindex() { IndexRows(this); }
bool CComboUI::Add(CControlUI* pControl) { return AddAt(pControl, GetCount()); }
bool CComboUI::AddAt(CControlUI* pControl, int iIndex) {
  if (!CContainerUI::AddAt(pControl, iIndex)) return false;
  if (m_iCurSel >= iIndex) ++m_iCurSel;
  Reindex();
  return true;
}
bool CComboUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  int i = GetItemIndex(pControl);
  if (i < 0 || !CContainerUI::RemoveAt(i, bDoNotDestroy)) return false;
  if (i == m_iCurSel) m_iCurSel = -1;
  else if (i < m_iCurSel) --m_iCurSel;
  Reindex();
  return true;
}
void CComboUI::RemoveAll() {
  CloseDropDown();  // its rows are copies of the ones going
  m_iCurSel = -1;
  CContainerUI::RemoveAll();
}
bool CComboUI::ShowDropDown() {
  if (m_pWindow) return true;
  if (!m_pManager || !m_pManager->GetPaintWindow() || !IsEnabled()) return false;
  auto alive = m_pManager->AliveToken();
  m_pManager->SendNotify(this, DUI_MSGTYPE_DROPDOWN);  // a window may fill the rows now
  if (!*alive || GetCount() == 0) return false;
  m_pWindow = CComboWnd::Open(this);
  return m_pWindow != nullptr;
}
void CComboUI::CloseDropDown() {
  if (CComboWnd* w = m_pWindow) {
    m_pWindow = nullptr;
    w->Detach();
  }
}
CPaintManagerUI* CComboUI::GetDropDownManager() const { return m_pWindow ? &m_pWindow->Manager() : nullptr; }
RECT CComboUI::GetItemTextPadding() const {
  return m_bItemTextPaddingSet ? m_rcItemTextPadding : RECT{m_rcTextPadding.left, 0, m_rcTextPadding.right, 0};
}
CDuiString CComboUI::GetText() const {
  CControlUI* c = GetItemAt(m_iCurSel);
  return c ? c->GetText() : CDuiString();
}
bool CComboUI::SelectItem(int iIndex, bool) {
  if (iIndex == m_iCurSel) return true;
  int old = m_iCurSel;
  if (CControlUI* c = GetItemAt(old)) {
    if (auto* item = static_cast<IListItemUI*>(c->GetInterface("ListItem"))) item->Select(false);
  }
  m_iCurSel = -1;
  CControlUI* c = GetItemAt(iIndex);
  if (!c) return false;
  auto* item = static_cast<IListItemUI*>(c->GetInterface("ListItem"));
  if (!item || !item->Select(true)) return false;
  m_iCurSel = iIndex;
  Invalidate();
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, static_cast<WPARAM>(m_iCurSel), static_cast<LPARAM>(old));
  return true;
}
void CComboUI::DoEvent(TEventUI& event) {
  if (!IsEnabled()) {
    CContainerUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case UIEVENT_KEYDOWN:
      if (m_pWindow) {
        m_pWindow->OnKey(static_cast<UINT>(event.wParam));
      } else if (event.wParam == VK_UP && m_iCurSel > 0) {
        SelectItem(m_iCurSel - 1);
      } else if (event.wParam == VK_DOWN && m_iCurSel + 1 < GetCount()) {
        SelectItem(m_iCurSel + 1);
      }
      return;
    case UIEVENT_SCROLLWHEEL:
      if (m_pWindow) return;  // the open list scrolls itself
      if (event.wParam == 0 && m_iCurSel > 0) SelectItem(m_iCurSel - 1);
      else if (event.wParam != 0 && m_iCurSel + 1 < GetCount()) SelectItem(m_iCurSel + 1);
      return;
    case UIEVENT_BUTTONDOWN:
      // A press opens the list, a second one on the box closes it.
      if (m_pWindow) CloseDropDown();
      else ShowDropDown();
      return;
    case UIEVENT_KILLFOCUS:
      // Another control of the window took the focus: the list closes without a choice.
      CloseDropDown();
      CContainerUI::DoEvent(event);
      return;
    case UIEVENT_BUTTONUP:
      return;
    default:
      CContainerUI::DoEvent(event);
  }
}
void CComboUI::SetPos(RECT rc, bool bNeedInvalidate) {
  // the rows live in the closed drop-down: nothing of them is placed in the window
  CControlUI::SetPos(rc, bNeedInvalidate);
  for (CControlUI* c : m_items) c->SetPos(RECT{}, false);
}
void CComboUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  std::string n = Lower(pstrName);
  const char* v = pstrValue ? pstrValue : "";
  if (n == "textpadding") m_rcTextPadding = ParseRect(v);
  else if (n == "normalimage") m_sNormalImage = v;
  else if (n == "font") m_iFont = ToInt(v);
  else if (n == "itemfont") m_iItemFont = ToInt(v);
  else if (n == "textcolor") m_dwTextColor = ParseColor(v);
  else if (n == "itemtextcolor") m_dwItemTextColor = ParseColor(v);
  else if (n == "itemtextpadding") {
    m_rcItemTextPadding = ParseRect(v);
    m_bItemTextPaddingSet = true;
  } else if (n == "itemselectedbkcolor") m_dwItemSelectedBkColor = ParseColor(v);
  else if (n == "itemhotbkcolor") m_dwItemHotBkColor = ParseColor(v);
  else if (n == "dropboxsize") m_szDropBox = ParseSize(v);
  else if (n == "dropbox") m_sDropBoxAttributes = v;
  else if (n == "selectedid" || n == "select") {
    int i = ToInt(v);
    if (i < GetCount()) SelectItem(i);
  } else CContainerUI::SetAttribute(pstrName, pstrValue);
}
void CComboUI::DoPaint(IRenderer& r, const RECT& rcPaint) {
  if (!IntersectRect(&m_rcPaint, rcPaint, m_rcItem)) return;
  PaintBkColor(r);
  PaintBkImage(r);
  DrawImage(r, m_sNormalImage);
  RECT textRect = Shrink(m_rcItem, m_rcTextPadding);
  // A box image carries its own drop-down arrow; without one the box draws a chevron at its right
  // end, and the text stops before it.
  if (m_sNormalImage.empty()) {
    const int cx = m_rcItem.right - kComboArrowBox / 2;
    const int cy = (m_rcItem.top + m_rcItem.bottom) / 2;
    const DWORD color = IsEnabled() ? kComboArrowColor : kComboArrowDisabledColor;
    r.DrawLine(cx - 4, cy - 2, cx, cy + 2, 1, color);
    r.DrawLine(cx, cy + 2, cx + 4, cy - 2, 1, color);
    textRect.right = std::min(textRect.right, m_rcItem.right - kComboArrowBox);
  }
  // Before a row is chosen the box shows its own text (a prompt such as "choose a date").
  CDuiString text = m_iCurSel < 0 ? CControlUI::GetText() : GetText();
  if (!text.empty()) {
    r.DrawText(textRect, text, FontOf(m_pManager, m_iFont),
               m_dwTextColor ? m_dwTextColor : DefaultTextColor(m_pManager), DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  }
  PaintBorder(r);
}

}  // namespace DuiLib
