// Message boxes of the GTK display: a GtkMessageDialog modal to its owner's window, with the
// buttons of the box's type, and the UI thread's runner for work handed over by other threads.
#include <algorithm>

#include "platform/gtk/gtk_display.h"

namespace vekgtk {

namespace {

struct Answer {
  int id;
  const char* label;
};

// The buttons of a box's type, the default first.
std::vector<Answer> ButtonsOf(UINT type) {
  switch (type & 0xF) {
    case MB_OKCANCEL: return {{IDOK, "确定"}, {IDCANCEL, "取消"}};
    case MB_YESNO: return {{IDYES, "是"}, {IDNO, "否"}};
    default: return {{IDOK, "确定"}};
  }
}

GtkMessageType KindOf(UINT type) {
  switch (type & 0xF0) {
    case MB_ICONERROR: return GTK_MESSAGE_ERROR;
    case MB_ICONWARNING: return GTK_MESSAGE_WARNING;
    case MB_ICONINFORMATION: return GTK_MESSAGE_INFO;
    default: return (type & 0xF) == MB_YESNO ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_OTHER;
  }
}

int BoxId(gpointer data) { return static_cast<int>(reinterpret_cast<std::intptr_t>(data)); }
gpointer BoxData(int id) { return reinterpret_cast<gpointer>(static_cast<std::intptr_t>(id)); }

void OnResponse(GtkDialog*, gint response, gpointer data) {
  if (GtkDisplay* d = GtkDisplay::Instance()) d->EndMessageBox(BoxId(data), response > 0 ? response : 0);
}

// A yes/no question is answered only by its buttons: closing it asks nothing.
gboolean OnDeleteQuestion(GtkWidget*, GdkEvent*, gpointer) { return TRUE; }

void OnDestroyed(GtkWidget*, gpointer data) {
  if (GtkDisplay* d = GtkDisplay::Instance()) d->EndMessageBox(BoxId(data), 0);
}

RECT ScreenRect(GtkWidget* widget, GtkWidget* top, int originX, int originY) {
  GtkAllocation a{};
  gtk_widget_get_allocation(widget, &a);
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y);
  return RECT{originX + x, originY + y, originX + x + a.width, originY + y + a.height};
}

gboolean RunInvoked(gpointer data) {
  auto* fn = static_cast<std::function<void()>*>(data);
  (*fn)();
  return G_SOURCE_REMOVE;
}

void FreeInvoked(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

int GtkDisplay::OpenMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type,
                               std::function<void(int)> answered) {
  Frame* parent = owner != nullptr ? FindFrame(owner) : nullptr;
  GtkWindow* parentWindow = parent != nullptr ? GTK_WINDOW(parent->window) : nullptr;
  GtkWidget* dialog = gtk_message_dialog_new(parentWindow, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             KindOf(type), GTK_BUTTONS_NONE, "%s", text.c_str());
  if (dialog == nullptr) return 0;
  auto box = std::make_unique<Box>();
  box->id = ++lastBox_;
  box->dialog = dialog;
  box->owner = parent != nullptr ? owner : nullptr;
  box->caption = caption;
  box->text = text;
  box->type = type;
  box->answered = std::move(answered);
  GtkWindow* w = GTK_WINDOW(dialog);
  gtk_window_set_title(w, caption.c_str());
  gtk_window_set_position(w, parentWindow != nullptr ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
  if (parentWindow == nullptr || (type & MB_SYSTEMMODAL)) gtk_window_set_keep_above(w, TRUE);
  const std::vector<Answer> buttons = ButtonsOf(type);
  for (const Answer& b : buttons) gtk_dialog_add_button(GTK_DIALOG(dialog), b.label, b.id);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), buttons.front().id);
  if ((type & 0xF) == MB_YESNO) {
    gtk_window_set_deletable(w, FALSE);
    g_signal_connect(dialog, "delete-event", G_CALLBACK(OnDeleteQuestion), nullptr);
  }
  g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), BoxData(box->id));
  g_signal_connect(dialog, "destroy", G_CALLBACK(OnDestroyed), BoxData(box->id));
  const int id = box->id;
  boxes_[id] = std::move(box);
  gtk_widget_show_all(dialog);
  gtk_window_present(w);
  return id;
}

void GtkDisplay::EndMessageBox(int id, int answer) {
  auto it = boxes_.find(id);
  if (it == boxes_.end()) return;
  std::unique_ptr<Box> box = std::move(it->second);
  boxes_.erase(it);
  if (answer == 0) {
    // Closed without a button (or gone with its owner): the answer its cancel button would give.
    const UINT kind = box->type & 0xF;
    answer = kind == MB_OKCANCEL ? IDCANCEL : kind == MB_YESNO ? IDNO : IDOK;
  }
  g_signal_handlers_disconnect_matched(box->dialog, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, BoxData(id));
  gtk_widget_destroy(box->dialog);
  if (box->answered) box->answered(answer);
}

void GtkDisplay::CloseMessageBox(int id) {
  auto it = boxes_.find(id);
  if (it == boxes_.end()) return;
  std::unique_ptr<Box> box = std::move(it->second);
  boxes_.erase(it);
  g_signal_handlers_disconnect_matched(box->dialog, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, BoxData(id));
  gtk_widget_destroy(box->dialog);
}

std::vector<win::MessageBoxView> GtkDisplay::MessageBoxes() {
  std::vector<win::MessageBoxView> out;
  for (const auto& [id, box] : boxes_) {
    GdkWindow* gdk = gtk_widget_get_window(box->dialog);
    if (gdk == nullptr || !gtk_widget_get_mapped(box->dialog)) continue;
    int x = 0, y = 0;
    gdk_window_get_origin(gdk, &x, &y);
    win::MessageBoxView v;
    v.owner = box->owner;
    v.caption = box->caption;
    v.text = box->text;
    v.rect = RECT{x, y, x + gtk_widget_get_allocated_width(box->dialog), y + gtk_widget_get_allocated_height(box->dialog)};
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box->dialog));
    if (area != nullptr) v.textRect = ScreenRect(area, box->dialog, x, y);
    for (const Answer& b : ButtonsOf(box->type)) {
      GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(box->dialog), b.id);
      if (button == nullptr || !gtk_widget_get_mapped(button)) continue;
      v.buttons.push_back({b.id, b.label, ScreenRect(button, box->dialog, x, y)});
    }
    out.push_back(std::move(v));
  }
  return out;
}

bool GtkDisplay::Invoke(std::function<void()> fn) {
  if (!fn) return false;
  // The UI thread turns the default main context inside every message wait.
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, RunInvoked, new std::function<void()>(std::move(fn)),
                             FreeInvoked);
  return true;
}

}  // namespace vekgtk
