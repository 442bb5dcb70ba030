#pragma once
// The three small controls that live with the builder callback: a container that announces
// the mouse entering and leaving it, a control that hosts a video player's child window, and
// the container that embeds a whole layout named by a tag.
#include <memory>

#include "platform/dui/dui.h"

class CVideoFrame;

namespace DuiLib {

// A container that sends "mouseenter" and "mouseleave" (at once, not queued) while enabled.
class CContainerUIEx : public CContainerUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoEvent(TEventUI& event) override;
};

}  // namespace DuiLib

// Holds the child window a video player draws into, kept over the control's rectangle and
// shown and hidden with it, and paints the latest picture of its video frame (a player decoding
// into memory keeps it there): scaled to fit, centred, on black.
class CPlayerWnd : public DuiLib::CControlUI {
 public:
  CPlayerWnd();
  DuiLib::LPCTSTR GetClass() const override;
  LPVOID GetInterface(DuiLib::LPCTSTR pstrName) override;
  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  // Accepted only when hwnd is a window; true when accepted.
  bool AttachPlayerWindow(HWND hwnd);
  HWND GetHostHwnd() const { return m_hPlayer; }
  const std::shared_ptr<CVideoFrame>& VideoFrame() const { return m_frame; }
  void DoPaint(DuiLib::IRenderer& r, const RECT& rcPaint) override;

 private:
  HWND m_hPlayer = nullptr;
  std::shared_ptr<CVideoFrame> m_frame;
};

// A container holding the layout of its name: the file "Layout\<name>.xml", or the name itself
// when it is layout text (begins with '<'). A layout that cannot be built leaves it empty.
class CCommonControlUI : public DuiLib::CContainerUI {
 public:
  explicit CCommonControlUI(DuiLib::LPCTSTR name);
  DuiLib::LPCTSTR GetClass() const override;
  LPVOID GetInterface(DuiLib::LPCTSTR pstrName) override;
};
