#include "client/ui/osr_browser_ui.h"

#include <algorithm>

using namespace DuiLib;

namespace {

constexpr char kClass[] = "OsrBrowserUI";

bool Down(unsigned vk) { return (GetKeyState(static_cast<int>(vk)) & 0x8000) != 0; }
bool Toggled(unsigned vk) { return (GetKeyState(static_cast<int>(vk)) & 0x1) != 0; }

uint32_t LockAndAltFlags() {
  uint32_t flags = 0;
  if (Down(win::VK_MENU)) flags |= EVENTFLAG_ALT_DOWN;
  if (Toggled(win::VK_NUMLOCK)) flags |= EVENTFLAG_NUM_LOCK_ON;
  if (Toggled(win::VK_CAPITAL)) flags |= EVENTFLAG_CAPS_LOCK_ON;
  return flags;
}

POINT PointOf(LPARAM lParam) {
  return POINT{static_cast<short>(lParam & 0xFFFF), static_cast<short>((lParam >> 16) & 0xFFFF)};
}

}  // namespace

uint32_t MouseEventModifiers(WPARAM keyFlags) {
  uint32_t flags = LockAndAltFlags();
  if (keyFlags & win::MK_SHIFT) flags |= EVENTFLAG_SHIFT_DOWN;
  if (keyFlags & win::MK_CONTROL) flags |= EVENTFLAG_CONTROL_DOWN;
  if (keyFlags & win::MK_LBUTTON) flags |= EVENTFLAG_LEFT_MOUSE_BUTTON;
  if (keyFlags & win::MK_MBUTTON) flags |= EVENTFLAG_MIDDLE_MOUSE_BUTTON;
  if (keyFlags & win::MK_RBUTTON) flags |= EVENTFLAG_RIGHT_MOUSE_BUTTON;
  return flags;
}

uint32_t KeyEventModifiers(WPARAM virtualKey, LPARAM lParam) {
  uint32_t flags = LockAndAltFlags();
  if (Down(win::VK_SHIFT)) flags |= EVENTFLAG_SHIFT_DOWN;
  if (Down(win::VK_CONTROL)) flags |= EVENTFLAG_CONTROL_DOWN;
  const unsigned vk = static_cast<unsigned>(virtualKey);
  const bool extended = (static_cast<unsigned long>(lParam) >> 24) & 1;
  if ((vk >= win::VK_NUMPAD0 && vk <= win::VK_NUMPAD9) || vk == win::VK_MULTIPLY || vk == win::VK_ADD || vk == win::VK_SUBTRACT ||
      vk == win::VK_DECIMAL || vk == win::VK_DIVIDE || vk == win::VK_CLEAR || vk == win::VK_NUMLOCK) {
    flags |= EVENTFLAG_IS_KEY_PAD;
  } else if (vk == win::VK_RETURN) {
    if (extended) flags |= EVENTFLAG_IS_KEY_PAD;
  } else if (vk == win::VK_PRIOR || vk == win::VK_NEXT || vk == win::VK_END || vk == win::VK_HOME || vk == win::VK_LEFT || vk == win::VK_UP ||
             vk == win::VK_RIGHT || vk == win::VK_DOWN || vk == win::VK_INSERT || vk == win::VK_DELETE) {
    if (!extended) flags |= EVENTFLAG_IS_KEY_PAD;
  } else if (vk == win::VK_SHIFT) {
    if (Down(win::VK_LSHIFT)) flags |= EVENTFLAG_IS_LEFT;
    else if (Down(win::VK_RSHIFT)) flags |= EVENTFLAG_IS_RIGHT;
  } else if (vk == win::VK_CONTROL) {
    if (Down(win::VK_LCONTROL)) flags |= EVENTFLAG_IS_LEFT;
    else if (Down(win::VK_RCONTROL)) flags |= EVENTFLAG_IS_RIGHT;
  } else if (vk == win::VK_MENU) {
    if (Down(win::VK_LMENU)) flags |= EVENTFLAG_IS_LEFT;
    else if (Down(win::VK_RMENU)) flags |= EVENTFLAG_IS_RIGHT;
  } else if (vk == win::VK_LWIN) {
    flags |= EVENTFLAG_IS_LEFT;
  } else if (vk == win::VK_RWIN) {
    flags |= EVENTFLAG_IS_RIGHT;
  }
  return flags;
}

COsrBrowserUI::COsrBrowserUI() : osr_handler_(new CCefOsrHandler(this)) {}

COsrBrowserUI::~COsrBrowserUI() {
  osr_handler_->DetachOwner();
  if (m_pManager) m_pManager->RemoveMessageFilter(this);
  // The browser control's own destruction follows (its window steps do nothing here).
}

LPCTSTR COsrBrowserUI::GetClass() const { return kClass; }

LPVOID COsrBrowserUI::GetInterface(LPCTSTR pstrName) {
  if (pstrName && std::string(pstrName) == "OsrBrowser") return this;
  return CCefBrowserUI::GetInterface(pstrName);
}

CefRefPtr<CefRenderHandler> COsrBrowserUI::GetRenderHandler() { return osr_handler_.get(); }

void COsrBrowserUI::CreateWindowInfo(CefWindowInfo& info) {
  info.SetAsWindowless(m_pManager ? m_pManager->GetPaintWindow() : nullptr, false);
}

void COsrBrowserUI::OnBrowserCreated(CefRefPtr<CefBrowser> browser) {
  if (browser_) return;
  CCefBrowserUI::OnBrowserCreated(browser);
  if (!browser_) return;
  if (m_pManager) m_pManager->AddMessageFilter(this);
  browser_->GetHost()->WasResized();
}

void COsrBrowserUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CCefBrowserUI::SetPos(rc, bNeedInvalidate);
  osr_handler_->SetFrame(m_pManager ? m_pManager->GetPaintWindow() : nullptr, GetPos());
}

void COsrBrowserUI::DoPaint(IRenderer& r, const RECT& rcPaint) {
  const RECT& pos = GetPos();
  painted_ = RECT{std::max(pos.left, rcPaint.left), std::max(pos.top, rcPaint.top), std::min(pos.right, rcPaint.right),
                  std::min(pos.bottom, rcPaint.bottom)};
  osr_handler_->Paint(r, rcPaint);
  CCefBrowserUI::DoPaint(r, rcPaint);
}

void COsrBrowserUI::DoEvent(TEventUI& event) {
  if (browser_) {
    CefRefPtr<CefBrowserHost> host = browser_->GetHost();
    if (event.Type == UIEVENT_MOUSELEAVE) {
      host->SendMouseMoveEvent(MouseEventAt(PointOf(event.lParam), event.wParam), true);
    } else if (event.Type == UIEVENT_KILLFOCUS) {
      host->SendFocusEvent(false);
    } else if (event.Type == UIEVENT_SETFOCUS) {
      host->SendFocusEvent(true);
    }
  }
  CCefBrowserUI::DoEvent(event);
}

CefMouseEvent COsrBrowserUI::MouseEventAt(POINT client, WPARAM keyFlags) const {
  CefMouseEvent e;
  e.x = client.x - painted_.left;
  e.y = client.y - painted_.top;
  e.modifiers = MouseEventModifiers(keyFlags);
  return e;
}

LRESULT COsrBrowserUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  if (!browser_) return 0;
  CefRefPtr<CefBrowserHost> host = browser_->GetHost();
  const bool visible = IsVisible();
  switch (uMsg) {
    case WM_SIZE:
      host->WasResized();
      break;
    case win::WM_CANCELMODE:
    case win::WM_CAPTURECHANGED:
      host->SendCaptureLostEvent();
      break;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case win::WM_SYSKEYUP:
    case win::WM_SYSCHAR: {
      if (!IsFocused() || !visible) break;
      CefKeyEvent e;
      if (uMsg == WM_KEYDOWN || uMsg == WM_SYSKEYDOWN)
        e.type = KEYEVENT_RAWKEYDOWN;
      else if (uMsg == WM_KEYUP || uMsg == win::WM_SYSKEYUP)
        e.type = KEYEVENT_KEYUP;
      else
        e.type = KEYEVENT_CHAR;
      e.windows_key_code = static_cast<int>(wParam);
      e.native_key_code = static_cast<int>(lParam);
      e.is_system_key = uMsg == WM_SYSKEYDOWN || uMsg == win::WM_SYSKEYUP || uMsg == win::WM_SYSCHAR;
      e.modifiers = KeyEventModifiers(wParam, lParam);
      host->SendKeyEvent(e);
      bHandled = true;
      break;
    }
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE: {
      POINT pt = PointOf(lParam);
      if (uMsg == WM_MOUSELEAVE || (visible && PtInRect(painted_, pt)))
        host->SendMouseMoveEvent(MouseEventAt(pt, wParam), uMsg == WM_MOUSELEAVE);
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case win::WM_MBUTTONDOWN:
    case win::WM_MBUTTONUP: {
      POINT pt = PointOf(lParam);
      if (!visible || !PtInRect(painted_, pt)) break;
      CefBrowserHost::MouseButtonType button = CefBrowserHost::MBT_LEFT;
      if (uMsg == WM_RBUTTONDOWN || uMsg == WM_RBUTTONUP) button = CefBrowserHost::MBT_RIGHT;
      if (uMsg == win::WM_MBUTTONDOWN || uMsg == win::WM_MBUTTONUP) button = CefBrowserHost::MBT_MIDDLE;
      const bool up = uMsg == WM_LBUTTONUP || uMsg == WM_RBUTTONUP || uMsg == win::WM_MBUTTONUP;
      host->SendMouseClickEvent(MouseEventAt(pt, wParam), button, up, 1);
      break;
    }
    case WM_MOUSEWHEEL: {
      POINT pt = PointOf(lParam);
      if (m_pManager) ScreenToClient(m_pManager->GetPaintWindow(), &pt);
      if (!visible || !PtInRect(painted_, pt)) break;
      const int delta = static_cast<short>((wParam >> 16) & 0xFFFF);
      if (wParam & win::MK_SHIFT)
        host->SendMouseWheelEvent(MouseEventAt(pt, wParam), delta, 0);
      else
        host->SendMouseWheelEvent(MouseEventAt(pt, wParam), 0, delta);
      break;
    }
    default:
      break;
  }
  return 0;
}
