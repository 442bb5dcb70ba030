// Input of the GTK display: pointer, buttons, wheel, keys, committed text, focus, moves and close
// requests of a frame's widgets become window messages.
#include <cmath>
#include <cstdlib>

#include "platform/gtk/gtk_display.h"
#include "platform/win/imm.h"

namespace vekgtk {

namespace {

constexpr WPARAM MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008;
constexpr int kWheelDelta = 120;

WPARAM MouseKeys(guint state) {
  WPARAM mk = 0;
  if (state & GDK_BUTTON1_MASK) mk |= MK_LBUTTON;
  if (state & GDK_BUTTON3_MASK) mk |= MK_RBUTTON;
  if (state & GDK_SHIFT_MASK) mk |= MK_SHIFT;
  if (state & GDK_CONTROL_MASK) mk |= MK_CONTROL;
  return mk;
}

LPARAM Point(LONG x, LONG y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// Mouse messages go to the window that holds the capture (co-ordinates in its client area), else
// to the frame under the pointer.
HWND MouseTarget(HWND frame, double xRoot, double yRoot, POINT* client, double x, double y) {
  HWND cap = GetCapture();
  if (cap && cap != frame && IsWindow(cap)) {
    POINT p{static_cast<LONG>(std::floor(xRoot)), static_cast<LONG>(std::floor(yRoot))};
    ScreenToClient(cap, &p);
    *client = p;
    return cap;
  }
  *client = POINT{static_cast<LONG>(std::floor(x)), static_cast<LONG>(std::floor(y))};
  return frame;
}

bool ChildWidgetHasFocus(Frame* f) {
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(f->window));
  return focus && focus != f->area;
}

gboolean OnButtonPress(GtkWidget*, GdkEventButton* e, gpointer data) {
  auto* f = static_cast<Frame*>(data);
  if (e->type != GDK_BUTTON_PRESS) return TRUE;  // double clicks are recognised below
  if (GtkDisplay* d = GtkDisplay::Instance()) d->NoteCursor(e->x_root, e->y_root);
  gtk_widget_grab_focus(f->area);
  if (!IsWindowEnabled(f->hwnd)) return TRUE;  // an owner disabled by a modal window
  const LONG sx = static_cast<LONG>(std::floor(e->x_root)), sy = static_cast<LONG>(std::floor(e->y_root));
  if (e->button == 1) {
    LRESULT ht = SendMessage(f->hwnd, WM_NCHITTEST, 0, Point(sx, sy));
    GtkWindow* w = GTK_WINDOW(f->window);
    if (ht == HTCAPTION) {
      gtk_window_begin_move_drag(w, static_cast<gint>(e->button), sx, sy, e->time);
      return TRUE;
    }
    static const std::pair<LRESULT, GdkWindowEdge> kEdges[] = {
        {HTLEFT, GDK_WINDOW_EDGE_WEST},          {HTRIGHT, GDK_WINDOW_EDGE_EAST},
        {HTTOP, GDK_WINDOW_EDGE_NORTH},          {HTBOTTOM, GDK_WINDOW_EDGE_SOUTH},
        {HTTOPLEFT, GDK_WINDOW_EDGE_NORTH_WEST}, {HTTOPRIGHT, GDK_WINDOW_EDGE_NORTH_EAST},
        {HTBOTTOMLEFT, GDK_WINDOW_EDGE_SOUTH_WEST}, {HTBOTTOMRIGHT, GDK_WINDOW_EDGE_SOUTH_EAST}};
    for (const auto& [hit, edge] : kEdges) {
      if (ht == hit) {
        gtk_window_begin_resize_drag(w, edge, static_cast<gint>(e->button), sx, sy, e->time);
        return TRUE;
      }
    }
  }
  if (e->button != 1 && e->button != 3) return TRUE;
  // A second press of the same button soon and near enough is a double click (for classes that
  // ask for them), as the system of the suite reports it: down, up, double click, up.
  gint dblTime = 400, dblDistance = 5;
  g_object_get(gtk_widget_get_settings(f->window), "gtk-double-click-time", &dblTime, "gtk-double-click-distance",
               &dblDistance, nullptr);
  const bool isDouble = (f->classStyle & 0x0008 /* CS_DBLCLKS */) && e->button == f->lastPressButton &&
                        f->lastPressTime && e->time - f->lastPressTime <= static_cast<guint32>(dblTime) &&
                        std::abs(e->x - f->lastPressX) <= dblDistance && std::abs(e->y - f->lastPressY) <= dblDistance;
  if (isDouble) {
    f->lastPressTime = 0;  // a third click starts again
  } else {
    f->lastPressTime = e->time;
    f->lastPressX = e->x;
    f->lastPressY = e->y;
    f->lastPressButton = e->button;
  }
  UINT msg = e->button == 1 ? (isDouble ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_RBUTTONDOWN;
  POINT pt{};
  HWND target = MouseTarget(f->hwnd, e->x_root, e->y_root, &pt, e->x, e->y);
  WPARAM mk = MouseKeys(e->state) | (e->button == 1 ? MK_LBUTTON : MK_RBUTTON);
  PostMessage(target, msg, mk, Point(pt.x, pt.y));
  return TRUE;
}

gboolean OnButtonRelease(GtkWidget*, GdkEventButton* e, gpointer data) {
  auto* f = static_cast<Frame*>(data);
  if (e->button != 1 && e->button != 3) return TRUE;
  if (!IsWindowEnabled(f->hwnd)) return TRUE;
  POINT pt{};
  HWND target = MouseTarget(f->hwnd, e->x_root, e->y_root, &pt, e->x, e->y);
  WPARAM mk = MouseKeys(e->state) & ~(e->button == 1 ? MK_LBUTTON : MK_RBUTTON);
  PostMessage(target, e->button == 1 ? WM_LBUTTONUP : WM_RBUTTONUP, mk, Point(pt.x, pt.y));
  return TRUE;
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* e, gpointer data) {
  auto* f = static_cast<Frame*>(data);
  if (GtkDisplay* d = GtkDisplay::Instance()) d->NoteCursor(e->x_root, e->y_root);
  if (!IsWindowEnabled(f->hwnd)) return TRUE;
  POINT pt{};
  HWND target = MouseTarget(f->hwnd, e->x_root, e->y_root, &pt, e->x, e->y);
  PostMessage(target, WM_MOUSEMOVE, MouseKeys(e->state), Point(pt.x, pt.y));
  return TRUE;
}

gboolean OnLeave(GtkWidget*, GdkEventCrossing* e, gpointer data) {
  auto* f = static_cast<Frame*>(data);
  // Not while a button holds the pointer in the window, nor when it moves onto a child widget.
  if (e->detail == GDK_NOTIFY_INFERIOR || GetCapture() == f->hwnd) return FALSE;
  win::DisplayMouseLeft(f->hwnd);
  return FALSE;
}

gboolean OnScroll(GtkWidget*, GdkEventScroll* e, gpointer data) {
  auto* f = static_cast<Frame*>(data);
  if (!IsWindowEnabled(f->hwnd)) return TRUE;
  int delta = 0;
  if (e->direction == GDK_SCROLL_UP) delta = kWheelDelta;
  else if (e->direction == GDK_SCROLL_DOWN) delta = -kWheelDelta;
  else if (e->direction == GDK_SCROLL_SMOOTH) delta = static_cast<int>(std::lround(-e->delta_y * kWheelDelta));
  if (delta == 0) return TRUE;
  const LONG sx = static_cast<LONG>(std::floor(e->x_root)), sy = static_cast<LONG>(std::floor(e->y_root));
  // The wheel message carries screen co-ordinates.
  PostMessage(GtkDisplay::KeyTarget(f->hwnd), WM_MOUSEWHEEL,
              MAKEWPARAM(static_cast<WORD>(MouseKeys(e->state)), static_cast<WORD>(static_cast<short>(delta))),
              Point(sx, sy));
  return TRUE;
}

gboolean OnKey(GtkWidget*, GdkEventKey* e, gpointer data) {
  auto* f = static_cast<Frame*>(data);
  if (ChildWidgetHasFocus(f)) return FALSE;  // a web view takes its own keys
  if (!IsWindowEnabled(f->hwnd)) return TRUE;
  GtkDisplay* d = GtkDisplay::Instance();
  const bool press = e->type == GDK_KEY_PRESS;
  const bool alt = (e->state & GDK_MOD1_MASK) != 0, ctrl = (e->state & GDK_CONTROL_MASK) != 0;
  HWND target = GtkDisplay::KeyTarget(f->hwnd);
  const UINT vk = VirtualKeyOf(e->keyval);
  const LPARAM keyData = 1 | (static_cast<LPARAM>(e->hardware_keycode & 0xFF) << 16) | (press ? 0 : (LPARAM(3) << 30));
  if (vk) PostMessage(target, press ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : WM_KEYUP, vk, keyData);
  if (alt || ctrl) return TRUE;
  // Printable keys become text through the input method, which commits them as WM_CHAR; a
  // window without an input-method context gets them as plain characters.
  if (!win::WindowUsesInputMethod(target)) {
    const gunichar c = gdk_keyval_to_unicode(e->keyval);
    if (press && c >= 0x20 && c != 0x7F) {
      PostMessage(target, WM_CHAR, c, keyData);
      return TRUE;
    }
  } else if (d && gtk_im_context_filter_keypress(d->Im(), e)) {
    return TRUE;
  }
  if (press) {
    static const std::pair<guint, WPARAM> kControlChars[] = {
        {GDK_KEY_Return, 0x0D}, {GDK_KEY_KP_Enter, 0x0D}, {GDK_KEY_BackSpace, 0x08}, {GDK_KEY_Tab, 0x09},
        {GDK_KEY_Escape, 0x1B}};
    for (const auto& [key, ch] : kControlChars)
      if (e->keyval == key) PostMessage(target, WM_CHAR, ch, keyData);
  }
  return TRUE;
}

gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer data) {
  auto* f = static_cast<Frame*>(data);
  if (GtkDisplay* d = GtkDisplay::Instance()) {
    gtk_im_context_set_client_window(d->Im(), gtk_widget_get_window(f->area));
    gtk_im_context_focus_in(d->Im());
    d->SetImFocus(f->hwnd);
  }
  win::DisplayWindowActivated(f->hwnd, true);
  return FALSE;
}

gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer data) {
  auto* f = static_cast<Frame*>(data);
  if (GtkDisplay* d = GtkDisplay::Instance()) {
    if (d->ImFocus() == f->hwnd) {
      gtk_im_context_focus_out(d->Im());
      d->SetImFocus(nullptr);
    }
  }
  win::DisplayWindowActivated(f->hwnd, false);
  return FALSE;
}

gboolean OnConfigure(GtkWidget*, GdkEventConfigure* e, gpointer data) {
  auto* f = static_cast<Frame*>(data);
  RECT r{e->x, e->y, e->x + e->width, e->y + e->height};
  if (r.left != f->rect.left || r.top != f->rect.top || r.right != f->rect.right || r.bottom != f->rect.bottom) {
    f->rect = r;
    win::DisplayWindowMoved(f->hwnd, r);
  }
  return FALSE;
}

// A window manager places a window it maps (its frame where it chooses) and moves nothing
// inside the frame, so no configure event tells where the window went: its place on the screen
// is asked of the desktop once it is mapped.
gboolean OnMapped(GtkWidget* widget, GdkEvent*, gpointer data) {
  auto* f = static_cast<Frame*>(data);
  GdkWindow* w = gtk_widget_get_window(widget);
  if (w == nullptr) return FALSE;
  int x = 0, y = 0;
  gdk_window_get_origin(w, &x, &y);
  RECT r{x, y, x + gdk_window_get_width(w), y + gdk_window_get_height(w)};
  if (r.left != f->rect.left || r.top != f->rect.top || r.right != f->rect.right || r.bottom != f->rect.bottom) {
    f->rect = r;
    win::DisplayWindowMoved(f->hwnd, r);
  }
  return FALSE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  // The desktop's close button asks; the window decides (WM_CLOSE), as a frame's own close does.
  PostMessage(static_cast<Frame*>(data)->hwnd, WM_CLOSE, 0, 0);
  return TRUE;
}

}  // namespace

void ConnectInput(Frame& f) {
  gtk_widget_add_events(f.area, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                    GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_LEAVE_NOTIFY_MASK |
                                    GDK_ENTER_NOTIFY_MASK);
  g_signal_connect(f.area, "button-press-event", G_CALLBACK(OnButtonPress), &f);
  g_signal_connect(f.area, "button-release-event", G_CALLBACK(OnButtonRelease), &f);
  g_signal_connect(f.area, "motion-notify-event", G_CALLBACK(OnMotion), &f);
  g_signal_connect(f.area, "leave-notify-event", G_CALLBACK(OnLeave), &f);
  g_signal_connect(f.area, "scroll-event", G_CALLBACK(OnScroll), &f);
  g_signal_connect(f.window, "key-press-event", G_CALLBACK(OnKey), &f);
  g_signal_connect(f.window, "key-release-event", G_CALLBACK(OnKey), &f);
  g_signal_connect(f.window, "focus-in-event", G_CALLBACK(OnFocusIn), &f);
  g_signal_connect(f.window, "focus-out-event", G_CALLBACK(OnFocusOut), &f);
  g_signal_connect(f.window, "configure-event", G_CALLBACK(OnConfigure), &f);
  g_signal_connect(f.window, "map-event", G_CALLBACK(OnMapped), &f);
  g_signal_connect(f.window, "delete-event", G_CALLBACK(OnDelete), &f);
}

void OnImCommit(GtkIMContext*, const char* text, gpointer data) {
  auto* d = static_cast<GtkDisplay*>(data);
  HWND frame = d->ImFocus();
  if (!frame || !text) return;
  HWND target = GtkDisplay::KeyTarget(frame);
  // One WM_CHAR a character (a code point).
  for (const char* p = text; *p; p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char_validated(p, -1);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) break;
    PostMessage(target, WM_CHAR, c, 1);
  }
}

UINT VirtualKeyOf(guint keyval) {
  if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) return 'A' + (keyval - GDK_KEY_a);
  if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) return 'A' + (keyval - GDK_KEY_A);
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return '0' + (keyval - GDK_KEY_0);
  if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) return 0x60 + (keyval - GDK_KEY_KP_0);
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) return 0x70 + (keyval - GDK_KEY_F1);
  static const std::pair<guint, UINT> kKeys[] = {
      {GDK_KEY_BackSpace, 0x08}, {GDK_KEY_Tab, 0x09},       {GDK_KEY_ISO_Left_Tab, 0x09}, {GDK_KEY_Return, 0x0D},
      {GDK_KEY_KP_Enter, 0x0D},  {GDK_KEY_Shift_L, 0x10},   {GDK_KEY_Shift_R, 0x10},      {GDK_KEY_Control_L, 0x11},
      {GDK_KEY_Control_R, 0x11}, {GDK_KEY_Alt_L, 0x12},     {GDK_KEY_Alt_R, 0x12},        {GDK_KEY_Pause, 0x13},
      {GDK_KEY_Caps_Lock, 0x14}, {GDK_KEY_Escape, 0x1B},    {GDK_KEY_space, 0x20},        {GDK_KEY_Page_Up, 0x21},
      {GDK_KEY_Page_Down, 0x22}, {GDK_KEY_End, 0x23},       {GDK_KEY_Home, 0x24},         {GDK_KEY_Left, 0x25},
      {GDK_KEY_Up, 0x26},        {GDK_KEY_Right, 0x27},     {GDK_KEY_Down, 0x28},         {GDK_KEY_Insert, 0x2D},
      {GDK_KEY_Delete, 0x2E},    {GDK_KEY_KP_Add, 0x6B},    {GDK_KEY_KP_Subtract, 0x6D},  {GDK_KEY_KP_Decimal, 0x6E},
      {GDK_KEY_KP_Multiply, 0x6A}, {GDK_KEY_KP_Divide, 0x6F}};
  for (const auto& [key, vk] : kKeys)
    if (key == keyval) return vk;
  return 0;
}

}  // namespace vekgtk
