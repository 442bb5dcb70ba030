// The item tree of the item window base: the template "Layout\CommonFrame\TreeView.xml" and its
// parent (section) and child (item) nodes, built into an XML document that the window kit's
// builder then turns into controls.
#include <tinyxml2.h>

#include "client/core/app_paths.h"
#include "client/core/score_bands.h"
#include "client/exam/common_frame_wnd.h"
#include "platform/win/file.h"

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

// Builds the item tree as an XML document in a fixed order: the template is loaded, then a section
// node is appended, then that section's items. An item takes no section argument and goes under
// the last section in the document, so its section must be added first. Adding an item also writes
// the generated control names back into it, which ties the item to its row and score text. A
// failed load returns false, and the two add methods return null when the place to insert is
// missing.
bool CCommonFrameWnd::LoadTreeTemplate(XMLDocument& doc) const {
  CString path;
  path.Format("%s\\Skin\\Layout\\CommonFrame\\TreeView.xml", AppPaths::GetAppDirectory().GetString());
  const std::string file = win::ResolvePath(path.GetString());
  return doc.LoadFile(file.c_str()) == tinyxml2::XML_SUCCESS;
}

namespace {

// Null when the root window or its tree is absent, for example after a failed load; both add
// methods then return null and leave the document as it was.
XMLElement* TreeViewOf(XMLDocument& doc) {
  XMLElement* window = doc.FirstChildElement("Window");
  return window != nullptr ? window->FirstChildElement("TreeView") : nullptr;
}

}  // namespace

XMLElement* CCommonFrameWnd::AddTreeParentNode(XMLDocument& doc, const CString& sectionName, int sectionIndex,
                                               bool visible) {
  XMLElement* tree = TreeViewOf(doc);
  if (tree == nullptr) return nullptr;
  XMLElement* node = doc.NewElement("TreeNode");
  CString name;
  // Index 3 gives "TreeParent_3", so the caller must pass a different index for each section to
  // keep the names distinct.
  name.Format("TreeParent_%i", sectionIndex);
  node->SetAttribute("name", name.GetString());
  node->SetAttribute("height", "29");
  node->SetAttribute("text", sectionName.GetString());
  node->SetAttribute("visible", visible ? "true" : "false");
  node->SetAttribute("textcolor", "#FF323232");
  node->SetAttribute("itemattr",
                     "valign=\"vcenter\" font=\"2\" textpadding=\"5,0,0,0\" width=\"150\" childpadding=\"0,10,0,0\" "
                     "endellipsis=\"true\"");
  node->SetAttribute("folderattr",
                     "padding=\"18,11,0,0\" width=\"8\" height=\"8\" normalimage=\"Common/Icon_Tree_Expand.png\" "
                     "selectedimage=\"Common/Icon_Tree_Collapse.png\"");
  tree->InsertEndChild(node);
  return node;
}

XMLElement* CCommonFrameWnd::AddTreeChildNode(XMLDocument& doc, PracticeItemInfo& item) {
  XMLElement* tree = TreeViewOf(doc);
  if (tree == nullptr) return nullptr;
  // The newest section is the parent. Without one the method returns before it changes the item,
  // so TreeName and ScoreName keep their old values.
  XMLElement* parent = tree->LastChildElement("TreeNode");
  if (parent == nullptr) return nullptr;
  XMLElement* node = doc.NewElement("TreeNode");
  CString name;
  name.Format("%s_%d", "TreeChild", item.Number);
  // Item number 7 yields "TreeChild_7" here and "score_7" below.
  item.TreeName = name;
  node->SetAttribute("name", name.GetString());
  node->SetAttribute("valign", "vcenter");
  node->SetAttribute("height", "29");
  node->SetAttribute("text", item.ItemName.GetString());
  node->SetAttribute("textcolor", "#FF323232");
  node->SetAttribute("folderattr", "width=\"0\" float=\"true\"");
  node->SetAttribute("itemattr", "valign=\"vcenter\" font=\"1\" textpadding=\"18,0,15,0\"");
  XMLElement* row = doc.NewElement("HorizontalLayout");
  XMLElement* score = doc.NewElement("Text");
  CString scoreName;
  scoreName.Format("score_%d", item.Number);
  item.ScoreName = scoreName;
  const CString scoreText = FormatScoreText(item, item.Score.MaxScore);
  score->SetAttribute("name", scoreName.GetString());
  score->SetAttribute("valign", "vcenter");
  score->SetAttribute("text", scoreText.GetString());
  // Coloured by the share of the item's full mark: the text may hold raw points.
  score->SetAttribute("textcolor", ScoreBands::GetScoreColorByRatio(item.Score.MaxScore, item.PointScore, 1).GetString());
  score->SetAttribute("padding", "-2,0,0,0");
  score->SetAttribute("font", "1");
  row->InsertEndChild(score);
  node->InsertEndChild(row);
  // The document owns all the nodes made here, so the returned pointer is valid only as long as
  // the document is.
  parent->InsertEndChild(node);
  return node;
}
