#pragma once
// The classroom's blackboard: a still picture of the lesson window under the student's pen.
// OpenBlackboard captures the lesson window into a private temporary picture, shows
// CBlackboardFrame ("NorvaneBlackBoardFrame") modal exactly over the lesson window with that
// picture as background, and removes the picture when the blackboard closes, on every path.
// Strokes are 5-pixel segments in RGB 252, 105, 78 on an ink surface drawn over the picture, never
// into it; the pen button opens CPenPopUpWnd (leave, wipe). Escape leaves too; the system menu
// cannot close it.
#include <memory>

#include "client/frame/frame_skeleton.h"
#include "platform/dui/pixel_surface.h"
#include "platform/mfc/cstring.h"

class CPenPopUpWnd;

// The ink over the picture: transparent where nothing was drawn.
class CBoardInkUI : public DuiLib::CControlUI {
 public:
  static constexpr DWORD kInk = 0x004E69FC;  // GDI colour of RGB 252, 105, 78
  static constexpr int kPenWidth = 5;

  CBoardInkUI();
  DuiLib::LPCTSTR GetClass() const override { return "BoardInkUI"; }
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void DoPaint(DuiLib::IRenderer& r, const RECT& rcPaint) override;
  // A segment of the pen between two points of the ink (its own coordinates), both ends drawn.
  void DrawSegment(POINT from, POINT to);
  void Clear();
  // The ink's GDI colour at the point; 0 where nothing was drawn.
  DWORD Pixel(int x, int y) const { return m_ink.Pixel(x, y); }

 private:
  DuiLib::CPixelSurface m_ink{0, 0};
};

class CBlackboardFrame : public FrameSkeleton {
 public:
  explicit CBlackboardFrame(const CString& picture);
  ~CBlackboardFrame() override;
  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvaneBlackBoardFrame"; }
  // The system menu does nothing here.
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

  const CString& Picture() const { return m_picture; }
  CBoardInkUI* Ink() const { return m_ink; }
  // The pen pop-up once it was opened, else null.
  CPenPopUpWnd* PenPopup() const;
  // Wipes the ink and shows the clean picture again.
  void ClearDrawing();
  void ShowPenPopup();
  // "click" of "BtnPen": the pen pop-up; "killfocus" of "BtnPen": the pop-up hidden.
  void Notify(DuiLib::TNotifyUI& msg) override;

 protected:
  const char* LayoutFile() const override { return "Layout\\ListenClass\\BlackboardFrame.xml"; }
  unsigned Routes() const override {
    return kRouteCreate | kRouteNcCalcSize | kRouteNcHitTest | kRouteNcActivate | kRouteSysCommand;
  }
  void InitWindow() override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  void DrawStroke(LPARAM lParam);
  void HidePenPopup();

  int m_drawing = 0;
  POINT m_previous{0, 0};
  POINT m_current{0, 0};
  DuiLib::CControlUI* m_penButton = nullptr;
  CPenPopUpWnd* m_popup = nullptr;
  HWND m_popupWindow = nullptr;
  CString m_picture;
  DuiLib::CControlUI* m_background = nullptr;
  CBoardInkUI* m_ink = nullptr;
};

namespace Blackboard {

// The style of the classroom's modal pop-ups (the blackboard, the result window): a bordered
// pop-up window with a dialog frame, visible, clipping its children and siblings.
inline constexpr DWORD kPopupStyle =
    WS_POPUP | WS_BORDER | WS_SYSMENU | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | 0x00400000;

// Captures the lesson window (its paint manager's picture) into a private temporary PNG (0600),
// runs the blackboard modal over the window with it and removes the picture afterwards. The
// blackboard's close code, or -1 when the picture could not be made (logged; nothing opens).
int Open(HWND lesson, DuiLib::CPaintManagerUI& lessonPaint);

}  // namespace Blackboard
