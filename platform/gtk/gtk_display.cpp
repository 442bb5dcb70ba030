// The GTK display: top-level windows, what they show, child widgets and the UI thread's loop.
#include "platform/gtk/gtk_display.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/win/geometry.h"

namespace vekgtk {

namespace {

// Set by Open and cleared by the destructor; callbacks and exported helpers that get no display
// passed reach it through Instance.
GtkDisplay* gInstance = nullptr;

// The queue's wake-up descriptor as a GLib source: ready when the descriptor is readable.
struct WakeSource {
  // Must stay the first member: g_source_new allocates the whole struct and hands it back as a
  // GSource pointer, which the callbacks cast.
  GSource base;
  GPollFD pfd;
};
gboolean WakePrepare(GSource*, gint* timeout) {
  *timeout = -1;
  // Nothing is known before the poll, and the -1 sets no limit on how long it may last.
  return FALSE;
}
gboolean WakeCheck(GSource* s) { return (reinterpret_cast<WakeSource*>(s)->pfd.revents & G_IO_IN) != 0; }
gboolean WakeDispatch(GSource* s, GSourceFunc, gpointer) {
  auto* w = reinterpret_cast<WakeSource*>(s);
  std::uint64_t v = 0;
  // Drained until a read gives no full value; otherwise the descriptor would stay readable and the
  // loop would wake again at once. The descriptor must be non-blocking, or the last read would
  // hold the thread.
  while (read(w->pfd.fd, &v, sizeof v) == sizeof v) {
  }
  return G_SOURCE_CONTINUE;
}
GSourceFuncs gWakeFuncs = {WakePrepare, WakeCheck, WakeDispatch, nullptr, nullptr, nullptr};

gboolean OnTimeout(gpointer flag) {
  *static_cast<bool*>(flag) = true;
  return G_SOURCE_REMOVE;
}

// A child window's widget gets exactly the window's rectangle: its own size wish is not asked
// (a web view would wish for its whole page and cover what lies below its window).
gboolean OnChildPosition(GtkOverlay*, GtkWidget* widget, GdkRectangle* allocation, gpointer) {
  GtkDisplay* d = GtkDisplay::Instance();
  const ChildView* v = d != nullptr ? d->FindChildView(widget) : nullptr;
  if (v == nullptr) return FALSE;
  // The widget's margins (the window's corner, PlaceChild) are taken off inside the allocation.
  allocation->x = 0;
  allocation->y = 0;
  // A window from 10, 20 to 110, 70 gets an allocation of 110 by 70 at 0, 0; PlaceChild's margins
  // of 10 and 20 leave 100 by 50 for the widget.
  allocation->width = std::max<LONG>(0, v->rect.left) + std::max<LONG>(1, v->rect.right - v->rect.left);
  allocation->height = std::max<LONG>(0, v->rect.top) + std::max<LONG>(1, v->rect.bottom - v->rect.top);
  return TRUE;
}

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* f = static_cast<Frame*>(data);
  // SOURCE replaces what is there, alpha included; the default operator would blend, and
  // transparent pixels would not clear what lies under them.
  if (f->layered) cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  if (f->backing) {
    cairo_set_source_surface(cr, f->backing, 0, 0);
  } else if (f->layered) {
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
  } else {
    cairo_set_source_rgb(cr, 1, 1, 1);  // nothing painted yet
  }
  cairo_paint(cr);
  return TRUE;
}

// The transparent parts of a layered window's own background.
gboolean OnWindowDraw(GtkWidget*, cairo_t* cr, gpointer) {
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_paint(cr);
  return FALSE;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

}  // namespace

GtkDisplay::GtkDisplay() = default;

GtkDisplay::~GtkDisplay() {
  if (gInstance == this) gInstance = nullptr;
}

GtkDisplay* GtkDisplay::Instance() { return gInstance; }

namespace {

void TellScreen() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return;
  GdkRectangle g{}, w{};
  gdk_monitor_get_geometry(monitor, &g);
  gdk_monitor_get_workarea(monitor, &w);
  // GDK gives corner and size, RECT wants edges: a monitor at 1920, 0 of 1280 by 1024 becomes
  // 1920, 0, 3200, 1024.
  win::DisplayScreenChanged(RECT{g.x, g.y, g.x + g.width, g.y + g.height}, RECT{w.x, w.y, w.x + w.width, w.y + w.height});
}

void OnScreenChanged(GdkScreen*, gpointer) { TellScreen(); }

}  // namespace

bool GtkDisplay::Open(int wakeFd) {
  static bool opened = false;  // GTK starts once per process, on one thread
  if (opened || gInstance) return false;
  // Frames are drawn with cairo and pages render in software: GDK needs no GL, and probing for
  // it loads a software rasteriser that doubles the time to the first window.
  g_setenv("GDK_GL", "disable", FALSE);
  // A failure, as with no desktop to connect to, leaves opened and gInstance unset, so a later
  // Open can try again.
  if (!gtk_init_check(nullptr, nullptr)) return false;
  opened = true;
  gInstance = this;
  GSource* s = g_source_new(&gWakeFuncs, sizeof(WakeSource));
  auto* ws = reinterpret_cast<WakeSource*>(s);
  ws->pfd.fd = wakeFd;
  ws->pfd.events = G_IO_IN;
  g_source_add_poll(s, &ws->pfd);
  g_source_set_can_recurse(s, TRUE);
  g_source_attach(s, nullptr);
  wake_ = s;
  im_ = gtk_im_multicontext_new();
  g_signal_connect(im_, "commit", G_CALLBACK(OnImCommit), this);
  if (GdkScreen* screen = gdk_screen_get_default()) {
    double dpi = gdk_screen_get_resolution(screen);
    if (dpi > 0) win::DisplayDpiChanged(static_cast<UINT>(std::lround(dpi)));
  }
  // The screen windows are centred on and kept inside: the primary monitor (the first when none
  // is marked primary) and its work area, read again whenever the desktop's monitors change.
  TellScreen();
  if (GdkScreen* screen = gdk_screen_get_default()) {
    g_signal_connect(screen, "monitors-changed", G_CALLBACK(OnScreenChanged), nullptr);
    g_signal_connect(screen, "size-changed", G_CALLBACK(OnScreenChanged), nullptr);
  }
  return true;
}

// ---- the loop ----------------------------------------------------------------------------------

void GtkDisplay::Wait(int timeoutMs) {
  GSource* timer = nullptr;
  bool expired = false;
  if (timeoutMs >= 0) {
    // The timer is there to end the blocking round below. A negative timeout makes none, so the
    // round then lasts until some other source, such as the wake-up descriptor, is ready.
    timer = g_timeout_source_new(static_cast<guint>(timeoutMs));
    g_source_set_callback(timer, OnTimeout, &expired, nullptr);
    g_source_attach(timer, nullptr);
  }
  g_main_context_iteration(nullptr, TRUE);
  if (timer) {
    // A timer that has not fired must be destroyed before expired goes out of scope, since its
    // callback writes there.
    g_source_destroy(timer);
    g_source_unref(timer);
  }
}

void GtkDisplay::Pump() {
  // What is ready now, a bounded number of rounds (a busy source must not hold the caller).
  for (int i = 0; i < 8 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

// ---- the clipboard ------------------------------------------------------------------------------

bool GtkDisplay::ReadClipboardText(std::string* text) {
  // Waits for the owner's answer in a nested round of the toolkit's loop (the toolkit bounds it).
  gchar* got = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  if (got == nullptr) return false;
  *text = got;
  g_free(got);
  return true;
}

void GtkDisplay::WriteClipboardText(const std::string& text) {
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.data(), static_cast<gint>(text.size()));
}

// ---- top-level windows -------------------------------------------------------------------------

Frame* GtkDisplay::FindFrame(HWND hwnd) {
  auto it = frames_.find(hwnd);
  return it == frames_.end() ? nullptr : it->second.get();
}

void GtkDisplay::WindowCreated(const win::DisplayWindowInfo& info) {
  if (FindFrame(info.hwnd)) return;
  auto owned = std::make_unique<Frame>();
  // The draw handler below gets this address as data. It stays valid because the Frame lives on
  // the heap and only its owning pointer moves into frames_.
  Frame& f = *owned;
  f.hwnd = info.hwnd;
  f.classStyle = info.classStyle;
  f.corners = info.corners;
  f.rect = info.rect;
  f.layered = (info.exStyle & WS_EX_LAYERED) != 0;
  f.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* w = GTK_WINDOW(f.window);
  gtk_window_set_title(w, info.title.c_str());
  // A frame without the system caption draws its own and is moved through its hit test.
  gtk_window_set_decorated(w, (info.style & WS_CAPTION) == WS_CAPTION);
  if (info.exStyle & WS_EX_TOPMOST) gtk_window_set_keep_above(w, TRUE);
  if (info.exStyle & WS_EX_TOOLWINDOW) {
    gtk_window_set_type_hint(w, GDK_WINDOW_TYPE_HINT_UTILITY);
    gtk_window_set_skip_taskbar_hint(w, TRUE);
  }
  if (Frame* owner = info.owner ? FindFrame(info.owner) : nullptr) gtk_window_set_transient_for(w, GTK_WINDOW(owner->window));
  if (f.layered) {
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(f.window))) {
      // The visual has to be set before the widget is realised, hence here, ahead of any showing.
      gtk_widget_set_visual(f.window, rgba);
      gtk_widget_set_app_paintable(f.window, TRUE);
      g_signal_connect(f.window, "draw", G_CALLBACK(OnWindowDraw), nullptr);
    } else {
      f.layered = false;  // the desktop has no transparency: shown opaque
    }
  }
  f.overlay = gtk_overlay_new();
  g_signal_connect(f.overlay, "get-child-position", G_CALLBACK(OnChildPosition), nullptr);
  f.area = gtk_drawing_area_new();
  gtk_widget_set_size_request(f.area, 1, 1);
  gtk_widget_set_can_focus(f.area, TRUE);
  gtk_container_add(GTK_CONTAINER(f.overlay), f.area);
  gtk_container_add(GTK_CONTAINER(f.window), f.overlay);
  g_signal_connect(f.area, "draw", G_CALLBACK(OnDraw), &f);
  ConnectInput(f);
  gtk_window_set_default_size(w, std::max(1, Width(f.rect)), std::max(1, Height(f.rect)));
  gtk_window_move(w, f.rect.left, f.rect.top);
  // Shows the contents only; the window itself stays hidden until WindowShown.
  gtk_widget_show_all(f.overlay);
  frames_[info.hwnd] = std::move(owned);
  ApplyShape(f);
  // Widgets attached before their top-level window had a frame were skipped by PlaceChild; they
  // are placed now.
  for (auto& [child, view] : children_)
    if (view.top == info.hwnd) PlaceChild(view);
}

void GtkDisplay::WindowShown(HWND hwnd, bool visible, bool activate) {
  if (Frame* f = FindFrame(hwnd)) {
    GtkWindow* w = GTK_WINDOW(f->window);
    if (!visible) {
      gtk_widget_hide(f->window);
    } else if (activate) {
      gtk_window_set_focus_on_map(w, TRUE);
      gtk_window_present(w);
    } else {
      gtk_window_set_focus_on_map(w, FALSE);
      gtk_widget_show(f->window);
    }
    return;
  }
  auto it = children_.find(hwnd);
  if (it == children_.end()) return;
  it->second.visible = visible;
  PlaceChild(it->second);
}

void GtkDisplay::WindowMoved(HWND hwnd, const RECT& rect) {
  if (Frame* f = FindFrame(hwnd)) {
    // Compared before rect is overwritten; a pure move needs neither a resize nor a new shape.
    const bool sized = Width(rect) != Width(f->rect) || Height(rect) != Height(f->rect);
    f->rect = rect;
    gtk_window_move(GTK_WINDOW(f->window), rect.left, rect.top);
    if (sized) {
      gtk_window_resize(GTK_WINDOW(f->window), std::max(1, Width(rect)), std::max(1, Height(rect)));
      ApplyShape(*f);
    }
    return;
  }
  auto it = children_.find(hwnd);
  if (it == children_.end()) return;
  // Taken as relative to the top-level window's corner, the way Attach stores it.
  it->second.rect = rect;
  PlaceChild(it->second);
}

void GtkDisplay::WindowTitleChanged(HWND hwnd, const std::string& title) {
  if (Frame* f = FindFrame(hwnd)) gtk_window_set_title(GTK_WINDOW(f->window), title.c_str());
}

void GtkDisplay::WindowInvalidated(HWND, const RECT*) {
  // WM_PAINT follows; what it presents is drawn then.
}

void GtkDisplay::WindowDestroyed(HWND hwnd) {
  // The handle may be a child window that hosts a widget; such a window has no frame, and the
  // function ends after this.
  Detach(hwnd);
  auto it = frames_.find(hwnd);
  if (it == frames_.end()) return;
  // Taken out of the map first, so that nothing called during the teardown finds the dying frame;
  // f keeps it alive to the end.
  std::unique_ptr<Frame> f = std::move(it->second);
  frames_.erase(it);
  // The input method must let go of the window before it is destroyed.
  if (imFocus_ == hwnd) {
    gtk_im_context_focus_out(im_);
    gtk_im_context_set_client_window(im_, nullptr);
    imFocus_ = nullptr;
  }
  // The views stay in children_ with their own reference to the widget; a later Detach then skips
  // the removal from a parent that is gone.
  for (auto& [child, view] : children_)
    if (view.top == hwnd) view.placed = false;  // goes with the window's overlay
  // Handlers that hold the Frame's address go before the window does, since destroying it can
  // still raise signals.
  g_signal_handlers_disconnect_matched(f->area, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, f.get());
  g_signal_handlers_disconnect_matched(f->window, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, f.get());
  gtk_widget_destroy(f->window);
  if (f->backing) cairo_surface_destroy(f->backing);
}

void GtkDisplay::WindowCorners(HWND hwnd, int cx, int cy) {
  if (Frame* f = FindFrame(hwnd)) {
    f->corners = SIZE{cx, cy};
    ApplyShape(*f);
  }
}

// Rounded corners as the window's shape: rows of the corner ellipses (cx wide, cy high).
void GtkDisplay::ApplyShape(Frame& f) {
  const int w = std::max(1, Width(f.rect)), h = std::max(1, Height(f.rect));
  if (f.corners.cx <= 0 || f.corners.cy <= 0) {
    gtk_widget_shape_combine_region(f.window, nullptr);
    return;
  }
  // The corners are whole ellipse diameters, limited to the window's size, and these are the
  // radii: corners of 10 by 10 give 5 and 5.
  const double rx = std::min(f.corners.cx, w) / 2.0, ry = std::min(f.corners.cy, h) / 2.0;
  cairo_region_t* region = cairo_region_create();
  for (int y = 0; y < h; ++y) {
    // Distance of the row's middle from the ellipse's centre line, 0 for rows between the corners.
    // With ry 5 and h 50, rows 0 and 49 both get 4.5.
    double dy = 0;
    if (y < ry) dy = ry - (y + 0.5);
    else if (y >= h - ry) dy = (y + 0.5) - (h - ry);
    int inset = 0;
    // The ellipse equation solved for x: with radii of 5, dy 4.5 puts the edge at 5 - 5 *
    // sqrt(0.19) = 2.82, and taking off 0.5 and rounding up gives an inset of 3. At dy 0.5 the
    // edge is at 0.03 and the inset is 0.
    if (dy > 0) inset = static_cast<int>(std::ceil(rx - rx * std::sqrt(std::max(0.0, 1 - (dy * dy) / (ry * ry))) - 0.5));
    cairo_rectangle_int_t row{inset, y, std::max(0, w - 2 * inset), 1};
    if (row.width > 0) cairo_region_union_rectangle(region, &row);
  }
  gtk_widget_shape_combine_region(f.window, region);
  cairo_region_destroy(region);
}

void GtkDisplay::ForegroundSet(HWND hwnd) {
  // A hidden window is left hidden: presenting it would also show it.
  if (Frame* f = FindFrame(hwnd))
    if (gtk_widget_get_visible(f->window)) gtk_window_present(GTK_WINDOW(f->window));
}

void GtkDisplay::CaptureSet(HWND) {
  // The pointer stays with the window it was pressed in while a button is down (GTK's implicit
  // grab); mouse messages go to the capture window (gtk_input.cpp).
}

void GtkDisplay::Present(HWND hwnd, const std::uint32_t* pixels, int width, int height, int stride,
                         const RECT& dirty) {
  Frame* f = FindFrame(hwnd);
  if (!f || width <= 0 || height <= 0) return;
  // The surface follows the picture's size. A new one starts fully transparent and only the dirty
  // part is copied in, so the first call after a size change has to pass the whole picture as
  // dirty for all of it to show.
  if (!f->backing || cairo_image_surface_get_width(f->backing) != width ||
      cairo_image_surface_get_height(f->backing) != height) {
    if (f->backing) cairo_surface_destroy(f->backing);
    f->backing = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  }
  // Clipped to the picture so that the copy stays inside the surface: dirty -5, 0, 50, 20 on a
  // picture of 40 by 30 becomes 0, 0, 40, 20.
  RECT r{std::max<LONG>(0, dirty.left), std::max<LONG>(0, dirty.top), std::min<LONG>(width, dirty.right),
         std::min<LONG>(height, dirty.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) return;
  // Cairo wants a flush before its pixels are written directly and the dirty mark below
  // afterwards; without them it may go on using old contents.
  cairo_surface_flush(f->backing);
  unsigned char* dst = cairo_image_surface_get_data(f->backing);
  const int dstStride = cairo_image_surface_get_stride(f->backing);
  const auto* src = reinterpret_cast<const unsigned char*>(pixels);
  for (LONG y = r.top; y < r.bottom; ++y)
    std::memcpy(dst + static_cast<size_t>(y) * dstStride + r.left * 4, src + static_cast<size_t>(y) * stride + r.left * 4,
                static_cast<size_t>(r.right - r.left) * 4);
  cairo_surface_mark_dirty_rectangle(f->backing, r.left, r.top, Width(r), Height(r));
  gtk_widget_queue_draw_area(f->area, r.left, r.top, Width(r), Height(r));
}

bool GtkDisplay::CursorPos(POINT* pt) {
  // GDK is asked on the display thread only; other threads get the last position noted.
  if (win::IsDisplayThread()) {
    GdkDisplay* d = gdk_display_get_default();
    GdkSeat* seat = d ? gdk_display_get_default_seat(d) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer) {
      int x = 0, y = 0;
      gdk_device_get_position(pointer, nullptr, &x, &y);
      NoteCursor(x, y);
    }
  }
  pt->x = cursorX_.load();
  pt->y = cursorY_.load();
  return true;
}

HWND GtkDisplay::KeyTarget(HWND frame) {
  HWND focus = GetFocus();
  // Keys go to the focused window when it is the frame or lies anywhere below it; with the focus
  // elsewhere, or nowhere, the frame gets them.
  for (HWND h = focus; h; h = GetParent(h))
    if (h == frame) return focus;
  return frame;
}

// ---- child widgets -----------------------------------------------------------------------------

bool GtkDisplay::Attach(HWND child, GtkWidget* widget) {
  if (!widget || !IsWindow(child)) return false;
  HWND top = child;
  // Climbs through nested child windows and stops at the first one without WS_CHILD, since
  // GetParent of a top-level window may lead on to its owner.
  for (HWND p = GetParent(child); p; p = GetParent(p)) {
    top = p;
    if (!(GetWindowLongPtr(p, GWL_STYLE) & WS_CHILD)) break;
  }
  if (top == child) return false;  // only child windows host widgets
  Detach(child);
  ChildView v;
  v.top = top;
  // Takes over a floating reference, or adds one to a widget already owned; either way the view
  // holds one reference, which Detach gives back.
  v.widget = GTK_WIDGET(g_object_ref_sink(widget));
  v.visible = IsWindowVisible(child) != FALSE;
  RECT wr{}, tr{};
  GetWindowRect(child, &wr);
  GetWindowRect(top, &tr);
  // From screen to top-level co-ordinates: a child at 300, 250 in a window at 200, 200 is stored
  // at 100, 50.
  v.rect = RECT{wr.left - tr.left, wr.top - tr.top, wr.right - tr.left, wr.bottom - tr.top};
  auto [it, inserted] = children_.emplace(child, v);
  PlaceChild(it->second);
  return true;
}

void GtkDisplay::Detach(HWND child) {
  auto it = children_.find(child);
  if (it == children_.end()) return;
  ChildView v = it->second;
  children_.erase(it);
  // Removal drops the parent's reference; ours keeps the widget alive until the unref below.
  if (v.placed)
    if (GtkWidget* parent = gtk_widget_get_parent(v.widget)) gtk_container_remove(GTK_CONTAINER(parent), v.widget);
  g_object_unref(v.widget);
}

const ChildView* GtkDisplay::FindChildView(GtkWidget* widget) const {
  for (const auto& [child, view] : children_)
    if (view.widget == widget) return &view;
  return nullptr;
}

void GtkDisplay::PlaceChild(ChildView& v) {
  Frame* f = FindFrame(v.top);
  if (!f) return;  // placed when its window reaches the display
  if (!v.placed) {
    // Aligned to the start so that the margins set below give the widget's corner; the default
    // alignment would stretch it over the space it is given.
    gtk_widget_set_halign(v.widget, GTK_ALIGN_START);
    gtk_widget_set_valign(v.widget, GTK_ALIGN_START);
    gtk_overlay_add_overlay(GTK_OVERLAY(f->overlay), v.widget);
    v.placed = true;
  }
  gtk_widget_set_margin_start(v.widget, std::max<LONG>(0, v.rect.left));
  gtk_widget_set_margin_top(v.widget, std::max<LONG>(0, v.rect.top));
  gtk_widget_set_size_request(v.widget, std::max(1, Width(v.rect)), std::max(1, Height(v.rect)));
  // The size request is at least 1 by 1, so the widget of an empty window is hidden instead of
  // showing as a dot.
  const bool show = v.visible && Width(v.rect) > 0 && Height(v.rect) > 0;
  gtk_widget_set_visible(v.widget, show);
}

// ---- exported helpers ----------------------------------------------------------------------------

GtkWidget* WindowWidget(HWND topLevel) {
  GtkDisplay* d = GtkDisplay::Instance();
  Frame* f = d ? d->FindFrame(topLevel) : nullptr;
  return f ? f->window : nullptr;
}

bool AttachChildWidget(HWND child, GtkWidget* widget) {
  GtkDisplay* d = GtkDisplay::Instance();
  return d && win::IsDisplayThread() && d->Attach(child, widget);
}

void DetachChildWidget(HWND child) {
  if (GtkDisplay* d = GtkDisplay::Instance()) d->Detach(child);
}

GtkIMContext* InputMethod() {
  GtkDisplay* d = GtkDisplay::Instance();
  return d ? d->Im() : nullptr;
}

// True only while the opened GTK display is also the one platform/win uses now.
bool Running() { return GtkDisplay::Instance() != nullptr && win::CurrentDisplay() == GtkDisplay::Instance(); }

}  // namespace vekgtk

// The factory platform/win looks up when the GTK display is chosen.
VEK_EXTERN_C win::Display* VekCreateDisplay() { return new vekgtk::GtkDisplay(); }
