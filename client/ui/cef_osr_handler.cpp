/*
 * Keeps a private copy of the frames an off-screen browser renders and hands it to the control for
 * drawing. OnPaint updates the copy under the lock and then asks the UI loop to invalidate the
 * owner; the redraw that follows comes back through Paint, which reads the copy under the same
 * lock. The owner pointer is atomic and stands outside the lock. Detaching sets it to null, so
 * closures still queued find no owner and do nothing.
 */
#include "client/ui/cef_osr_handler.h"

#include <algorithm>
#include <cstring>

#include "client/ui/main_message_loop.h"
#include "client/ui/osr_browser_ui.h"

CCefOsrHandler::CCefOsrHandler(COsrBrowserUI* owner) : owner_(owner) {}

void CCefOsrHandler::DetachOwner() { owner_.store(nullptr); }

void CCefOsrHandler::SetFrame(HWND frameWindow, const RECT& controlRect) {
  vek::MutexLock lock(lock_);
  frame_ = frameWindow;
  control_ = controlRect;
}

bool CCefOsrHandler::GetViewRect(CefRefPtr<CefBrowser>, CefRect& rect) {
  vek::MutexLock lock(lock_);
  const int w = control_.right - control_.left, h = control_.bottom - control_.top;
  // An empty rectangle, as before the first SetFrame, leaves rect untouched.
  if (w <= 0 || h <= 0) return false;
  rect = CefRect(0, 0, w, h);
  return true;
}

bool CCefOsrHandler::GetScreenPoint(CefRefPtr<CefBrowser>, int viewX, int viewY, int& screenX, int& screenY) {
  HWND frame;
  POINT pt{viewX, viewY};
  {
    // View point (10, 5) in a control at (100, 50) becomes client point (110, 55) of the frame
    // window; the conversion to screen coordinates then runs without the lock.
    vek::MutexLock lock(lock_);
    frame = frame_;
    pt.x += control_.left;
    pt.y += control_.top;
  }
  ClientToScreen(frame, &pt);
  screenX = pt.x;
  screenY = pt.y;
  return true;
}

void CCefOsrHandler::OnPaint(CefRefPtr<CefBrowser>, cef_paint_element_type_t, const RectList& dirtyRects,
                             const void* buffer, int width, int height) {
  if (!buffer || width <= 0 || height <= 0) return;
  const auto* source = static_cast<const uint32_t*>(buffer);
  {
    vek::MutexLock lock(lock_);
    // The stored size starts at 0 x 0, so the first frame takes the other branch, and pixels_
    // holds width_ * height_ entries from then on.
    if (width == width_ && height == height_) {
      for (const CefRect& dirty : dirtyRects) {
        // Clipped to the buffer: a rectangle reaching past it copies only what lies inside.
        const int x0 = std::max(dirty.x, 0), y0 = std::max(dirty.y, 0);
        // A rectangle at x = -5 with width 20 gives x0 = 0 and x1 = 15.
        const int x1 = std::min(dirty.x + std::max(dirty.width, 0), width);
        const int y1 = std::min(dirty.y + std::max(dirty.height, 0), height);
        if (x0 >= x1 || y0 >= y1) continue;
        for (int y = y0; y < y1; ++y) {
          const size_t at = static_cast<size_t>(y) * width + x0;
          std::memcpy(&pixels_[at], &source[at], static_cast<size_t>(x1 - x0) * 4);
        }
      }
    } else {
      width_ = width;
      height_ = height;
      pixels_.assign(source, source + static_cast<size_t>(width) * height);
    }
  }
  // Called after the lock is released, so Invalidate does not run under it.
  RequestRepaint();
}

void CCefOsrHandler::RequestRepaint() {
  CMainMessageLoopWin* loop = CMainMessageLoopWin::Get();
  if (!owner_.load() || !loop) return;
  // The captured reference keeps the handler alive until the closure has run; the owner is loaded
  // again there because it may have been detached meanwhile.
  auto repaint = [self = CefRefPtr<CCefOsrHandler>(this)] {
    if (COsrBrowserUI* owner = self->owner_.load()) owner->Invalidate();
  };
  if (loop->RunsTasksOnCurrentThread())
    repaint();
  else
    loop->PostClosure(repaint);
}

void CCefOsrHandler::OnCursorChange(CefRefPtr<CefBrowser>, CefCursorHandle cursor) {
  HWND frame;
  {
    vek::MutexLock lock(lock_);
    frame = frame_;
  }
  if (frame) SetClassLongPtr(frame, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
}

bool CCefOsrHandler::StartDragging(CefRefPtr<CefBrowser>, CefRefPtr<CefDragData>, uint32_t, int, int) {
  return false;
}

bool CCefOsrHandler::Paint(DuiLib::IRenderer& r, const RECT&) {
  {
    vek::MutexLock lock(lock_);
    if (!pixels_.empty()) {
      const int w = std::min(width_, static_cast<int>(control_.right - control_.left));
      const int h = std::min(height_, static_cast<int>(control_.bottom - control_.top));
      if (w <= 0 || h <= 0) return false;
      RECT dest{control_.left, control_.top, control_.left + w, control_.top + h};
      r.DrawPixels(dest, pixels_.data(), w, h, width_ * 4);
      return true;
    }
  }
  // Reached with the lock released, since the browser's answer to WasResized is to ask
  // GetViewRect, which takes the lock itself.
  COsrBrowserUI* owner = owner_.load();
  if (owner && owner->GetBrowser()) owner->GetBrowser()->GetHost()->WasResized();
  return false;
}

SIZE CCefOsrHandler::FrameSize() {
  vek::MutexLock lock(lock_);
  return SIZE{width_, height_};
}

uint32_t CCefOsrHandler::PixelAt(int x, int y) {
  vek::MutexLock lock(lock_);
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<size_t>(y) * width_ + x];
}
