#include "platform/dui/builder.h"

#include <tinyxml2.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/dui/control_util.h"
#include "platform/dui/controls.h"
#include "platform/dui/paint_manager.h"
#include "platform/win/file.h"

namespace DuiLib {

namespace {
// Layouts may embed layouts (includes, tags naming a layout file); a chain deeper than this is
// a loop in the skin and is refused.
constexpr int kMaxNestedBuilds = 10;
constexpr int kMaxElementDepth = 200;
thread_local int t_buildDepth = 0;

}  // namespace

CControlUI* CreateBuiltinControl(LPCTSTR pstrClass) {
  std::string t = Lower(pstrClass);
  if (t == "control") return new CControlUI;
  if (t == "container") return new CContainerUI;
  if (t == "verticallayout") return new CVerticalLayoutUI;
  if (t == "horizontallayout") return new CHorizontalLayoutUI;
  if (t == "tilelayout") return new CTileLayoutUI;
  if (t == "tablayout") return new CTabLayoutUI;
  if (t == "button") return new CButtonUI;
  if (t == "option") return new COptionUI;
  if (t == "label") return new CLabelUI;
  if (t == "text") return new CTextUI;
  if (t == "edit") return new CEditUI;
  if (t == "richedit") return new CRichEditUI;
  if (t == "combo") return new CComboUI;
  if (t == "list") return new CListUI;
  if (t == "listcontainerelement") return new CListContainerElementUI;
  if (t == "listhboxelement") return new CListHBoxElementUI;
  if (t == "listlabelelement") return new CListLabelElementUI;
  if (t == "progress") return new CProgressUI;
  if (t == "slider") return new CSliderUI;
  if (t == "scrollbar") return new CScrollBarUI;
  if (t == "gifanim") return new CGifAnimUI;
  return nullptr;
}

struct CDialogBuilder::Impl {
  tinyxml2::XMLDocument doc;
  bool loaded = false;
  std::string source;  // what was loaded, for messages
};

CDialogBuilder::CDialogBuilder() : m_impl(std::make_unique<Impl>()) {}
CDialogBuilder::~CDialogBuilder() = default;

bool CDialogBuilder::ReadLayoutText(LPCTSTR xml, std::string* out) {
  if (!xml || !*xml) return false;
  if (xml[0] == '<') {
    *out = xml;
    return true;
  }
  return CPaintManagerUI::ReadResourceFile(CPaintManagerUI::ResolveResourceFile(xml), out);
}

bool CDialogBuilder::Load(LPCTSTR xml) {
  m_impl->loaded = false;
  m_impl->doc.Clear();
  m_sError.clear();
  m_impl->source = xml ? (xml[0] == '<' ? std::string("layout text") : std::string(xml)) : std::string();
  std::string text;
  if (!ReadLayoutText(xml, &text)) {
    m_sError = "layout not found: " + m_impl->source;
    return false;
  }
  if (m_impl->doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " (line %d)", m_impl->doc.ErrorLineNum());
    m_sError = "malformed layout " + m_impl->source + ": " + m_impl->doc.ErrorStr() + buf;
    return false;
  }
  if (!m_impl->doc.RootElement()) {
    m_sError = "empty layout: " + m_impl->source;
    return false;
  }
  m_impl->loaded = true;
  return true;
}
bool CDialogBuilder::IsLoaded() const { return m_impl->loaded; }

CControlUI* CDialogBuilder::Create(LPCTSTR xml, LPCTSTR, IDialogBuilderCallback* pCallback, CPaintManagerUI* pManager,
                                   CControlUI* pParent) {
  if (!Load(xml)) {
    std::fprintf(stderr, "window kit: %s\n", m_sError.c_str());
    return nullptr;
  }
  return Create(pCallback, pManager, pParent);
}

CControlUI* CDialogBuilder::Create(IDialogBuilderCallback* pCallback, CPaintManagerUI* pManager, CControlUI* pParent) {
  if (!m_impl->loaded) {
    if (m_sError.empty()) m_sError = "no layout loaded";
    return nullptr;
  }
  if (t_buildDepth >= kMaxNestedBuilds) {
    m_sError = "layouts nested too deeply (a layout that embeds itself?): " + m_impl->source;
    std::fprintf(stderr, "window kit: %s\n", m_sError.c_str());
    return nullptr;
  }
  struct DepthGuard {
    DepthGuard() { ++t_buildDepth; }
    ~DepthGuard() { --t_buildDepth; }
  } guard;
  m_pCallback = pCallback;
  tinyxml2::XMLElement* root = m_impl->doc.RootElement();
  if (EqualsNoCase(root->Name(), "Window")) {
    if (pManager) {
      for (const tinyxml2::XMLAttribute* a = root->FirstAttribute(); a; a = a->Next()) {
        std::string n = Lower(a->Name());
        const char* v = a->Value();
        if (n == "size") {
          SIZE sz = ParseSize(v);
          pManager->SetInitSize(sz.cx, sz.cy);
        } else if (n == "sizebox") pManager->SetSizeBox(ParseRect(v));
        else if (n == "caption") pManager->SetCaptionRect(ParseRect(v));
        else if (n == "roundcorner") {
          SIZE sz = ParseSize(v);
          pManager->SetRoundCorner(sz.cx, sz.cy);
        } else if (n == "mininfo") {
          SIZE sz = ParseSize(v);
          pManager->SetMinInfo(sz.cx, sz.cy);
        } else if (n == "maxinfo") {
          SIZE sz = ParseSize(v);
          pManager->SetMaxInfo(sz.cx, sz.cy);
        } else if (n == "defaultfontcolor") pManager->SetDefaultFontColor(ParseColor(v));
        else if (n == "disabledfontcolor") pManager->SetDefaultDisabledColor(ParseColor(v));
      }
    }
    CControlUI* built = nullptr;
    for (tinyxml2::XMLElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
      std::string tag = Lower(e->Name());
      if (tag == "font") {
        if (!pManager) continue;
        int id = e->IntAttribute("id", -1);
        const char* name = e->Attribute("name");
        int size = e->IntAttribute("size", 12);
        bool bold = ParseBool(e->Attribute("bold"));
        bool underline = ParseBool(e->Attribute("underline"));
        bool italic = ParseBool(e->Attribute("italic"));
        if (id >= 0) pManager->AddFont(id, name, size, bold, underline, italic);
        if (ParseBool(e->Attribute("default"))) pManager->SetDefaultFont(name, size, bold, underline, italic);
      } else if (tag == "default") {
        if (pManager) pManager->AddDefaultAttributeList(e->Attribute("name"), e->Attribute("value"));
      } else if (tag == "image") {
        // pictures are loaded on first use
      } else if (!built) {
        built = Parse(e, pParent, pManager, 0);
      }
    }
    if (!built && m_sError.empty()) m_sError = "layout has no control: " + m_impl->source;
    AddToParent(built, pParent);
    return built;
  }
  CControlUI* built = Parse(root, pParent, pManager, 0);
  AddToParent(built, pParent);
  return built;
}

// A tree built for a parent container is added to it (adding it again later changes nothing).
void CDialogBuilder::AddToParent(CControlUI* built, CControlUI* pParent) {
  if (!built || !pParent) return;
  if (auto* box = static_cast<CContainerUI*>(pParent->GetInterface("IContainer"))) {
    if (box->GetItemIndex(built) < 0) box->Add(built);
  }
}

CControlUI* CDialogBuilder::Parse(void* element, CControlUI* pParent, CPaintManagerUI* pManager, int depth) {
  auto* e = static_cast<tinyxml2::XMLElement*>(element);
  if (depth > kMaxElementDepth) {
    m_sError = "layout elements nested too deeply: " + m_impl->source;
    return nullptr;
  }
  const char* tag = e->Name();
  if (EqualsNoCase(tag, "Include")) {
    const char* source = e->Attribute("source");
    int count = e->IntAttribute("count", 1);
    if (count < 1 || count > 1000) count = 1;
    CControlUI* last = nullptr;
    for (int i = 0; i < count; ++i) {
      CDialogBuilder sub;
      CControlUI* c = sub.Create(source, nullptr, m_pCallback, pManager, nullptr);
      if (!c) {
        m_sError = sub.GetLastErrorMessage();
        break;
      }
      auto* box = pParent ? static_cast<CContainerUI*>(pParent->GetInterface("IContainer")) : nullptr;
      if (box) box->Add(c);
      last = c;
    }
    return last;
  }
  CControlUI* c = CreateBuiltinControl(tag);
  if (!c && m_pCallback) c = m_pCallback->CreateControl(tag, pManager);
  if (!c) {
    m_sError = std::string("unknown control tag <") + (tag ? tag : "") + "> in " + m_impl->source;
    std::fprintf(stderr, "window kit: %s\n", m_sError.c_str());
    return nullptr;
  }
  // The control knows its manager before its attributes (option groups register there).
  c->SetManager(pManager, pParent, false);
  if (pManager) {
    CDuiString def = pManager->GetDefaultAttributeList(tag);
    if (!def.empty()) c->ApplyAttributeList(def.c_str());
  }
  for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next()) c->SetAttribute(a->Name(), a->Value());
  auto* box = static_cast<CContainerUI*>(c->GetInterface("IContainer"));
  for (tinyxml2::XMLElement* child = e->FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (!box) break;  // children of a plain control are ignored
    CControlUI* built = Parse(child, c, pManager, depth + 1);
    if (built && !EqualsNoCase(child->Name(), "Include")) box->Add(built);
  }
  return c;
}

}  // namespace DuiLib
