/*
 * Captures a window as a PNG, shows it as the background of a modal board and lets the mouse draw
 * on a separate transparent surface above it. Open drives the whole life: temporary file, capture,
 * window, modal loop, removal. Mouse messages reach HandleCustomMessage, which keeps the drawing
 * flag and the last point, and DrawStroke turns moves into segments for the ink control. The pen
 * pop-up is created on first use and afterwards hidden and shown again; PenPopup tests that its
 * window still exists.
 */
#include "client/practice/homework/blackboard_frame.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "client/core/log.h"
#include "client/core/window_messages.h"
#include "client/practice/homework/pen_popup_wnd.h"
#include "platform/dui/render.h"

using namespace DuiLib;

// ---- the ink -----------------------------------------------------------------------------------

CBoardInkUI::CBoardInkUI() { SetMouseEnabled(false); }

// A move at the same size keeps the strokes; a change of width or height replaces the surface, and
// the strokes drawn so far are gone.
void CBoardInkUI::SetPos(RECT rc, bool bNeedInvalidate) {
  const int width = rc.right - rc.left;
  const int height = rc.bottom - rc.top;
  if (width != m_ink.Width() || height != m_ink.Height()) m_ink = CPixelSurface(width, height);
  CControlUI::SetPos(rc, bNeedInvalidate);
}

void CBoardInkUI::DoPaint(IRenderer& r, const RECT& rcPaint) {
  CControlUI::DoPaint(r, rcPaint);
  if (m_ink.Empty()) return;
  const int width = m_ink.Width();
  const int height = m_ink.Height();
  // Nothing drawn stays clear; the ink is opaque, so its premultiplied form is its colour.
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0);
  bool any = false;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Pixel value 0 means untouched, which is why the ink colour must not be 0: black ink would
      // be skipped here and never shown.
      const DWORD p = m_ink.Pixel(x, y);
      if (p == 0) continue;
      pixels[static_cast<std::size_t>(y) * width + x] = CPixelSurface::ToArgb(p);
      any = true;
    }
  }
  if (any) r.DrawPixels(GetPos(), pixels.data(), width, height, width * 4);
}

// Thickens the line by drawing it 25 times, one pixel wide, shifted by -2 to 2 in both directions
// (5 / 2 = 2). A segment from (10,10) to (20,10) thus covers x 8 to 22 and y 8 to 12.
void CBoardInkUI::DrawSegment(POINT from, POINT to) {
  const int half = kPenWidth / 2;
  for (int dy = -half; dy <= half; ++dy) {
    for (int dx = -half; dx <= half; ++dx) {
      m_ink.Line(from.x + dx, from.y + dy, to.x + dx, to.y + dy, 1, kInk, true);
    }
  }
  Invalidate();
}

void CBoardInkUI::Clear() {
  m_ink.Fill(0);
  Invalidate();
}

// ---- the blackboard ----------------------------------------------------------------------------

CBlackboardFrame::CBlackboardFrame(const CString& picture) : m_picture(picture) {}

// The pop-up is owned by the blackboard's window and goes with it (it deletes itself); the
// object is touched only while its window exists.
CBlackboardFrame::~CBlackboardFrame() {
  if (m_popupWindow != nullptr && ::IsWindow(m_popupWindow)) ::DestroyWindow(m_popupWindow);
}

// The window handle is tested before the object pointer is given out, since m_popup is not reset
// when the window goes.
CPenPopUpWnd* CBlackboardFrame::PenPopup() const {
  return m_popupWindow != nullptr && ::IsWindow(m_popupWindow) ? m_popup : nullptr;
}

LRESULT CBlackboardFrame::OnSysCommand(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = TRUE;
  return 0;
}

void CBlackboardFrame::InitWindow() {
  m_penButton = m_pm.FindControl("BtnPen");
  m_background = m_pm.FindControl("background");
  auto* area = m_background != nullptr ? static_cast<CContainerUI*>(m_background->GetInterface("Container")) : nullptr;
  // Returning here leaves m_ink null; DrawStroke and ClearDrawing test for that.
  if (area == nullptr) {
    VEK_LOG(LOG_ERROR, "blackboard layout without its background area");
    return;
  }
  m_background->SetBkImage(m_picture.GetString());
  // The ink covers the whole surface, under the pen button.
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  m_ink = new CBoardInkUI;
  m_ink->SetFloat(true);
  m_ink->SetFloatPos(RECT{0, 0, client.right - client.left, client.bottom - client.top});
  // Index 0 puts the ink before the area's other children, so they are painted over it; the
  // container owns it from here and m_ink only refers to it.
  area->AddAt(m_ink, 0);
  // The pen's cursor over the whole board (the window class's cursor).
  const std::string cursorFile = std::string(CPaintManagerUI::GetResourcePath()) + "\\ListenClass\\Pen_Cursor.cur";
  if (HCURSOR pen = LoadCursorFromFile(cursorFile.c_str())) {
    ::SetClassLongPtr(m_hWnd, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(pen));
  } else {
    VEK_LOG(LOG_WARNING, "blackboard: no pen cursor %s", cursorFile.c_str());
  }
}

LRESULT CBlackboardFrame::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  bHandled = FALSE;
  switch (uMsg) {
    case WM_KEYUP:
      if (wParam == VK_ESCAPE) Close(1);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      m_drawing = uMsg == WM_LBUTTONDOWN ? 1 : 0;
      // A press only resets the points; (0,0) marks that no start is known yet, and the first move
      // supplies it. A click without movement therefore leaves no ink.
      m_previous = m_current = POINT{0, 0};
      return 0;
    case WM_MOUSEMOVE:
      DrawStroke(lParam);
      return 0;
    case WM_BOARD_LEAVE:
      bHandled = TRUE;
      HidePenPopup();
      Close(1);
      return 0;
    case WM_BOARD_ERASE:
      bHandled = TRUE;
      HidePenPopup();
      ClearDrawing();
      return 0;
    default:
      return 0;
  }
}

void CBlackboardFrame::DrawStroke(LPARAM lParam) {
  if (m_drawing != 1 || m_ink == nullptr) return;
  // The casts through short keep the sign: lParam 0x0064FFFB gives x = -5 and y = 100, a point
  // left of the window.
  m_current = POINT{static_cast<short>(lParam & 0xFFFF), static_cast<short>((lParam >> 16) & 0xFFFF)};
  if (m_previous.x == 0 && m_previous.y == 0) {
    // A stroke starts (or restarts, through the corner point) here.
    m_previous = m_current;
    return;
  }
  const RECT& area = m_ink->GetPos();
  m_ink->DrawSegment(POINT{m_previous.x - area.left, m_previous.y - area.top},
                     POINT{m_current.x - area.left, m_current.y - area.top});
  m_previous = m_current;
}

void CBlackboardFrame::ClearDrawing() {
  if (m_ink != nullptr) m_ink->Clear();
  if (m_background != nullptr) {
    m_background->SetBkImage("");
    m_background->SetBkImage(m_picture.GetString());
  }
}

void CBlackboardFrame::Notify(TNotifyUI& msg) {
  if (msg.pSender != nullptr && msg.pSender == m_penButton) {
    if (msg.sType == DUI_MSGTYPE_CLICK) {
      ShowPenPopup();
      return;
    }
    if (msg.sType == DUI_MSGTYPE_KILLFOCUS) {
      HidePenPopup();
      return;
    }
  }
  FrameSkeleton::Notify(msg);
}

void CBlackboardFrame::HidePenPopup() {
  if (PenPopup() != nullptr) ::ShowWindow(m_popupWindow, SW_HIDE);
}

void CBlackboardFrame::ShowPenPopup() {
  if (m_penButton == nullptr) return;
  if (PenPopup() == nullptr) {
    m_popup = new CPenPopUpWnd(m_hWnd);
    m_popupWindow = m_popup->Create(m_hWnd, "", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 0);
    if (m_popupWindow == nullptr) {
      delete m_popup;
      m_popup = nullptr;
      return;
    }
  }
  RECT board{}, popup{};
  ::GetWindowRect(m_hWnd, &board);
  ::GetWindowRect(m_popupWindow, &popup);
  const RECT button = m_penButton->GetPos();
  const int popupWidth = popup.right - popup.left;
  const int popupHeight = popup.bottom - popup.top;
  // Centres the pop-up over the button, with its bottom edge on the button's top. With board.left
  // 100, a button from 20 to 60 and a pop-up 100 wide, x = 100 + 20 + (40 - 100) / 2 = 90, and
  // both centres lie at 140.
  const int x = board.left + button.left + ((button.right - button.left) - popupWidth) / 2;
  const int y = board.top + button.top - popupHeight;
  ::SetWindowPos(m_popupWindow, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::ShowWindow(m_popupWindow, SW_SHOW);
  if (m_penButton->GetParent() != nullptr) m_penButton->GetParent()->Invalidate();
}

// ---- opening -------------------------------------------------------------------------------------

namespace Blackboard {

int Open(HWND lesson, CPaintManagerUI& lessonPaint) {
  char path[] = "/tmp/vek-blackboard-XXXXXX.png";
  // The 4 is the length of the suffix ".png", which mkstemps leaves alone while it replaces the
  // six X's. The descriptor is not needed afterwards because the renderer writes by path.
  const int fd = ::mkstemps(path, 4);  // created 0600, for this user only
  if (fd < 0) {
    VEK_LOG(LOG_ERROR, "blackboard: no private file for the lesson picture");
    return -1;
  }
  ::close(fd);
  // Its destructor removes the file on every return below. ShowModal returns only when the board
  // is done, so the picture exists for as long as the board is open.
  struct Removed {
    std::string file;
    ~Removed() { std::remove(file.c_str()); }
  } removed{path};
  CCairoRenderer picture;
  lessonPaint.PaintTo(picture);
  if (!picture.WritePng(path)) {
    VEK_LOG(LOG_ERROR, "blackboard: the lesson picture was not written");
    return -1;
  }
  RECT rc{};
  ::GetWindowRect(lesson, &rc);
  auto* board = new CBlackboardFrame(path);
  if (board->Create(lesson, "黑板", kPopupStyle, 0,
                    rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top) == nullptr) {
    delete board;
    return -1;
  }
  return static_cast<int>(board->ShowModal());
}

}  // namespace Blackboard
