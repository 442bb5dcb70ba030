#pragma once
// The navigation tree at the side of the listening, phonetic-symbol, word-result and writing
// windows (tag "TreeNavi"): chapters and sections as rows that fold open and shut, and under
// them grids or lists of question buttons whose pictures and colours show how each question
// went. Every node is one list element built from "Layout\TreeNavi\TreeNaviItem.xml"; the
// tree structure lives in a separate node tree.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dui/builder.h"
#include "platform/dui/button.h"
#include "platform/dui/list.h"

namespace DuiLib {
class CTreeNaviUI;
}

// What the owner fills to add one node.
struct TreeNaviNode {
  explicit TreeNaviNode(int type);
  int type = 0;  // 0 to 6
  bool folder = false;
  bool empty = true;
  std::string text;
  std::string secondText;
  int font = -1;
  std::string inset;
  std::string textColor;
  std::vector<std::string> childNames;
};

struct NaviNodeData {
  int level = -1;
  bool folder = false;
  bool childVisible = false;
  bool hasChild = false;
  std::string text;
  std::string secondText;
  int type = 0;
  std::vector<std::string> childNames;
  DuiLib::CListContainerElementUI* element = nullptr;
};

// One node of the tree; freeing a node frees its subtree.
class NaviNode {
 public:
  NaviNodeData& Data() { return m_data; }
  const NaviNodeData& Data() const { return m_data; }
  NaviNode* Parent() const { return m_parent; }
  int ChildCount() const { return static_cast<int>(m_children.size()); }
  NaviNode* Child(int i) const { return m_children[static_cast<size_t>(i)].get(); }
  // The last node of this node's subtree in list order (itself when it has no children).
  NaviNode* LastDescendant();
  bool IsRoot() const { return m_parent == nullptr; }

 private:
  friend class DuiLib::CTreeNaviUI;
  NaviNodeData m_data;
  NaviNode* m_parent = nullptr;
  std::vector<std::unique_ptr<NaviNode>> m_children;
};

// Child names of the question buttons and their parsers. Parts are separated by "_"; the
// parsers return false when the number of parts does not fit.
// Type 3: "TreeChild_<id>_<state>_<userdata>".
std::string MakeTreeChildName(int id, int state, const std::string& userdata);
bool ParseTreeChildName(const std::string& name, int* id, int* state, std::string* userdata);
// Type 4: "TreeChild_<id>_<stars>_<text>"; empty when the text is empty.
std::string MakeTreeChildTextName(int id, long long stars, const std::string& text);
bool ParseTreeChildTextName(const std::string& name, int* id, long long* stars, std::string* text);
// Type 5: "<a>_<b>_<stars>_<text>" ("显示内容" for an empty text).
std::string MakeTreeRowName(int a, int b, int stars, const std::string& text);
bool ParseTreeRowName(const std::string& name, int* a, int* b, int* stars, std::string* text);
// Type 6: "Comb_<a>_<b>_<c>_<d>_<state>_<number>_<flag>" or "Essay_<a>_<state>_<number>_<flag>".
std::string MakeTreeCombName(const std::string& a, const std::string& b, int c, int d, int state, int number,
                             int flag);
std::string MakeTreeEssayName(const std::string& a, int state, int number, int flag);
bool ParseTreeOptionName(const std::string& name, int* state, int* number, int* flag);

namespace DuiLib {

class CTreeNaviUI : public CListUI {
 public:
  explicit CTreeNaviUI(CPaintManagerUI* pManager);
  ~CTreeNaviUI() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void DoEvent(TEventUI& event) override;

  // Only elements of class "ListContainerElementUI" are accepted.
  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
  void RemoveAll() override;

  // The new node, or null when its element cannot be built or inserted.
  NaviNode* AddItem(const TreeNaviNode& desc, NaviNode* parent = nullptr);
  void SetChildVisible(NaviNode* node, bool visible);
  bool CanExpand(NaviNode* node) const;
  void RemoveNode(NaviNode* node);
  NaviNode* Root() const { return m_root.get(); }

  static void SetOptionState(COptionUI* option, int state, bool selected, bool hot);
  static void SetStarImage(COptionUI* option, int a, int b, bool wide);

  const std::string& ExpandImage() const { return m_expandImage; }
  const std::string& CollapseImage() const { return m_collapseImage; }
  int Columns() const { return m_columns; }
  int WheelDelta() const { return m_delta; }

 private:
  CListContainerElementUI* BuildElement();
  CControlUI* Sub(CControlUI* element, const char* name) const;
  void BuildGrid(NaviNode* node, CListContainerElementUI* element, bool composed);
  void BuildColumn(NaviNode* node, CListContainerElementUI* element);
  void BuildRows(NaviNode* node, CListContainerElementUI* element);
  void RemoveElements(NaviNode* node);
  void ResetWheel();

  std::unique_ptr<NaviNode> m_root;
  CPaintManagerUI* m_pManagerForItems = nullptr;
  CDialogBuilder m_itemBuilder;
  bool m_itemParsed = false;
  std::string m_expandImage = "file='Common/Icon_Tree_Expand.png' dest='0,10,8,18'";
  std::string m_collapseImage = "file='Common/Icon_Tree_Collapse.png' dest='0,10,8,18'";
  std::map<int, std::string> m_subLayouts;
  int m_columns = -1;
  bool m_autoHeight = false;
  int m_delta = 0;
  int m_steps = 0;
  int m_stepsLeft = 0;
};

}  // namespace DuiLib
