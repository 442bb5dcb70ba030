/*
 * Shows a tree as a flat list. Nodes are owned by their parent, the top ones by m_root; an added
 * node points to its row, and the row's tag points back to the node. AddItem places rows in
 * depth-first order, so a node's descendants follow it as one run, and showing, hiding and
 * inserting rely on that. Options inside a row are described by strings of fields joined with
 * underscores, which the Make functions write and the Parse functions split. Wheel input starts a
 * timer that scrolls in shrinking steps.
 */
#include "client/ui/tree_navi_ui.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "client/ui/tree_title_option_ui.h"
#include "platform/dui/container.h"
#include "platform/dui/label.h"
#include "platform/dui/paint_manager.h"

namespace {

constexpr UINT kWheelTimer = 10;
constexpr const char* kTemplate = "Layout\\TreeNavi\\TreeNaviItem.xml";
// Shared by the options of the different rows, so they act as one radio set across the list.
constexpr const char* kGroup = "SecNaviGroup";

// Empty fields are kept, so the count of parts is the underscores plus one: "TreeChild_7_1_" gives
// four, the last one empty. The parsers tell formats apart by that count, so a field must not
// contain an underscore itself.
std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t p = s.find('_', start);
    parts.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return parts;
}

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
  // Longer results are cut to 1023 bytes and still terminated.
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof(buf), fmt, ap);
  va_end(ap);
  return buf;
}

}  // namespace

TreeNaviNode::TreeNaviNode(int t) : type(t) {
  if (t != 2) {
    folder = false;
    empty = true;
  }
}

// Takes the last child at each level, which in depth-first order is the bottom row of the subtree.
// A node without children returns itself.
NaviNode* NaviNode::LastDescendant() {
  NaviNode* n = this;
  while (!n->m_children.empty()) n = n->m_children.back().get();
  return n;
}

std::string MakeTreeChildName(int id, int state, const std::string& userdata) {
  return Format("%s_%d_%d_%s", "TreeChild", id, state, userdata.c_str());
}

// Takes three or more parts, but hands back userdata only from exactly four and an empty string
// otherwise. Null out-pointers are skipped, and a field that is not a number reads as 0.
bool ParseTreeChildName(const std::string& name, int* id, int* state, std::string* userdata) {
  auto parts = Split(name);
  if (parts.size() <= 2) return false;
  if (id) *id = std::atoi(parts[1].c_str());
  if (state) *state = std::atoi(parts[2].c_str());
  if (userdata) *userdata = parts.size() == 4 ? parts[3] : std::string();
  return true;
}

std::string MakeTreeChildTextName(int id, long long stars, const std::string& text) {
  // An empty name has a single part, so the parser refuses it and BuildColumn leaves the entry
  // out.
  if (text.empty()) return {};
  return Format("%s_%d_%lld_%s", "TreeChild", id, stars, text.c_str());
}

bool ParseTreeChildTextName(const std::string& name, int* id, long long* stars, std::string* text) {
  auto parts = Split(name);
  if (parts.size() != 4) return false;
  if (id) *id = std::atoi(parts[1].c_str());
  if (stars) *stars = std::atoll(parts[2].c_str());
  if (text) *text = parts[3];
  return true;
}

std::string MakeTreeRowName(int a, int b, int stars, const std::string& text) {
  // BuildRows shows this text as the option's caption, so an empty one is replaced here.
  return Format("%d_%d_%d_%s", a, b, stars, text.empty() ? "显示内容" : text.c_str());
}

bool ParseTreeRowName(const std::string& name, int* a, int* b, int* stars, std::string* text) {
  auto parts = Split(name);
  if (parts.size() != 4) return false;
  if (a) *a = std::atoi(parts[0].c_str());
  if (b) *b = std::atoi(parts[1].c_str());
  if (stars) *stars = std::atoi(parts[2].c_str());
  if (text) *text = parts[3];
  return true;
}

std::string MakeTreeCombName(const std::string& a, const std::string& b, int c, int d, int state, int number,
                             int flag) {
  return Format("Comb_%s_%s_%d_%d_%d_%d_%d", a.c_str(), b.c_str(), c, d, state, number, flag);
}

std::string MakeTreeEssayName(const std::string& a, int state, int number, int flag) {
  return Format("Essay_%s_%d_%d_%d", a.c_str(), state, number, flag);
}

// Both option formats end in state, number and flag, so only the offset differs.
// "Comb_a_b_1_2_3_4_0" has eight parts and reads state 3, number 4, flag 0 from offset 5; an essay
// name has five and starts at 2.
bool ParseTreeOptionName(const std::string& name, int* state, int* number, int* flag) {
  auto parts = Split(name);
  size_t base;
  if (parts.size() == 8) base = 5;
  else if (parts.size() == 5) base = 2;
  else return false;
  if (state) *state = std::atoi(parts[base].c_str());
  if (number) *number = std::atoi(parts[base + 1].c_str());
  if (flag) *flag = std::atoi(parts[base + 2].c_str());
  return true;
}

namespace DuiLib {

CTreeNaviUI::CTreeNaviUI(CPaintManagerUI* pManager) : m_root(std::make_unique<NaviNode>()), m_pManagerForItems(pManager) {
  // Level -1 puts the top items at level 0, and childVisible lets them show, as SetChildVisible
  // ignores the root.
  m_root->m_data.level = -1;
  m_root->m_data.childVisible = true;
  m_root->m_data.hasChild = true;
  m_subLayouts = {{0, "lyText"},
                  {1, "lyTextIcon"},
                  {2, "lyNavi1Text"},
                  {3, "tlNavi2MutilOption"},
                  {4, "lyNavi2TextIcon"},
                  {5, "lyNavi2TwoTextIconOneLine"},
                  {6, "tlNavi2MutilOption"}};
}

CTreeNaviUI::~CTreeNaviUI() {
  // A pending wheel timer must not reach a destroyed control.
  if (m_pManager) m_pManager->KillTimer(this);
}

LPCTSTR CTreeNaviUI::GetClass() const { return "TreeNaviUI"; }

LPVOID CTreeNaviUI::GetInterface(LPCTSTR pstrName) {
  if (std::string(pstrName) == "TreeNavi") return this;
  return CListUI::GetInterface(pstrName);
}

void CTreeNaviUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  const std::string name = pstrName;
  if (name == "expandimage") m_expandImage = pstrValue;
  else if (name == "multicolums") m_columns = std::atoi(pstrValue);
  else if (name == "autocalcheight") m_autoHeight = std::string(pstrValue) == "true";
  else CListUI::SetAttribute(pstrName, pstrValue);
}

bool CTreeNaviUI::Add(CControlUI* pControl) {
  if (!pControl || std::string(pControl->GetClass()) != "ListContainerElementUI") return false;
  return CListUI::Add(pControl);
}

bool CTreeNaviUI::AddAt(CControlUI* pControl, int iIndex) {
  if (!pControl || std::string(pControl->GetClass()) != "ListContainerElementUI") return false;
  return CListUI::AddAt(pControl, iIndex);
}

bool CTreeNaviUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  // A tagged row stands for a node, so its whole subtree goes with it. The index check comes
  // before the cast, because a control outside this list may use its tag for something else.
  if (pControl && pControl->GetTag() != 0 && GetItemIndex(pControl) >= 0) {
    RemoveNode(reinterpret_cast<NaviNode*>(pControl->GetTag()));
    return true;
  }
  return CListUI::Remove(pControl, bDoNotDestroy);
}

bool CTreeNaviUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
  CControlUI* c = GetItemAt(iIndex);
  if (c && c->GetTag() != 0) {
    RemoveNode(reinterpret_cast<NaviNode*>(c->GetTag()));
    return true;
  }
  return CListUI::RemoveAt(iIndex, bDoNotDestroy);
}

void CTreeNaviUI::RemoveAll() {
  // The rows go while the nodes still exist; replacing the root then frees the whole tree, so node
  // pointers held elsewhere end here.
  CListUI::RemoveAll();
  m_root = std::make_unique<NaviNode>();
  m_root->m_data.level = -1;
  m_root->m_data.childVisible = true;
  m_root->m_data.hasChild = true;
}

void CTreeNaviUI::RemoveElements(NaviNode* node) {
  for (auto& child : node->m_children) RemoveElements(child.get());
  if (node->m_data.element) {
    node->m_data.element->SetTag(0);  // the list's own removal then takes it as a plain item
    CListUI::Remove(node->m_data.element);
    node->m_data.element = nullptr;
  }
}

void CTreeNaviUI::RemoveNode(NaviNode* node) {
  if (!node || node->IsRoot()) return;
  // The rows must go before the erase below, which frees the node and its subtree.
  RemoveElements(node);
  NaviNode* parent = node->m_parent;
  auto& siblings = parent->m_children;
  for (auto it = siblings.begin(); it != siblings.end(); ++it) {
    if (it->get() == node) {
      siblings.erase(it);
      break;
    }
  }
}

// Goes by the flag, not by actual children, so a folder counts as expandable before any child is
// added.
bool CTreeNaviUI::CanExpand(NaviNode* node) const { return node && !node->IsRoot() && node->m_data.hasChild; }

CListContainerElementUI* CTreeNaviUI::BuildElement() {
  CPaintManagerUI* pm = m_pManagerForItems ? m_pManagerForItems : m_pManager;
  CControlUI* c = nullptr;
  // The template is parsed once and the parsed form reused for later rows. A failed first build
  // leaves m_itemParsed false, so the next call reads the file again.
  if (!m_itemParsed) {
    c = m_itemBuilder.Create(kTemplate, nullptr, nullptr, pm);
    m_itemParsed = c != nullptr;
  } else {
    c = m_itemBuilder.Create(nullptr, pm);
  }
  if (!c) return nullptr;
  auto* element = static_cast<CListContainerElementUI*>(c->GetInterface("ListContainerElement"));
  if (!element) {
    delete c;
    return nullptr;
  }
  return element;
}

CControlUI* CTreeNaviUI::Sub(CControlUI* element, const char* name) const {
  CPaintManagerUI* pm = m_pManagerForItems ? m_pManagerForItems : m_pManager;
  if (!pm || !element) return nullptr;
  return pm->FindSubControlByName(element, name);
}

void CTreeNaviUI::SetOptionState(COptionUI* option, int state, bool selected, bool hot) {
  if (!option) return;
  static const struct {
    const char* normal;
    const char* sel;
    const char* color;
  } kStates[] = {
      {"TreeNavi/Normal_undone.png", "TreeNavi/Sel_undone.png", "#000000"},
      {"TreeNavi/Normal_good.png", "TreeNavi/Sel_good.png", "#00cf6b"},
      {"TreeNavi/Normal_bad.png", "TreeNavi/Sel_bad.png", "#f44b4b"},
      {"TreeNavi/Normal_Done.png", "TreeNavi/Sel_Done.png", "#1eb2ff"},
      {"TreeNavi/Normal_soso.png", "TreeNavi/Sel_soso.png", "#ffad1f"},
  };
  std::string normal, sel, color;
  // States 0 to 4 index the table; any other value clears the images and the colour.
  if (state >= 0 && state <= 4) {
    normal = kStates[state].normal;
    sel = kStates[state].sel;
    color = kStates[state].color;
  }
  option->SetAttribute("normalimage", normal.c_str());
  // With selected false and hot true, as BuildGrid passes them, state 1 keeps Normal_good when
  // selected and changes to Sel_good only under the mouse.
  option->SetAttribute("selectedimage", selected ? sel.c_str() : normal.c_str());
  option->SetAttribute("hotimage", hot ? sel.c_str() : normal.c_str());
  option->SetAttribute("selectedhotimage", hot ? sel.c_str() : normal.c_str());
  option->SetAttribute("textcolor", color.c_str());
}

void CTreeNaviUI::SetStarImage(COptionUI* option, int a, int b, bool wide) {
  if (!option) return;
  std::string image;
  if (wide) {
    image = Format("file='TreeNavi/star_%d.png' dest='830,8,890,18'", a);
  } else {
    // b fills the upper 32 bits and a the lower, so b = 0 and a = 3 name star_3.png. The casts to
    // unsigned stop a negative a from spreading into the upper half.
    const long long v = static_cast<long long>((static_cast<unsigned long long>(static_cast<unsigned>(b)) << 32) |
                                               static_cast<unsigned>(a));
    image = Format("file='TreeNavi/star_%lld.png' dest='90,8,150,18'", v);
  }
  option->SetForeImage(image.c_str());
}

void CTreeNaviUI::BuildGrid(NaviNode* node, CListContainerElementUI* element, bool composed) {
  auto* tile = static_cast<CTileLayoutUI*>(Sub(element, "tlNavi2MutilOption"));
  if (!tile || !tile->GetInterface("TileLayout")) return;
  int running = 0;
  int n = 0;
  for (const std::string& child : node->m_data.childNames) {
    int state = 0, number = 0, flag = 0, id = 0;
    std::string userdata;
    std::string text, name;
    // Composed names carry their own number; plain ones are counted as they are accepted, so a
    // skipped entry leaves no gap.
    if (composed) {
      if (!ParseTreeOptionName(child, &state, &number, &flag)) continue;
      text = std::to_string(number);
      name = child;
    } else {
      if (!ParseTreeChildName(child, &id, &state, &userdata)) continue;
      text = std::to_string(++running);
      name = Format("%s_%d", "TreeChild", id);
    }
    auto* opt = new COptionUI;
    opt->SetFixedWidth(32);
    opt->SetFixedHeight(32);
    opt->SetText(text.c_str());
    opt->SetName(name.c_str());
    if (!composed) opt->SetUserData(userdata.c_str());
    SetOptionState(opt, state, false, true);
    opt->SetAttribute("group", kGroup);
    tile->Add(opt);
    ++n;
  }
  // A column count below 1 counts as one column.
  if (m_columns != -1) tile->SetColumns(std::max(1, m_columns));
  const int cols = std::max(1, m_columns != -1 ? m_columns : tile->GetColumns());
  // Rounds up: 12 options in 5 columns take 3 rows. With a padding of 4 and no inset the height is
  // 2 * 4 + 3 * 32 = 104.
  const int rows = n / cols + (n % cols >= 1 ? 1 : 0);
  const RECT inset = tile->GetInset();
  const int height = std::max(0, rows - 1) * tile->GetChildPadding() + rows * 32 + inset.top + inset.bottom;
  element->SetFixedHeight(height);
}

void CTreeNaviUI::BuildColumn(NaviNode* node, CListContainerElementUI* element) {
  auto* box = static_cast<CContainerUI*>(Sub(element, "lyNavi2TextIcon"));
  if (!box || !box->GetInterface("Container")) return;
  int n = 0;
  for (const std::string& child : node->m_data.childNames) {
    int id = 0;
    long long stars = 0;
    std::string text;
    if (!ParseTreeChildTextName(child, &id, &stars, &text)) continue;
    // The whole title, cut with an ellipsis where it meets the stars.
    auto* opt = new CTreeTitleOptionUI;
    opt->SetAttribute("group", kGroup);
    opt->SetAttribute("align", "left");
    opt->SetAttribute("textpadding", "15,8,0,0");
    opt->SetAttribute("font", "1");
    opt->SetAttribute("selectedbkcolor", "#FFC9F7E1");
    opt->SetName(Format("%s_%d", "TreeChild", id).c_str());
    if (text.empty()) text = "第一题";
    opt->SetText(text.c_str());
    opt->SetForeImage(Format("file='TreeNavi/star_%lld.png' dest='90,8,150,18'", stars).c_str());
    opt->SetFixedHeight(29);
    box->Add(opt);
    ++n;
  }
  // Three titles of 29 give 87; the row must grow with the box to show them.
  box->SetFixedHeight(n * 29);
  element->SetFixedHeight(n * 29);
}

void CTreeNaviUI::BuildRows(NaviNode* node, CListContainerElementUI* element) {
  auto* tile = static_cast<CTileLayoutUI*>(Sub(element, "lyNavi2TwoTextIconOneLine"));
  if (!tile || !tile->GetInterface("TileLayout")) return;
  int row = 0;
  for (const std::string& child : node->m_data.childNames) {
    int a = 0, b = 0, stars = 0;
    std::string text;
    if (!ParseTreeRowName(child, &a, &b, &stars, &text)) continue;
    // Counts accepted entries only, so that the striping of odd rows stays regular when one is
    // skipped.
    ++row;
    auto* opt = new COptionUI;
    opt->SetAttribute("group", kGroup);
    opt->SetAttribute("align", "left");
    opt->SetAttribute("textpadding", "15,8,0,0");
    opt->SetAttribute("font", "1");
    opt->SetAttribute("selectedbkcolor", "#ffe8fdf3");
    opt->SetName(Format("%d_%d", a, b).c_str());
    opt->SetText(text.c_str());
    // -1 stands for not finished and gets its own picture instead of stars.
    if (stars == -1) opt->SetForeImage("file='TreeNavi/unfinish.png' dest='848,8,890,22'");
    else opt->SetForeImage(Format("file='TreeNavi/star_%d.png' dest='830,8,890,18'", stars).c_str());
    opt->SetFixedHeight(29);
    if (row % 2 == 1) opt->SetAttribute("bkcolor", "#fff5f8fa");
    opt->SetAttribute("hotbkcolor", "#ffe8fdf3");
    tile->Add(opt);
  }
  const int cols = std::max(1, tile->GetColumns());
  const int rows = row / cols + (row % cols >= 1 ? 1 : 0);
  const RECT inset = tile->GetInset();
  element->SetFixedHeight(std::max(0, rows - 1) * tile->GetChildPadding() + rows * 32 + inset.top + inset.bottom);
}

// A null parent means the root. The returned node belongs to the tree and lasts until it or an
// ancestor is removed; null comes back when the template or the insertion fails.
NaviNode* CTreeNaviUI::AddItem(const TreeNaviNode& d, NaviNode* parent) {
  NaviNode* p = parent ? parent : m_root.get();
  CListContainerElementUI* element = BuildElement();
  if (!element) return nullptr;
  if (!d.inset.empty()) {
    if (CControlUI* tb = Sub(element, "tbTreeNavi")) tb->SetAttribute("inset", d.inset.c_str());
  }
  auto node = std::make_unique<NaviNode>();
  NaviNodeData& nd = node->m_data;
  nd.level = p->m_data.level + 1;
  nd.hasChild = d.folder && !d.empty;
  nd.folder = d.folder;
  // Only top items start open: their children show as soon as added, while rows from level 2 down
  // wait for SetChildVisible.
  nd.childVisible = nd.level == 0;
  nd.text = d.text;
  nd.secondText = d.secondText;
  nd.type = d.type;
  nd.childNames = d.childNames;
  nd.element = element;
  node->m_parent = p;
  // A new row is hidden under a closed parent, and also under an open one that is itself hidden.
  if (!p->m_data.childVisible || (!p->IsRoot() && p->m_data.element && !p->m_data.element->IsVisible()))
    element->SetVisible(false);

  // Type 6 shares the grid page of type 3.
  if (auto* tab = static_cast<CTabLayoutUI*>(Sub(element, "tbTreeNavi")); tab && tab->GetInterface("TabLayout"))
    tab->SelectItem(d.type == 6 ? 3 : d.type);

  auto subName = m_subLayouts.find(d.type);
  CContainerUI* sub = nullptr;
  if (subName != m_subLayouts.end())
    sub = static_cast<CContainerUI*>(Sub(element, subName->second.c_str()));
  if (sub && !sub->GetInterface("Container")) sub = nullptr;
  switch (d.type) {
    case 0:
    case 1:
      if (sub) {
        auto* label = new CLabelUI;
        label->SetName("lbText");
        label->SetAttribute("align", "center");
        label->SetAttribute("font", "1");
        label->SetText(d.text.c_str());
        sub->Add(label);
        if (d.type == 1)
          for (int i = 0; i < 5; ++i) sub->Add(new CLabelUI);
      }
      element->SetFixedHeight(29);
      break;
    case 2:
      if (sub) {
        auto* label = new CLabelUI;
        label->SetName("lbText");
        label->SetAttribute("valign", "center");
        label->SetAttribute("textpadding", "16,0,0,0");
        label->SetBkImage(m_expandImage.c_str());
        label->SetAttribute("font", std::to_string(d.font == -1 ? 5 : d.font).c_str());
        label->SetAttribute("textcolor", d.textColor.empty() ? "#FF7C828B" : d.textColor.c_str());
        label->SetText(d.text.c_str());
        sub->Add(label);
      }
      element->SetFixedHeight(29);
      break;
    case 3:
    case 6:
      BuildGrid(node.get(), element, d.type == 6);
      break;
    case 4:
      BuildColumn(node.get(), element);
      break;
    case 5:
      BuildRows(node.get(), element);
      break;
    default:
      break;
  }
  if (m_autoHeight) SetFixedHeight(GetFixedHeight() + element->GetFixedHeight());
  // The tag holds the node's heap address, which stays the same when the unique_ptr moves into the
  // parent's list below.
  element->SetTag(reinterpret_cast<UINT_PTR>(node.get()));

  int index;
  // Keeps depth-first order. With rows A, A1, A2, B, the last descendant of A is A2 at index 2, so
  // a new child of A goes to 3, ahead of B. A first child goes right below its parent.
  if (!p->m_children.empty()) {
    index = GetItemIndex(p->LastDescendant()->m_data.element) + 1;
  } else if (p->IsRoot()) {
    index = 0;
  } else {
    index = GetItemIndex(p->m_data.element) + 1;
  }
  if (!CListUI::AddAt(element, index)) {
    // The list did not take the row, so it is freed here; the node goes with its unique_ptr.
    delete element;
    return nullptr;
  }
  NaviNode* raw = node.get();
  p->m_children.push_back(std::move(node));
  return raw;
}

void CTreeNaviUI::SetChildVisible(NaviNode* node, bool visible) {
  if (!node || node->IsRoot() || node->m_data.type != 2 || node->m_data.childVisible == visible) return;
  // Stored even when the row is hidden, so that opening an ancestor later restores this folder's
  // state.
  node->m_data.childVisible = visible;
  if (node->m_data.hasChild) {
    if (CControlUI* label = Sub(node->m_data.element, "lbText"))
      label->SetBkImage(visible ? m_expandImage.c_str() : m_collapseImage.c_str());
  }
  if (!node->m_data.element || !node->m_data.element->IsVisible() || !node->m_data.hasChild ||
      node->m_children.empty())
    return;
  const int first = GetItemIndex(node->m_children.front()->m_data.element);
  const int last = GetItemIndex(node->LastDescendant()->m_data.element);
  if (first < 0 || last < first) return;
  for (int i = first; i <= last; ++i) {
    CControlUI* item = GetItemAt(i);
    if (!item || std::string(item->GetClass()) != "ListContainerElementUI") continue;
    if (!visible) {
      item->SetVisible(false);
      continue;
    }
    // Rows are visited top down, so the parent's own visibility is settled before its children ask
    // for it. A closed folder inside an opened one therefore shows its row and keeps its children
    // hidden.
    auto* own = reinterpret_cast<NaviNode*>(item->GetTag());
    NaviNode* parent = own ? own->m_parent : nullptr;
    const bool show = parent && parent->m_data.childVisible && parent->m_data.element &&
                      parent->m_data.element->IsVisible();
    item->SetVisible(show);
  }
}

void CTreeNaviUI::ResetWheel() {
  m_delta = 0;
  m_steps = 0;
  m_stepsLeft = 0;
  if (m_pManager) m_pManager->KillTimer(this, kWheelTimer);
}

void CTreeNaviUI::DoEvent(TEventUI& event) {
  if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
    if (m_pParent) m_pParent->DoEvent(event);
    else CVerticalLayoutUI::DoEvent(event);
    return;
  }
  if (event.Type == UIEVENT_SCROLLWHEEL) {
    if (m_pParent) {
      auto* pc = static_cast<CContainerUI*>(m_pParent->GetInterface("Container"));
      CScrollBarUI* bar = pc ? pc->GetVerticalScrollBar() : nullptr;
      if (bar && bar->IsVisible() && bar->IsEnabled()) m_pParent->DoEvent(event);
    }
    // The motion fades with the square of the steps left: 5 of 10 steps and a delta of 16 leave 4,
    // on which the next notch builds.
    const int current =
        m_steps > 0 ? static_cast<int>(std::pow(static_cast<double>(m_stepsLeft) / m_steps, 2) * m_delta) : 0;
    // A notch along the motion adds 8, one against it 12, so that a reversal bites sooner.
    if (event.wParam == 0) m_delta = m_delta >= 0 ? current + 8 : current + 12;
    else m_delta = m_delta <= 0 ? current - 8 : current - 12;
    m_delta = std::max(-100, std::min(100, m_delta));
    // A delta of 8 gives 2 * 5 = 10 steps; the cap of 100 gives 50.
    m_steps = static_cast<int>(static_cast<unsigned>(std::sqrt(static_cast<double>(std::abs(m_delta))))) * 5;
    m_stepsLeft = m_steps;
    if (m_pManager) m_pManager->SetTimer(this, kWheelTimer, 50);
    return;
  }
  if (event.Type == UIEVENT_TIMER && event.wParam == kWheelTimer) {
    if (m_stepsLeft > 0) {
      --m_stepsLeft;
      // Delta 8 with 10 steps moves 6, 5, 3, 2, 2 and 1 pixels. Then d truncates to 0, and that,
      // like reaching the end it moves towards, falls through to ResetWheel.
      const int d = static_cast<int>(std::pow(static_cast<double>(m_stepsLeft) / m_steps, 2) * m_delta);
      const SIZE pos = GetScrollPos();
      const SIZE range = GetScrollRange();
      if ((d > 0 && pos.cy != 0) || (d < 0 && pos.cy != range.cy)) {
        SetScrollPos(SIZE{pos.cx, pos.cy - d});
        return;
      }
    }
    ResetWheel();
    return;
  }
  CListUI::DoEvent(event);
}

}  // namespace DuiLib
