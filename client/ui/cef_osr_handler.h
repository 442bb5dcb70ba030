#pragma once
// The render handler of the off-screen browser control: keeps the page's pixels (4 bytes a pixel,
// B, G, R, A, top row first) and draws them into the control through the window kit's renderer.
//
// The browser paints on its own thread (OnPaint), the control draws on the UI thread (Paint); the
// pixels and their size are only touched under one lock. The control tells the handler its
// rectangle on the UI thread, so the browser's thread never reads the control.
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/cef/cef_client.h"
#include "platform/dui/dui.h"
#include "platform/base/mutex.h"

class COsrBrowserUI;

class CCefOsrHandler : public CefRenderHandler {
 public:
  CCefOsrHandler(COsrBrowserUI* owner);

  // UI thread: the control is gone (later repaint requests are dropped), or has moved.
  void DetachOwner();
  void SetFrame(HWND frameWindow, const RECT& controlRect);

  bool GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) override;
  bool GetScreenPoint(CefRefPtr<CefBrowser> browser, int viewX, int viewY, int& screenX, int& screenY) override;
  // A size other than the stored one takes the whole buffer; otherwise the dirty rectangles,
  // each clipped to the buffer, are copied.
  void OnPaint(CefRefPtr<CefBrowser> browser, cef_paint_element_type_t type, const RectList& dirtyRects,
               const void* buffer, int width, int height) override;
  void OnCursorChange(CefRefPtr<CefBrowser> browser, CefCursorHandle cursor) override;
  bool StartDragging(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> dragData, uint32_t allowedOps, int x,
                     int y) override;

  // UI thread: draws the pixels' top-left part of the control's size into the control's
  // rectangle; before the first frame asks the browser to paint. False when nothing was drawn.
  bool Paint(DuiLib::IRenderer& r, const RECT& rcPaint);

  // For tests: the stored frame's size and one pixel (0xAARRGGBB, 0 outside).
  SIZE FrameSize();
  uint32_t PixelAt(int x, int y);

 private:
  void RequestRepaint();

  std::atomic<COsrBrowserUI*> owner_;
  vek::Mutex lock_;
  HWND frame_ GUARDED_BY(lock_) = nullptr;        // guarded by lock_
  RECT control_ GUARDED_BY(lock_){0, 0, 0, 0};    // guarded by lock_
  std::vector<uint32_t> pixels_ GUARDED_BY(lock_);  // guarded by lock_
  int width_ GUARDED_BY(lock_) = 0;                 // guarded by lock_
  int height_ GUARDED_BY(lock_) = 0;                // guarded by lock_
  IMPLEMENT_REFCOUNTING(CCefOsrHandler);
};
