#include "platform/dui/kit_query.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/dui/container.h"
#include "platform/dui/controls.h"
#include "platform/dui/paint_manager.h"
#include "platform/win/display.h"
#include "platform/win/window.h"

namespace DuiLib {

// The managers made on the calling thread and not yet destroyed, oldest first (paint_manager.cpp).
std::vector<CPaintManagerUI*> ThreadPaintManagers();

namespace {

std::string QueryFile() {
  const char* path = std::getenv("VEK_KIT_QUERY");
  return path != nullptr ? std::string(path) : std::string();
}

void Field(std::string& out, const std::string& text) {
  out += '\t';
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
}

void Numbers(std::string& out, const RECT& rc) {
  char text[96];
  std::snprintf(text, sizeof text, "\t%ld\t%ld\t%ld\t%ld", static_cast<long>(rc.left), static_cast<long>(rc.top),
                static_cast<long>(rc.right), static_cast<long>(rc.bottom));
  out += text;
}

void Controls(CControlUI* c, int depth, POINT origin, std::string& out) {
  if (c == nullptr || !c->IsVisible()) return;
  RECT rc = c->GetPos();
  rc.left += origin.x;
  rc.right += origin.x;
  rc.top += origin.y;
  rc.bottom += origin.y;
  out += "control\t" + std::to_string(depth);
  Field(out, c->GetClass());
  Field(out, c->GetName());
  Numbers(out, rc);
  std::string flags;
  if (!c->IsEnabled()) flags += 'd';
  bool selected = false;
  if (auto* option = static_cast<COptionUI*>(c->GetInterface("Option"))) selected = option->IsSelected();
  if (auto* row = static_cast<IListItemUI*>(c->GetInterface("ListItem"))) selected = selected || row->IsSelected();
  if (selected) flags += 's';
  if (c->IsFocused()) flags += 'f';
  Field(out, flags.empty() ? "-" : flags);
  Field(out, c->GetText());
  Field(out, c->GetBkImage());
  out += '\n';
  if (auto* box = static_cast<CContainerUI*>(c->GetInterface("IContainer"))) {
    for (int i = 0; i < box->GetCount(); ++i) Controls(box->GetItemAt(i), depth + 1, origin, out);
  }
}

}  // namespace

UINT KitQueryMessage() {
  if (QueryFile().empty()) return 0;
  static const UINT message = ::RegisterWindowMessage("VekKitQuery");
  return message;
}

std::string KitReport(int* frames) {
  std::string out;
  int count = 0;
  for (CPaintManagerUI* pm : ThreadPaintManagers()) {
    HWND hwnd = pm->GetPaintWindow();
    if (hwnd == nullptr || !::IsWindow(hwnd) || !::IsWindowVisible(hwnd) || pm->GetRoot() == nullptr) continue;
    // Rectangles as the frame's last layout placed them; a layout still owed runs first.
    pm->LayoutNow();
    RECT client{};
    ::GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ::ClientToScreen(hwnd, &origin);
    client.left += origin.x;
    client.right += origin.x;
    client.top += origin.y;
    client.bottom += origin.y;
    char name[256] = {};
    ::GetClassName(hwnd, name, sizeof name);
    char handle[32];
    std::snprintf(handle, sizeof handle, "%llu", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(hwnd)));
    out += std::string("frame\t") + handle;
    Field(out, name);
    Field(out, ::GetWindowTextString(hwnd));
    Numbers(out, client);
    out += '\n';
    Controls(pm->GetRoot(), 0, origin, out);
    ++count;
  }
  // The thread's message boxes on the desktop, each as a frame of the class "#32770" with its
  // text and buttons.
  for (const win::MessageBoxView& box : win::MessageBoxesShown()) {
    char handle[32];
    std::snprintf(handle, sizeof handle, "%llu", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(box.owner)));
    out += std::string("frame\t") + handle;
    Field(out, "#32770");
    Field(out, box.caption);
    Numbers(out, box.rect);
    out += '\n';
    out += "control\t0";
    Field(out, "Static");
    Field(out, "text");
    Numbers(out, box.textRect);
    Field(out, "-");
    Field(out, box.text);
    Field(out, "");
    out += '\n';
    for (const win::MessageBoxView::Button& b : box.buttons) {
      const char* name = b.answer == IDOK ? "ok" : b.answer == IDCANCEL ? "cancel" : b.answer == IDYES ? "yes" : "no";
      out += "control\t0";
      Field(out, "Button");
      Field(out, name);
      Numbers(out, b.rect);
      Field(out, "-");
      Field(out, b.label);
      Field(out, "");
      out += '\n';
    }
    ++count;
  }
  if (frames != nullptr) *frames = count;
  return out;
}

int WriteKitReport(const std::string& path) {
  int frames = 0;
  const std::string text = KitReport(&frames);
  const std::string temp = path + ".part";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) return -1;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return -1;
  }
  return frames;
}

bool HandleKitQuery(UINT uMsg, LRESULT* result) {
  if (uMsg < 0xC000) return false;
  const UINT message = KitQueryMessage();
  if (message == 0 || uMsg != message) return false;
  const int frames = WriteKitReport(QueryFile());
  *result = frames < 0 ? 0 : frames;
  return true;
}

}  // namespace DuiLib
