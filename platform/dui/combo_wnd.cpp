/*
 * Shows the open list of a combo box as a popup window of its own. Open sizes and places the
 * window, and creating it runs Build, which copies the box's items into a list with the same
 * indexes. Keys, item clicks and loss of activation all end in Finish, which lets go of the box,
 * closes the window and passes on any choice. The object deletes itself once its window is gone,
 * so the box must drop its pointer when told the list has closed.
 */
#include "platform/dui/combo_wnd.h"

#include <algorithm>
#include <cstdio>

#include "platform/dui/control_util.h"

namespace DuiLib {

namespace {
// Attributes take colours as text, zero-padded to eight digits: 0xFF becomes "#000000FF".
std::string ColorText(DWORD c) {
  char text[16];
  std::snprintf(text, sizeof text, "#%08X", static_cast<unsigned>(c));
  return text;
}

// The height a row of the box takes in the open list.
int RowHeight(CControlUI* row, CPaintManagerUI* pm, int font) {
  if (row->GetFixedHeight() > 0) return row->GetFixedHeight();
  return FontOf(pm, font).iSize + 8;
}
}  // namespace

// Returns null if the box has no window yet or the popup cannot be created.
CComboWnd* CComboWnd::Open(CComboUI* owner) {
  CPaintManagerUI* opm = owner->GetManager();
  HWND ownerWnd = opm ? opm->GetPaintWindow() : nullptr;
  if (!ownerWnd) return nullptr;
  int rows = 0;
  for (int i = 0; i < owner->GetCount(); ++i) {
    CControlUI* c = owner->GetItemAt(i);
    if (c->IsVisible()) rows += RowHeight(c, opm, owner->GetItemFont());
  }
  const SIZE box = owner->GetDropBoxSize();
  const RECT rc = owner->GetPos();
  const int cx = box.cx > 0 ? box.cx : rc.right - rc.left;
  const int border = 2;
  const int cap = box.cy > 0 ? box.cy : kComboDropBoxMaxHeight;
  // Rows plus one border pixel above and below, held to the cap: five rows of 20 give 102, or 60
  // under a cap of 60, and Build then turns on the scroll bar.
  const int cy = std::max(1, std::min(rows + border, cap));
  POINT below{rc.left, rc.bottom}, above{rc.left, rc.top};
  ::ClientToScreen(ownerWnd, &below);
  ::ClientToScreen(ownerWnd, &above);
  // Under the box; above it when the work area ends before the list does.
  const bool up = below.y + cy > win::WorkAreaRect().bottom && above.y - cy >= win::WorkAreaRect().top;
  const POINT at{below.x, up ? above.y - cy : below.y};

  auto* w = new CComboWnd(owner);
  // Holds the height of all visible rows together. It must be set before Create, because WM_CREATE
  // runs Build, which reads it.
  w->m_iRowHeight = rows;
  if (!w->Create(ownerWnd, "", WS_POPUP, WS_EX_TOOLWINDOW, at.x, at.y, cx, cy)) {
    delete w;
    return nullptr;
  }
  w->ShowWindow(true, true);
  ::SetFocus(w->m_hWnd);  // the keys go to the list while it is open
  return w;
}

void CComboWnd::Build() {
  CPaintManagerUI* opm = m_pOwner->GetManager();
  // The rows below use the box's font numbers, which this window's own manager can resolve only
  // once it has the same fonts.
  m_pm.CopyFontsFrom(*opm);
  m_pList = new CListUI;
  m_pList->SetBkColor(0xFFFFFFFF);
  m_pList->SetBorderColor(kComboDropBoxBorderColor);
  m_pList->SetBorderSize(1);
  m_pList->SetInset(RECT{1, 1, 1, 1});
  m_pList->SetAttribute("itemselectedbkcolor", ColorText(m_pOwner->GetSelectedItemBkColor()).c_str());
  m_pList->SetAttribute("itemhotbkcolor", ColorText(m_pOwner->GetHotItemBkColor()).c_str());
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  // The box's "vscrollbarstyle" is its list's scroll bar look.
  if (!m_pOwner->m_sVerticalScrollBarStyle.empty())
    m_pList->SetAttribute("vscrollbarstyle", m_pOwner->m_sVerticalScrollBarStyle.c_str());
  if (m_iRowHeight + 2 > client.bottom - client.top) m_pList->EnableScrollBar(true, false);
  // Applied after the defaults above so that the box's own list attributes can override them.
  if (!m_pOwner->GetDropBoxAttributeList().empty()) m_pList->ApplyAttributeList(m_pOwner->GetDropBoxAttributeList().c_str());
  for (int i = 0; i < m_pOwner->GetCount(); ++i) {
    CControlUI* c = m_pOwner->GetItemAt(i);
    auto* label = static_cast<CLabelUI*>(c->GetInterface("Label"));
    auto* row = new CListLabelElementUI;
    row->SetText(c->GetText().c_str());
    const int font = label && label->GetFont() >= 0 ? label->GetFont() : m_pOwner->GetItemFont();
    row->SetFont(font);
    row->SetFixedHeight(RowHeight(c, opm, m_pOwner->GetItemFont()));
    // A colour of 0 counts as unset: first the item's label is asked, then the box, and if both
    // are 0 the row keeps its default.
    const DWORD color = label && label->GetTextColor() ? label->GetTextColor() : m_pOwner->GetItemTextColor();
    if (color) row->SetTextColor(color);
    const RECT pad = label ? label->GetTextPadding() : RECT{};
    row->SetTextPadding(pad.left || pad.right || pad.top || pad.bottom ? pad : m_pOwner->GetItemTextPadding());
    row->SetEnabled(c->IsEnabled());
    // Hidden items are added as well, so a row's index stays equal to the item's index in the box.
    row->SetVisible(c->IsVisible());
    m_pList->Add(row);
  }
  if (m_pOwner->GetCurSel() >= 0) m_pList->SelectItem(m_pOwner->GetCurSel());
  m_pm.AttachDialog(m_pList);
  m_pm.AddNotifier(this);
}

void CComboWnd::Detach() {
  // Cleared first so that OnFinalMessage does not call back into the box. The object must not be
  // used after this call.
  m_pOwner = nullptr;
  if (::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);  // OnFinalMessage deletes the list
  else delete this;
}

void CComboWnd::OnKey(UINT vk) {
  if (vk == VK_UP) MoveTo(-1);
  else if (vk == VK_DOWN) MoveTo(1);
  else if (vk == VK_RETURN) Finish(m_pList ? m_pList->GetCurSel() : -1);
  else if (vk == VK_ESCAPE) Finish(-1);
}

// Moves the keys' row one step (over hidden and disabled rows) and scrolls it into sight.
void CComboWnd::MoveTo(int step) {
  if (!m_pList || m_pList->GetCount() == 0) return;
  int i = m_pList->GetCurSel();
  // With nothing selected, down starts before the first row and up after the last. If no usable
  // row lies that way, the selection stays as it is.
  if (i < 0) i = step > 0 ? -1 : m_pList->GetCount();
  for (i += step; i >= 0 && i < m_pList->GetCount(); i += step) {
    CControlUI* c = m_pList->GetItemAt(i);
    if (c->IsVisible() && c->IsEnabled()) break;
  }
  if (i < 0 || i >= m_pList->GetCount()) return;
  m_pList->SelectItem(i);
  const RECT row = m_pList->GetItemAt(i)->GetPos();
  const RECT in = Shrink(m_pList->GetPos(), m_pList->GetInset());
  SIZE pos = m_pList->GetScrollPos();
  // Scrolls just far enough: a row whose top is 20 above the visible area moves the position back
  // by 20.
  if (row.top < in.top) pos.cy -= in.top - row.top;
  else if (row.bottom > in.bottom) pos.cy += row.bottom - in.bottom;
  m_pList->SetScrollPos(pos);
}

// A negative index closes without a choice. Hiding the window can bring a deactivation back in
// here, and the cleared owner makes that second call return at once.
void CComboWnd::Finish(int iChosen) {
  CComboUI* owner = m_pOwner;
  if (!owner) return;
  // Let go of the box first: what its selection sets off may remove the box or its window.
  m_pOwner = nullptr;
  owner->DropDownClosed();
  // Asked before hiding, which can move the focus away. The keys return to the box's window only
  // if the list still had them.
  const bool hadKeys = ::GetFocus() == m_hWnd;
  ::ShowWindow(m_hWnd, SW_HIDE);
  Close(0);
  if (hadKeys && owner->GetManager()) ::SetFocus(owner->GetManager()->GetPaintWindow());
  if (iChosen >= 0) owner->SelectItem(iChosen, true);
}

void CComboWnd::Notify(TNotifyUI& msg) {
  if (msg.sType != DUI_MSGTYPE_ITEMCLICK || !msg.pSender) return;
  if (auto* item = static_cast<IListItemUI*>(msg.pSender->GetInterface("ListItem"))) Finish(item->GetIndex());
}

LRESULT CComboWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE:
      m_pm.Init(m_hWnd);
      Build();
      return 0;
    case WM_KEYDOWN:
      OnKey(static_cast<UINT>(wParam));
      return 0;
    case WM_ACTIVATE:
      // Another window took the activation: the list closes without a choice.
      if (LOWORD(wParam) == WA_INACTIVE) Finish(-1);
      break;
    default:
      break;
  }
  LRESULT res = 0;
  // Handling a message can end with this object deleted. The token is taken beforehand, so it can
  // be checked without touching a member.
  auto alive = m_pm.AliveToken();
  if (m_pm.MessageHandler(uMsg, wParam, lParam, res)) return res;
  if (!*alive) return 0;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void CComboWnd::OnFinalMessage(HWND) {
  // The owner is still set only if neither Finish nor Detach ran, as when the window is destroyed
  // from outside; the box then learns of it here.
  if (m_pOwner) m_pOwner->DropDownClosed();
  delete this;
}

}  // namespace DuiLib
