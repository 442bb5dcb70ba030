#pragma once
// Test-only: driving and reading the desktop of the GTK display as a user and a screenshot
// would: pointer and keys through the X test extension, pixels from the screen, and pumping the
// UI thread's messages until something happened or a bound passed. UI thread only.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/win/display.h"

namespace testutil {

inline ::Display* XDisplay() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

// Dispatches the UI thread's messages (with an optional pre-translation) until done() or the
// bound; the display's loop turns while it waits. False when the bound passed first.
inline bool PumpUntil(const std::function<bool()>& done, int boundMs = 10000,
                      const std::function<bool(MSG*)>& pretranslate = nullptr) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    WaitMessageTimeout(20);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) continue;
      if (pretranslate && pretranslate(&msg)) continue;
      DispatchMessage(&msg);
    }
  }
  return true;
}

// Lets everything queued run for a while (no condition).
inline void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}

inline void MovePointer(int x, int y) {
  XTestFakeMotionEvent(XDisplay(), -1, x, y, CurrentTime);
  XFlush(XDisplay());
}
inline void Button(unsigned button, bool press) {
  XTestFakeButtonEvent(XDisplay(), button, press ? True : False, CurrentTime);
  XFlush(XDisplay());
}
inline void ClickAt(int x, int y) {
  MovePointer(x, y);
  PumpFor(30);
  Button(1, true);
  PumpFor(30);
  Button(1, false);
}
inline void Key(KeySym sym) {
  KeyCode code = XKeysymToKeycode(XDisplay(), sym);
  XTestFakeKeyEvent(XDisplay(), code, True, CurrentTime);
  XTestFakeKeyEvent(XDisplay(), code, False, CurrentTime);
  XFlush(XDisplay());
}

// A copy of a part of the screen; 0xRRGGBB of its pixels.
class Screenshot {
 public:
  Screenshot(int x, int y, int w, int h)
      : pixbuf_(gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, w, h)) {}
  ~Screenshot() {
    if (pixbuf_) g_object_unref(pixbuf_);
  }
  Screenshot(const Screenshot&) = delete;
  Screenshot& operator=(const Screenshot&) = delete;
  bool Ok() const { return pixbuf_ != nullptr; }
  std::uint32_t Rgb(int x, int y) const {
    if (!pixbuf_ || x < 0 || y < 0 || x >= gdk_pixbuf_get_width(pixbuf_) || y >= gdk_pixbuf_get_height(pixbuf_))
      return 0xFFFFFFFF;
    const guchar* p = gdk_pixbuf_get_pixels(pixbuf_) + y * gdk_pixbuf_get_rowstride(pixbuf_) +
                      x * gdk_pixbuf_get_n_channels(pixbuf_);
    return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
  }
  bool SavePng(const std::string& path) const {
    return pixbuf_ && gdk_pixbuf_save(pixbuf_, path.c_str(), "png", nullptr, nullptr);
  }

 private:
  GdkPixbuf* pixbuf_;
};

// The screen rectangle of a window's client area, as the desktop has it.
inline bool ScreenRectOf(GtkWidget* window, RECT* rc) {
  GdkWindow* gw = window ? gtk_widget_get_window(window) : nullptr;
  if (!gw) return false;
  int x = 0, y = 0;
  gdk_window_get_origin(gw, &x, &y);
  *rc = RECT{x, y, x + gdk_window_get_width(gw), y + gdk_window_get_height(gw)};
  return true;
}

}  // namespace testutil
