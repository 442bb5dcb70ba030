/*
 * Implements three controls that layouts can name by tag. The container turns mouse enter and
 * leave events into notifications. The player control applies each change of position or
 * visibility first to itself and then to the attached child window, and paints the latest decoded
 * picture on its own surface. The embedding container builds a whole layout in its constructor,
 * using the same builder callback that creates these controls, so layouts can nest.
 */
#include "client/ui/common_control_ui.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "client/core/video_frame.h"
#include "client/ui/dialog_builder_callback.h"

namespace DuiLib {

LPCTSTR CContainerUIEx::GetClass() const { return "ContainerExUI"; }
LPVOID CContainerUIEx::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "ContainerEx")) return this;
  return CContainerUI::GetInterface(pstrName);
}
void CContainerUIEx::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_MOUSEENTER || event.Type == UIEVENT_MOUSELEAVE) {
    // A disabled container swallows both events: they reach neither the listeners nor the base
    // class.
    if (!IsEnabled()) return;
    if (m_pManager) {
      m_pManager->SendNotify(this, event.Type == UIEVENT_MOUSEENTER ? DUI_MSGTYPE_MOUSEENTER : DUI_MSGTYPE_MOUSELEAVE,
                             event.wParam, event.lParam, false);
    }
    Invalidate();
    return;
  }
  CContainerUI::DoEvent(event);
}

}  // namespace DuiLib

// ---- CPlayerWnd ---------------------------------------------------------------------------------
CPlayerWnd::CPlayerWnd() : m_frame(std::make_shared<CVideoFrame>()) {}
DuiLib::LPCTSTR CPlayerWnd::GetClass() const { return "PlayerWndUI"; }
LPVOID CPlayerWnd::GetInterface(DuiLib::LPCTSTR pstrName) {
  if (DuiLib::EqualsNoCase(pstrName, "PlayerWnd")) return this;
  return CControlUI::GetInterface(pstrName);
}
// The player window shows exactly when the control is visible (its own flag and its parents').
void CPlayerWnd::SetVisible(bool bVisible) {
  // The base call comes first because IsVisible below must see the new flag.
  CControlUI::SetVisible(bVisible);
  if (m_hPlayer) ::ShowWindow(m_hPlayer, IsVisible() ? SW_SHOWNORMAL : SW_HIDE);
}
// The inner flag changes separately from the control's own, so the child window has to be updated
// here as well.
void CPlayerWnd::SetInternVisible(bool bVisible) {
  CControlUI::SetInternVisible(bVisible);
  if (m_hPlayer) ::ShowWindow(m_hPlayer, IsVisible() ? SW_SHOWNORMAL : SW_HIDE);
}
void CPlayerWnd::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  // Read back after the base call has stored the new rectangle. The flags keep the child window's
  // stacking order and do not activate it.
  const RECT& r = GetPos();
  if (m_hPlayer)
    ::SetWindowPos(m_hPlayer, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}
void CPlayerWnd::DoPaint(DuiLib::IRenderer& r, const RECT& rcPaint) {
  CControlUI::DoPaint(r, rcPaint);
  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;
  const RECT& area = GetPos();
  const int areaWidth = area.right - area.left;
  const int areaHeight = area.bottom - area.top;
  // Until there is a picture only the base class's drawing shows, without the black background.
  if (areaWidth <= 0 || areaHeight <= 0 || !m_frame->Copy(pixels, width, height)) return;
  r.FillRect(area, 0xFF000000);
  // The largest rectangle of the picture's shape inside the control, centred.
  int w = areaWidth;
  // A 1920 x 1080 picture in an 800 x 300 area first gets h = 450, which is too high, so h becomes
  // 300 and w 533, with 133 pixels free on the left. The products are formed in 64 bits so that
  // large sizes do not overflow.
  int h = static_cast<int>(static_cast<long long>(areaWidth) * height / width);
  if (h > areaHeight) {
    h = areaHeight;
    w = static_cast<int>(static_cast<long long>(areaHeight) * width / height);
  }
  const int left = area.left + (areaWidth - w) / 2;
  const int top = area.top + (areaHeight - h) / 2;
  r.DrawPixels(RECT{left, top, left + w, top + h}, pixels.data(), width, height, width * 4);
}
bool CPlayerWnd::AttachPlayerWindow(HWND hwnd) {
  // A refused handle leaves the window attached earlier in place. An accepted one is neither moved
  // nor shown here; that happens at the next SetPos or visibility change.
  if (!hwnd || !::IsWindow(hwnd)) return false;
  m_hPlayer = hwnd;
  return true;
}

// ---- CCommonControlUI ---------------------------------------------------------------------------
namespace {
// The list of an embedded module layout that gets the thin scroll bar, by the layout's name.
std::string ThinListName(const std::string& name) {
  static const char* const kSortLists[] = {"Listen", "Practice", "Special", "Examine", "Homework",
                                           "Essay",  "Follow",   "Write",   "Word",    "Text"};
  static const char* const kNone[] = {"Me", "Tbxl", "Zxxl", "Mnks"};
  for (const char* n : kSortLists)
    if (name == n) return name + "_SortListItemCtrl";
  for (const char* n : kNone)
    if (name == n) return {};
  return name + "_MainFrame";
}
}  // namespace

CCommonControlUI::CCommonControlUI(DuiLib::LPCTSTR name) {
  std::string n = name ? name : "";
  std::string source = (!n.empty() && n[0] == '<') ? n : "Layout\\" + n + ".xml";
  // With this callback, a tag inside the layout that has no class of its own becomes another
  // CCommonControlUI, which loads its layout in turn.
  CDialogBuilderCallbackEx cb;
  DuiLib::CDialogBuilder builder;
  DuiLib::CControlUI* root = builder.Create(source.c_str(), nullptr, &cb, nullptr, nullptr);
  if (!root) {
    RemoveAll();
    return;
  }
  SetName(n.c_str());
  Add(root);
  std::string list = ThinListName(n);
  if (list.empty()) return;
  // the tree has no paint manager yet: look the list up in it directly
  struct Finder {
    static DuiLib::CControlUI* ByName(DuiLib::CControlUI* c, LPVOID data) {
      // Returning the control ends the search; null lets it go on to the next one.
      return c->GetName() == static_cast<const char*>(data) ? c : nullptr;
    }
  };
  if (DuiLib::CControlUI* target = FindControl(Finder::ByName, const_cast<char*>(list.c_str()), DuiLib::UIFIND_ALL))
    ApplyThinScrollBar(target);
}
DuiLib::LPCTSTR CCommonControlUI::GetClass() const { return "CommonControlUI"; }
LPVOID CCommonControlUI::GetInterface(DuiLib::LPCTSTR pstrName) {
  if (DuiLib::EqualsNoCase(pstrName, "CommonControl")) return this;
  return CContainerUI::GetInterface(pstrName);
}
