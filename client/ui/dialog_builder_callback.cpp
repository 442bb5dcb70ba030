/*
 * Turns the client's own layout tags into controls and offers helpers that build controls from
 * layout files. The builder callback looks a tag up in a fixed table, then constructs a control
 * directly, calls a factory registered at run time, or falls back to embedding the layout of that
 * name. Factories sit in a map behind a mutex and must be registered before a layout using their
 * tag is built, because earlier builds get the fallback.
 */
#include "client/ui/dialog_builder_callback.h"

#include <map>

#include "client/ui/common_control_ui.h"
#include "platform/base/mutex.h"

using namespace DuiLib;

namespace {

// External marks tags whose control comes from a registered factory; the other two kinds are
// constructed by CreateControl itself.
enum class Own { PlayerWnd, External, ContainerEx };

struct TagEntry {
  const char* tag;
  Own kind;
};

// Compared in this order, ignoring case; the first match wins.
const TagEntry kTags[] = {
    {"PlayerWnd", Own::PlayerWnd},    {"PlayerWndEx", Own::External}, {"SoundWaveLabel", Own::External},
    {"SoundWaveLabel2", Own::External}, {"Cef", Own::External},        {"Osr", Own::External},
    {"HeadIcon", Own::External},       {"TreeNavi", Own::External},    {"ImgPlayer", Own::External},
    {"PagingLayout", Own::External},   {"FloatLayout", Own::External}, {"Circular", Own::External},
    {"RecordWave", Own::External},     {"ContainerEx", Own::ContainerEx},
};

vek::Mutex g_mutex;
// Built on first use; callers hold g_mutex for as long as they use the map or an iterator into it.
std::map<std::string, OwnControlFactory>& Factories() REQUIRES(g_mutex) {
  static std::map<std::string, OwnControlFactory> f;
  return f;
}

std::string LayoutFile(const char* name) { return std::string("Layout\\") + (name ? name : "") + ".xml"; }

}  // namespace

const char* const kThinScrollBarStyle =
    "button1normalimage=\"file=''\" button1hotimage=\"file=''\" button1pushedimage=\"file=''\" "
    "button2normalimage=\"file=''\" button2hotimage=\"file=''\" button2pushedimage=\"file=''\" "
    "thumbnormalimage=\"file='Common\\Icon_ScrollBar_Normal.png' corner='0,2,0,2'\" "
    "thumbhotimage=\"file='Common\\Icon_ScrollBar_Hover.png' corner='0,2,0,2'\" "
    "thumbpushedimage=\"file='Common\\Icon_ScrollBar_Pushed.png' corner='0,2,0,2'\"";

const std::vector<std::string>& OwnControlTags() {
  // Filled once from the table and constant afterwards, so the returned reference stays valid.
  static const std::vector<std::string> tags = [] {
    std::vector<std::string> t;
    for (const auto& e : kTags) t.push_back(e.tag);
    return t;
  }();
  return tags;
}

bool SetOwnControlFactory(const char* tag, OwnControlFactory factory) {
  for (const auto& e : kTags) {
    // The tag matches in any case but is stored in the table's spelling, "cef" as "Cef", which is
    // the key CreateControl looks up. A second registration replaces the first, and an empty
    // factory brings back the fallback. Tags of the other kinds are refused.
    if (e.kind == Own::External && EqualsNoCase(e.tag, tag)) {
      vek::MutexLock lock(g_mutex);
      Factories()[e.tag] = std::move(factory);
      return true;
    }
  }
  return false;
}

HWND CreatePlayerHostWindow(CPaintManagerUI* pManager, const char* title) {
  // the system's dialog class stands in as a plain window class here
  WNDCLASS wc;
  wc.lpfnWndProc = &::DefWindowProc;
  wc.lpszClassName = "#32770";
  ::RegisterClass(&wc);  // already registered is fine
  HWND parent = pManager ? pManager->GetPaintWindow() : nullptr;
  // Created with size 0 x 0; the control's SetPos gives it its real rectangle.
  HWND h = ::CreateWindowEx(0, "#32770", title, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
  return ::IsWindow(h) ? h : nullptr;
}

// Each path ends in a control: a tag outside the table, such as "Abc", becomes a container that
// loads Layout\Abc.xml through this same callback. A layout must therefore not embed itself,
// directly or through another one.
CControlUI* CDialogBuilderCallbackEx::CreateControl(LPCTSTR pstrClass, CPaintManagerUI* pManager) {
  for (const auto& e : kTags) {
    if (!EqualsNoCase(e.tag, pstrClass)) continue;
    switch (e.kind) {
      case Own::PlayerWnd: {
        auto* c = new CPlayerWnd;
        // Without a host window the control is still returned; its methods check the handle before
        // using it.
        if (HWND h = CreatePlayerHostWindow(pManager, e.tag)) c->AttachPlayerWindow(h);
        return c;
      }
      case Own::ContainerEx:
        return new CContainerUIEx;
      case Own::External: {
        // The factory is copied and then called outside the lock, because it may build a layout
        // itself and so come back to this method.
        OwnControlFactory f;
        {
          vek::MutexLock lock(g_mutex);
          auto it = Factories().find(e.tag);
          if (it != Factories().end()) f = it->second;
        }
        if (f) {
          // A factory that returns null is treated like a missing one.
          if (CControlUI* c = f(pManager)) return c;
        }
        break;  // no class for the tag yet: an embedded layout of that name
      }
    }
    // Ends the search after the first match; the break inside the switch leaves only the switch.
    break;
  }
  return new CCommonControlUI(pstrClass);
}

void ApplyThinScrollBar(CControlUI* control) {
  if (!control) return;
  control->SetAttribute("vscrollbarstyle", kThinScrollBarStyle);
  auto* box = static_cast<CContainerUI*>(control->GetInterface("IContainer"));
  if (!box) return;
  // Without a vertical bar only the style attribute is set, which is why SetThinVScrollBar enables
  // the bar first.
  if (CScrollBarUI* bar = box->GetVerticalScrollBar()) {
    bar->SetAttribute("width", "7");
    bar->SetShowButton1(false);
    bar->SetShowButton2(false);
  }
}

void SetThinVScrollBar(CContainerUI* container) {
  if (container == nullptr) return;
  // The second argument repeats the horizontal bar's present state, so that turning on the
  // vertical bar does not remove it.
  container->EnableScrollBar(true, container->GetHorizontalScrollBar() != nullptr);
  ApplyThinScrollBar(container);
}

CControlUI* BuildControlWithCallback(const char* layout) {
  CDialogBuilderCallbackEx cb;
  CDialogBuilder builder;
  return builder.Create(layout, nullptr, &cb, nullptr, nullptr);
}

std::vector<CControlUI*> BuildControlsFromLayout(const char* name, int count) {
  std::vector<CControlUI*> out;
  std::string text;
  // The text is read once and then built count times, which spares a file read for each copy.
  if (count <= 0 || !CDialogBuilder::ReadLayoutText(LayoutFile(name).c_str(), &text) || text.empty()) return out;
  if (text[0] != '<') {
    // layout text must begin with '<' to be taken as text: skip a byte-order mark or blanks
    size_t lt = text.find('<');
    if (lt == std::string::npos) return out;
    text.erase(0, lt);
  }
  for (int i = 0; i < count; ++i) {
    CDialogBuilder builder;
    // A copy that fails to build is left out, so the result can be shorter than count.
    if (CControlUI* c = builder.Create(text.c_str())) out.push_back(c);
  }
  return out;
}

CControlUI* BuildControlFromLayout(const char* name) {
  CDialogBuilder builder;
  return builder.Create(LayoutFile(name).c_str());
}

CControlUI* BuildLoadingLabel(const char* text) {
  CControlUI* c = BuildControlWithCallback("Layout\\StudyCenter\\LblLoading.xml");
  if (!c) return nullptr;
  struct Finder {
    static CControlUI* ByName(CControlUI* c, LPVOID data) {
      return c->GetName() == static_cast<const char*>(data) ? c : nullptr;
    }
  };
  // If the layout has no "LbText" control, the tree is still returned, just without the text.
  if (CControlUI* label = c->FindControl(Finder::ByName, const_cast<char*>("LbText"), UIFIND_ALL)) label->SetText(text);
  return c;
}
