#pragma once
// The GTK 3 display of the window system (libplat_gtk.so, loaded by platform/win when chosen).
//
// Each top-level window of the UI thread is a GtkWindow holding a GtkOverlay whose base is a
// GtkDrawingArea; the area shows what the window presented (WM_PAINT output) from a backing
// image, so an exposed window is redrawn without asking the program. Native widgets of other
// libraries (web views) are attached to child windows and laid over the drawing area at the
// child's place, following it as it moves, shows, hides and goes.
//
// Only the UI thread touches GTK. Its message waits run GLib's main context; the queue's wake-up
// descriptor is a GLib source, so posted and sent messages end the wait without polling.
#include <gtk/gtk.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/win/display.h"

namespace vekgtk {

// ---- for libraries that show native widgets, and for tests (UI thread only) ---------------------
// The GtkWindow of a top-level window shown on the display (none otherwise).
VEK_EXPORT GtkWidget* WindowWidget(HWND topLevel);
// Shows widget over the area of a child window: placed at the child's rectangle in its
// top-level window, visible while the child is, removed (and released) when the child is
// destroyed or DetachChildWidget is called. The display keeps a reference to the widget.
VEK_EXPORT bool AttachChildWidget(HWND child, GtkWidget* widget);
VEK_EXPORT void DetachChildWidget(HWND child);
// The input method context that delivers committed text as WM_CHAR to the focused window.
VEK_EXPORT GtkIMContext* InputMethod();
// True when the running display is the GTK display.
VEK_EXPORT bool Running();

struct Frame {
  HWND hwnd = nullptr;
  GtkWidget* window = nullptr;
  GtkWidget* overlay = nullptr;
  GtkWidget* area = nullptr;
  cairo_surface_t* backing = nullptr;  // what the window presented, client-sized
  bool layered = false;
  UINT classStyle = 0;
  SIZE corners{};
  RECT rect{};  // client area on the screen, as last told or seen
  // Double clicks are recognised here (GDK's own double-click events are ignored).
  guint32 lastPressTime = 0;
  double lastPressX = 0, lastPressY = 0;
  guint lastPressButton = 0;
};

// A message box on the desktop (gtk_message_box.cpp).
struct Box {
  int id = 0;
  GtkWidget* dialog = nullptr;
  HWND owner = nullptr;
  std::string caption, text;
  UINT type = 0;
  std::function<void(int)> answered;
};

struct ChildView {
  HWND top = nullptr;
  GtkWidget* widget = nullptr;
  RECT rect{};
  bool visible = false;
  bool placed = false;  // added to the top-level window's overlay
};

class GtkDisplay final : public win::Display {
 public:
  GtkDisplay();
  ~GtkDisplay() override;
  static GtkDisplay* Instance();  // the running GTK display, or none

  std::string Name() const override { return "gtk"; }
  bool Open(int wakeFd) override;
  void WindowCreated(const win::DisplayWindowInfo& info) override;
  void WindowShown(HWND hwnd, bool visible, bool activate) override;
  void WindowMoved(HWND hwnd, const RECT& rect) override;
  void WindowTitleChanged(HWND hwnd, const std::string& title) override;
  void WindowInvalidated(HWND hwnd, const RECT* rect) override;
  void WindowDestroyed(HWND hwnd) override;
  void WindowCorners(HWND hwnd, int cx, int cy) override;
  void ForegroundSet(HWND hwnd) override;
  void CaptureSet(HWND hwnd) override;
  void Present(HWND hwnd, const std::uint32_t* pixels, int width, int height, int stride,
               const RECT& dirty) override;
  bool CursorPos(POINT* pt) override;
  void Wait(int timeoutMs) override;
  void Pump() override;
  bool HasClipboard() const override { return true; }
  bool ReadClipboardText(std::string* text) override;
  void WriteClipboardText(const std::string& text) override;
  int OpenMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type,
                     std::function<void(int)> answered) override;
  void CloseMessageBox(int box) override;
  std::vector<win::MessageBoxView> MessageBoxes() override;
  bool Invoke(std::function<void()> fn) override;
  // A box's button was chosen (answer) or the box went with its owner (answer 0): it leaves the
  // desktop and its callback is called with the answer its buttons give.
  void EndMessageBox(int box, int answer);

  Frame* FindFrame(HWND hwnd);
  bool Attach(HWND child, GtkWidget* widget);
  void Detach(HWND child);
  // The child window shown by the widget, or none.
  const ChildView* FindChildView(GtkWidget* widget) const;
  GtkIMContext* Im() const { return im_; }
  // The window keys and text of a frame go to: its focused window when that is the frame or
  // inside it, else the frame.
  static HWND KeyTarget(HWND frame);
  void NoteCursor(double xRoot, double yRoot) {
    cursorX_.store(static_cast<int>(xRoot));
    cursorY_.store(static_cast<int>(yRoot));
  }
  HWND ImFocus() const { return imFocus_; }
  void SetImFocus(HWND hwnd) { imFocus_ = hwnd; }

 private:
  void ApplyShape(Frame& f);
  void PlaceChild(ChildView& v);

  std::map<HWND, std::unique_ptr<Frame>> frames_;
  std::map<HWND, ChildView> children_;
  std::map<int, std::unique_ptr<Box>> boxes_;
  int lastBox_ = 0;
  GtkIMContext* im_ = nullptr;
  HWND imFocus_ = nullptr;
  GSource* wake_ = nullptr;
  std::atomic<int> cursorX_{0}, cursorY_{0};
};

// Signal handlers of a frame's widgets (gtk_input.cpp).
void ConnectInput(Frame& f);
void OnImCommit(GtkIMContext* im, const char* text, gpointer data);
// The virtual-key code of a GDK key value (0 when it has none).
VEK_EXPORT UINT VirtualKeyOf(guint keyval);

}  // namespace vekgtk
