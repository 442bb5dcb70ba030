#include "client/ui/float_layout_ui.h"

#include <algorithm>
#include <string>

#include "platform/win/window.h"

using namespace DuiLib;

namespace {

constexpr const char* kDefaultGroup = "UIFloatLayout_navi_group";

std::string Fmt4(int a, int b, int c, int d) {
  return std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," + std::to_string(d);
}

}  // namespace

CFloatLayoutUI::CFloatLayoutUI() = default;

CFloatLayoutUI::~CFloatLayoutUI() {
  if (m_pManager != nullptr) m_pManager->RemoveNotifier(this);
  // The placeholder belongs to the parent once it went in; before that it is this bar's.
  if (!m_placeholderPlaced) delete m_placeholder;
}

DuiLib::LPCTSTR CFloatLayoutUI::GetClass() const { return "FloatLayout"; }

LPVOID CFloatLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (std::string(pstrName) == "FloatLayout") return this;
  return CContainerUI::GetInterface(pstrName);
}

// Runs each time the bar is added to a parent (it is moved among its parent's children while it
// floats); the parts are made once. The placeholder goes into the parent only when the bar first
// floats: at initialisation the parent may still be walking its own children.
void CFloatLayoutUI::DoInit() {
  if (m_initialised) return;
  m_initialised = true;
  m_arrow = new COptionUI;
  m_arrow->SetAttribute("width", "15");
  m_arrow->SetAttribute("height", "11");
  m_arrow->SetAttribute("visible", "false");
  m_arrow->SetAttribute("ignoreselected", "true");
  m_arrow->SetAttribute("normalimage", "file='Common\\Icon_Arrow.png' dest='3,3,12,8'");
  m_arrow->SetAttribute("selectedimage", "file='Common\\Icon_Arrow2.png' dest='3,3,12,8'");
  m_arrow->SetToolTip("更多");
  m_placeholder = new CControlUI;
  m_placeholder->SetAttribute("height", "47");
  m_placeholder->SetAttribute("visible", "false");
  SetFixedHeight(kRowHeight);
  SetBkColor(0xFFFFFFFF);
  Add(m_arrow);
  if (m_pManager != nullptr) m_pManager->AddNotifier(this);
}

COptionUI* CFloatLayoutUI::AddItem(bool selected, LPCTSTR text, LPCTSTR name, LPCTSTR userdata, int font,
                                   LPCTSTR group) {
  auto* option = new COptionUI;
  option->SetText(text);
  option->SetName(name);
  option->SetAttribute("group", group != nullptr && *group != '\0' ? group : kDefaultGroup);
  option->SetAttribute("autocalcwidth", "true");
  option->SetAttribute("font", std::to_string(font == 0 ? 1 : font).c_str());
  option->SetAttribute("textpadding", "0,0,0,0");
  option->SetAttribute("height", "47");
  option->SetAttribute("selected", selected ? "true" : "false");
  option->SetAttribute("selectedimage", "file='Common\\Icon_Common_Option_Selected.png' corner='0,0,0,20'");
  option->SetAttribute("textcolor", "#FF434343");
  option->SetAttribute("selectedtextcolor", "#FF00CF69");
  option->SetUserData(userdata);
  // The arrow stays the last child, so it is hit and painted above the buttons it overlaps.
  const int arrowAt = m_arrow != nullptr ? GetItemIndex(m_arrow) : -1;
  if (arrowAt >= 0)
    AddAt(option, arrowAt);
  else
    Add(option);
  m_items.push_back(option);
  m_layoutWidth = 0;  // the rows take the new button at the next layout
  return option;
}

COptionUI* CFloatLayoutUI::GetSelectedOption() const {
  COptionUI* found = nullptr;
  for (COptionUI* item : m_items) {
    if (item->IsSelected()) found = item;
  }
  return found;
}

void CFloatLayoutUI::Clear() {
  for (COptionUI* item : m_items) Remove(item);
  m_items.clear();
  m_rects.clear();
  m_animating = false;
  m_expanded = false;
  m_selectedRowTop = 0;
  m_layoutWidth = 0;
  m_fullHeight = 0;
  m_step = 0;
  m_selected = nullptr;
  if (m_pManager != nullptr) m_pManager->KillTimer(this, kTimerAnimate);
  StartHoverTimer(false);
}

bool CFloatLayoutUI::IsItem(CControlUI* c) const { return m_rects.count(c) != 0; }

void CFloatLayoutUI::ComputeRows(int width) {
  if (width == m_layoutWidth) return;
  m_layoutWidth = width;
  m_rects.clear();
  if (m_arrow != nullptr) m_arrow->SetVisible(false);
  int x = 0;
  int y = 0;
  for (CControlUI* c : m_items) {
    if (!c->IsVisible() || c->IsFloat() || c == m_arrow) continue;
    SIZE size = c->EstimateSize(SIZE{width, kRowHeight});
    if (size.cy <= 0) size.cy = kRowHeight;
    if (width - x < size.cx && x > 0) {
      x = 0;
      y += kRowHeight;
      if (m_arrow != nullptr) m_arrow->SetVisible(true);
    }
    m_rects[c] = RECT{x, y, x + size.cx, y + size.cy};
    x += m_iChildPadding + size.cx;
  }
  m_fullHeight = y + (y > 0 ? 5 : 0) + kRowHeight;
}

void CFloatLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  if (m_items.empty() && m_arrow == nullptr) return;
  ComputeRows(rc.right - rc.left - m_rcInset.left - m_rcInset.right);
  if (m_selected == nullptr || !m_selected->IsSelected() || !IsItem(m_selected)) {
    m_selected = nullptr;
    for (COptionUI* item : m_items) {
      auto it = m_rects.find(item);
      if (it != m_rects.end() && item->IsSelected()) {
        m_selected = item;
        break;
      }
    }
  }
  m_selectedRowTop = m_selected != nullptr ? m_rects[m_selected].top : 0;

  const int height = rc.bottom - rc.top;
  const bool selectedRowPinned = height < m_fullHeight - m_selectedRowTop;
  bool belowFirstRow = false;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* c = GetItemAt(i);
    if (!c->IsVisible()) continue;
    if (c == m_arrow) {
      const int w = c->GetFixedWidth();
      const int h = c->GetFixedHeight();
      const int top = rc.top + (kRowHeight - h) / 2;
      c->SetPos(RECT{rc.right - w, top, rc.right, top + h}, false);
      continue;
    }
    if (c->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    auto it = m_rects.find(c);
    if (it == m_rects.end()) continue;
    const RECT& r = it->second;
    if (r.top > 0) belowFirstRow = true;
    int y;
    if (m_expanded || m_animating) {
      if (r.top == m_selectedRowTop && selectedRowPinned)
        y = rc.top + m_rcInset.top;
      else
        y = rc.bottom - m_rcInset.bottom - m_fullHeight + r.top;
    } else {
      y = rc.top + m_rcInset.top + r.top - m_selectedRowTop;
    }
    const int x = rc.left + m_rcInset.left + r.left;
    c->SetPos(RECT{x, y, x + (r.right - r.left), y + (r.bottom - r.top)}, false);
  }
  if (!m_animating) StartHoverTimer(belowFirstRow);
}

void CFloatLayoutUI::StartHoverTimer(bool on) {
  if (m_pManager == nullptr || on == m_hoverTimer) return;
  m_hoverTimer = on;
  if (on)
    m_pManager->SetTimer(this, kTimerHover, 500);
  else
    m_pManager->KillTimer(this, kTimerHover);
}

void CFloatLayoutUI::DoEvent(TEventUI& event) {
  if (event.Type != UIEVENT_TIMER) return;
  if (event.wParam == kTimerHover)
    OnHoverCheck();
  else if (event.wParam == kTimerAnimate)
    AnimateStep();
}

bool CFloatLayoutUI::IsInside(CControlUI* c) const {
  for (; c != nullptr; c = c->GetParent()) {
    if (c == this) return true;
  }
  return false;
}

// The control under the mouse stands for the cursor: it is what the window's own hit test found.
void CFloatLayoutUI::OnHoverCheck() {
  if (m_pManager == nullptr) return;
  CControlUI* hot = m_pManager->GetHotControl();
  if (hot != nullptr && hot == m_arrow) return;
  SetExpanded(IsInside(hot) && ::GetForegroundWindow() == m_pManager->GetPaintWindow());
}

void CFloatLayoutUI::SetExpanded(bool expanded) {
  if (expanded == m_expanded) return;
  auto* parent = m_pParent != nullptr ? static_cast<CContainerUI*>(m_pParent->GetInterface("Container")) : nullptr;
  if (expanded && parent == nullptr) return;  // a bar without a parent cannot float
  if (expanded && !m_placeholderPlaced) {
    m_placeholderPlaced = parent->AddAt(m_placeholder, parent->GetItemIndex(this) + 1);
    if (!m_placeholderPlaced) return;
  }
  m_expanded = expanded;
  if (expanded) {
    const RECT& mine = m_rcItem;
    const RECT& outer = parent->GetPos();
    const int left = mine.left - outer.left;
    const int top = mine.top - outer.top;
    const int width = GetFixedWidth() > 0 ? GetFixedWidth() : mine.right - mine.left;
    SetAttribute("pos", Fmt4(left, top, left + width, top + kRowHeight).c_str());
    SetAttribute("float", "true");
    SetAttribute("bordersize", "0,0,0,1");
    SetAttribute("bordercolor", "#FFF8F9FC");
    m_placeholder->SetVisible(true);
    parent->Remove(this, true);
    parent->Add(this);
    m_arrow->Selected(true, false);
    m_arrow->SetToolTip("收起");
  } else {
    m_arrow->Selected(false, false);
    m_arrow->SetToolTip("更多");
  }
  m_step = 5;
  m_animating = true;
  if (m_pManager != nullptr) {
    m_pManager->KillTimer(this, kTimerAnimate);
    m_pManager->SetTimer(this, kTimerAnimate, 30);
  }
}

void CFloatLayoutUI::AnimateStep() {
  int h = m_rcItem.bottom - m_rcItem.top;
  auto finish = [this] {
    m_animating = false;
    if (m_pManager != nullptr) m_pManager->KillTimer(this, kTimerAnimate);
  };
  if (m_expanded) {
    if (h < m_fullHeight) {
      h = std::min(h + m_step, m_fullHeight);
      SetFixedHeight(h);
    } else {
      finish();
    }
  } else if (h > kRowHeight) {
    h = std::max(h - m_step, kRowHeight);
    SetFixedHeight(h);
  } else {
    SetAttribute("height", "47");
    SetAttribute("float", "false");
    SetAttribute("bordersize", "0,0,0,0");
    auto* parent = m_pParent != nullptr ? static_cast<CContainerUI*>(m_pParent->GetInterface("Container")) : nullptr;
    if (parent != nullptr && m_placeholderPlaced && parent->GetItemIndex(m_placeholder) >= 0) {
      m_placeholder->SetVisible(false);
      parent->Remove(this, true);
      parent->AddAt(this, parent->GetItemIndex(m_placeholder) + 1);
    }
    finish();
  }
  m_step = h > 2 * kRowHeight ? m_step + 2 : std::max(5, m_step - 2);
  NeedParentUpdate();
}

void CFloatLayoutUI::DoPaint(IRenderer& r, const RECT& rcPaint) {
  CContainerUI::DoPaint(r, rcPaint);
  const int h = m_rcItem.bottom - m_rcItem.top;
  if (!m_animating || h >= m_fullHeight - m_selectedRowTop) return;
  RECT first{m_rcItem.left, m_rcItem.top, m_rcItem.right, m_rcItem.top + kRowHeight};
  r.PushClip(first);
  r.FillRect(first, GetBkColor());
  if (m_arrow != nullptr && m_arrow->IsVisible()) m_arrow->DoPaint(r, first);
  for (const auto& [item, rect] : m_rects) {
    if (rect.top == m_selectedRowTop && item->IsVisible()) item->DoPaint(r, first);
  }
  r.PopClip();
}

void CFloatLayoutUI::Notify(TNotifyUI& msg) {
  if (msg.pSender != nullptr && msg.pSender == m_arrow && msg.sType == "click") SetExpanded(!m_arrow->IsSelected());
}
