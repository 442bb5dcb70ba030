/*
 * Drives a window from code: it puts a hand-moved clock in place, sends mouse and key messages
 * straight to the paint window and drains the message queue after each input. Controls are found
 * by name through CenterOf, which refuses those that could not be hit on screen. The outcome can
 * be read as a text dump of the control tree or as a rendered picture.
 */
#include "platform/dui/harness.h"

#include <cstdio>

#include "platform/dui/controls.h"

namespace DuiLib {

CUiHarness::CUiHarness(std::uint64_t startMs) : m_clock(std::make_unique<win::ManualClock>(startMs)) {
  win::SetClock(m_clock.get());
}
// Runs before the member m_clock is destroyed, so the shared clock pointer is not left on a freed
// object.
CUiHarness::~CUiHarness() { win::SetClock(nullptr); }

int CUiHarness::PumpUntilIdle(int maxMessages) {
  int n = 0;
  MSG msg;
  // The limit ends the loop even when handlers keep posting new messages. A result equal to
  // maxMessages can mean that more are waiting.
  while (n < maxMessages && ::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ++n;
    if (msg.message == WM_QUIT) {
      // A quit is only recorded; messages behind it are still handled.
      m_quitSeen = true;
      m_quitCode = static_cast<int>(msg.wParam);
      continue;
    }
    if (!CPaintManagerUI::TranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
  }
  return n;
}

void CUiHarness::Advance(std::uint64_t ms, std::uint64_t stepMs) {
  if (stepMs == 0) stepMs = ms ? ms : 1;
  // Messages already waiting are handled at the old time, before the clock moves.
  PumpUntilIdle();
  while (ms > 0) {
    // Advance(250, 100) moves by 100, 100 and 50 and pumps after each, so timers due on the way
    // are not all met at the end. A step of 0 makes one single move.
    std::uint64_t step = ms < stepMs ? ms : stepMs;
    m_clock->Advance(step);
    ms -= step;
    PumpUntilIdle();
  }
}

bool CUiHarness::CenterOf(CPaintManagerUI& pm, LPCTSTR name, POINT* pt) {
  // Positions may be out of date after a change, so the layout is brought up to date before they
  // are read.
  pm.LayoutNow();
  CControlUI* c = pm.FindControl(name);
  if (!c || !c->IsVisible()) return false;
  // A control can be visible itself and still sit inside a hidden parent.
  for (CControlUI* p = c->GetParent(); p; p = p->GetParent())
    if (!p->IsVisible()) return false;
  const RECT& rc = c->GetPos();
  if (IsRectEmpty(rc)) return false;
  *pt = POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  return true;
}

void CUiHarness::ClickAt(CPaintManagerUI& pm, POINT pt) {
  HWND h = pm.GetPaintWindow();
  LPARAM lp = MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
  ::SendMessage(h, WM_MOUSEMOVE, 0, lp);
  ::SendMessage(h, WM_LBUTTONDOWN, 0, lp);
  ::SendMessage(h, WM_LBUTTONUP, 0, lp);
  PumpUntilIdle();
}
bool CUiHarness::Click(CPaintManagerUI& pm, LPCTSTR name) {
  POINT pt;
  if (!CenterOf(pm, name, &pt)) return false;
  ClickAt(pm, pt);
  return true;
}
void CUiHarness::MouseMove(CPaintManagerUI& pm, POINT pt) {
  ::SendMessage(pm.GetPaintWindow(), WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
  PumpUntilIdle();
}
bool CUiHarness::MouseEnter(CPaintManagerUI& pm, LPCTSTR name) {
  POINT pt;
  if (!CenterOf(pm, name, &pt)) return false;
  MouseMove(pm, pt);
  return true;
}
void CUiHarness::MouseLeave(CPaintManagerUI& pm) {
  ::SendMessage(pm.GetPaintWindow(), WM_MOUSELEAVE, 0, 0);
  PumpUntilIdle();
}
bool CUiHarness::Wheel(CPaintManagerUI& pm, LPCTSTR name, int delta) {
  POINT pt;
  if (!CenterOf(pm, name, &pt)) return false;
  // Wheel messages carry screen coordinates, unlike the client coordinates of the other mouse
  // messages.
  POINT screen = pt;
  ::ClientToScreen(pm.GetPaintWindow(), &screen);
  ::SendMessage(pm.GetPaintWindow(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))),
                MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
  PumpUntilIdle();
  return true;
}
void CUiHarness::Key(CPaintManagerUI& pm, UINT vk) {
  ::SendMessage(pm.GetPaintWindow(), WM_KEYDOWN, vk, 0);
  ::SendMessage(pm.GetPaintWindow(), WM_KEYUP, vk, 0);
  PumpUntilIdle();
}
void CUiHarness::Type(CPaintManagerUI& pm, const std::string& utf8) {
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    unsigned cp = c;
    size_t n = 1;
    // The lead byte gives the length and the top bits. For C3 A9, 0x03 is shifted left by 6 and
    // joined with 0x29, giving 0xE9.
    if (c >= 0xF0) { cp = c & 0x07; n = 4; }
    else if (c >= 0xE0) { cp = c & 0x0F; n = 3; }
    else if (c >= 0xC0) { cp = c & 0x1F; n = 2; }
    for (size_t k = 1; k < n && i + k < utf8.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    ::SendMessage(pm.GetPaintWindow(), WM_CHAR, cp, 0);
  }
  PumpUntilIdle();
}

namespace {
void Dump(CControlUI* c, int depth, std::string& out) {
  out.append(static_cast<size_t>(depth) * 2, ' ');
  out += c->GetClass();
  out += " \"" + c->GetName() + "\"";
  if (!c->IsVisible()) out += " [hidden]";
  if (!c->IsEnabled()) out += " [disabled]";
  // GetInterface hands back a void pointer, so the cast holds only if the name asked for matches
  // the type cast to.
  if (auto* opt = static_cast<COptionUI*>(c->GetInterface("Option"))) {
    if (opt->IsSelected()) out += " [selected]";
  }
  if (auto* item = static_cast<IListItemUI*>(c->GetInterface("ListItem"))) {
    if (item->IsSelected()) out += " [selected]";
  }
  CDuiString text = c->GetText();
  if (!text.empty()) out += " text=\"" + text + "\"";
  out += '\n';
  if (auto* box = static_cast<CContainerUI*>(c->GetInterface("IContainer"))) {
    for (int i = 0; i < box->GetCount(); ++i) Dump(box->GetItemAt(i), depth + 1, out);
  }
}
}  // namespace

std::string CUiHarness::DumpTree(CControlUI* root) {
  std::string out;
  if (root) Dump(root, 0, out);
  return out;
}

CCairoRenderer* CUiHarness::Render(CPaintManagerUI& pm) {
  auto* cairo = dynamic_cast<CCairoRenderer*>(&pm.GetRenderer());
  if (!cairo) {
    auto owned = std::make_unique<CCairoRenderer>();
    // Taken before the move, which leaves the smart pointer empty. The manager then owns the
    // renderer and keeps it for later calls.
    cairo = owned.get();
    pm.SetRenderer(std::move(owned));
  }
  pm.PaintTo(*cairo);
  return cairo;
}

bool CUiHarness::RenderToPng(CPaintManagerUI& pm, const std::string& path) {
  CCairoRenderer* r = Render(pm);
  return r && r->WritePng(path);
}

}  // namespace DuiLib
