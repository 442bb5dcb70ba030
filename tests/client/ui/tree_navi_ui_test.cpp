// The navigation tree: node elements from the shipped item template, the question-button
// grids, columns and rows, folding, wheel momentum and the child-name makers and parsers.
#include "client/ui/tree_navi_ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "client/ui/dialog_builder_callback.h"
#include "client/ui/own_controls.h"
#include "platform/dui/harness.h"
#include "tests/platform/dui/testutil/kit.h"
#include "platform/win/window.h"
#include "vek_paths.h"

using namespace DuiLib;

namespace {

// Builds tree controls from layout text in a live frame, adds nodes and checks the heights, texts,
// pictures, visibility and scrolling that come out. In the fixture, Open makes the frame and looks
// up the tree, Grid and Section prepare node data, and Option finds a child button inside a node's
// element. The frame and the tree pointer are shared state, so a frame must be open before a node
// is added or a button looked up. The last two tests need no frame and call the name makers, the
// parsers and the picture setters directly.
struct TreeNaviTest : ::testing::Test {
  CUiHarness ui;
  CDialogBuilderCallbackEx cb;
  std::unique_ptr<duitest::TestFrame> frame;
  CTreeNaviUI* tree = nullptr;
  std::string oldPath;

  void SetUp() override {
    RegisterOwnControls();
    oldPath = CPaintManagerUI::GetResourcePath();
    // The resource path is shared by all paint managers, so the old one is kept for TearDown; it
    // must be set before a frame is built, as the items' template and pictures come from the skin.
    CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
  }
  void TearDown() override {
    if (frame && ::IsWindow(frame->GetHWND())) ::DestroyWindow(frame->GetHWND());
    // Messages left by the destroyed window are handled while the frame object and the skin path
    // are still in place.
    ui.PumpUntilIdle();
    CPaintManagerUI::SetResourcePath(oldPath.c_str());
  }
  void Open(const std::string& attrs = "") {
    frame = std::make_unique<duitest::TestFrame>(
        "<VerticalLayout><TreeNavi name=\"tree\" " + attrs + "/></VerticalLayout>", &cb);
    ASSERT_NE(frame->Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 300, 400), nullptr);
    tree = static_cast<CTreeNaviUI*>(frame->pm.FindControl("tree")->GetInterface("TreeNavi"));
    ASSERT_NE(tree, nullptr);
  }
  // Makes count children with ids from 100 and states cycling 0 to 4; i = 6 gives
  // "TreeChild_106_1_u6".
  TreeNaviNode Grid(int count) {
    TreeNaviNode d(3);
    for (int i = 0; i < count; ++i) d.childNames.push_back(MakeTreeChildName(100 + i, i % 5, "u" + std::to_string(i)));
    return d;
  }
  // The search stays inside the node's own element, so equal child names in two nodes do not
  // clash. A name that was not built gives null.
  COptionUI* Option(NaviNode* node, const char* name) {
    return static_cast<COptionUI*>(frame->pm.FindSubControlByName(node->Data().element, name));
  }
  TreeNaviNode Section(const char* text) {
    TreeNaviNode d(2);
    d.folder = true;
    d.empty = false;
    d.text = text;
    return d;
  }
};

TEST_F(TreeNaviTest, GridRowsFollowTheColumnCount) {
  Open("multicolums=\"5\"");
  // Seven buttons over five columns need two rows, the second one partly filled.
  NaviNode* n = tree->AddItem(Grid(7));
  ASSERT_NE(n, nullptr);
  // 2 rows: child padding 8 + 2 x 32 + insets 6 + 6.
  EXPECT_EQ(n->Data().element->GetFixedHeight(), 8 + 64 + 12);
  // Only the first two parts of "TreeChild_100_0_u0" become the control's name. The text part goes
  // to the user data, and the button shows its position counted from 1.
  COptionUI* first = Option(n, "TreeChild_100");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetText(), std::string("1"));
  EXPECT_EQ(first->GetUserData(), std::string("u0"));
  EXPECT_EQ(first->GetGroup(), std::string("SecNaviGroup"));
  EXPECT_EQ(Option(n, "TreeChild_106")->GetText(), std::string("7"));
  EXPECT_EQ(tree->GetItemIndex(n->Data().element), 0);
}

TEST_F(TreeNaviTest, ColumnCountBelowOneCountsAsOne) {
  Open("multicolums=\"0\"");
  NaviNode* n = tree->AddItem(Grid(3));
  ASSERT_NE(n, nullptr);
  // One column puts three buttons in three rows with two gaps of 8: 16 + 96 + 12 = 124.
  EXPECT_EQ(n->Data().element->GetFixedHeight(), 2 * 8 + 3 * 32 + 12);
}

TEST_F(TreeNaviTest, ComposedGridNamesAndNumbers) {
  Open();
  TreeNaviNode d(6);
  d.childNames = {MakeTreeCombName("a", "b", 1, 2, 1, 4, 0), MakeTreeEssayName("e", 2, 9, 1), "bad_name"};
  NaviNode* n = tree->AddItem(d);
  ASSERT_NE(n, nullptr);
  // Unlike the TreeChild buttons, these keep the whole made name as the control's name. The number
  // shown comes from the name (4 and 9 here), not from the position in the grid.
  COptionUI* comb = Option(n, d.childNames[0].c_str());
  ASSERT_NE(comb, nullptr);
  EXPECT_EQ(comb->GetText(), std::string("4"));
  EXPECT_EQ(comb->GetNormalImage(), std::string("TreeNavi/Normal_good.png"));
  EXPECT_EQ(Option(n, d.childNames[1].c_str())->GetText(), std::string("9"));
  EXPECT_EQ(Option(n, "bad_name"), nullptr) << "a name of the wrong shape is left out";
}

// A column's item keeps its whole title; painted, its stars sit at the row's right end (where the
// row is wider than their own place) and the title's box ends before them, a title too long for
// it ending with an ellipsis.
TEST_F(TreeNaviTest, ColumnTitlesEndBeforeTheirStars) {
  for (const int width : {150, 200, 300}) {
    SCOPED_TRACE(width);
    // The old window is destroyed before its frame object is replaced, since the new frame is
    // built while the old object still exists.
    if (frame && ::IsWindow(frame->GetHWND())) ::DestroyWindow(frame->GetHWND());
    ui.PumpUntilIdle();
    frame = std::make_unique<duitest::TestFrame>("<VerticalLayout><TreeNavi name=\"tree\"/></VerticalLayout>", &cb);
    ASSERT_NE(frame->Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, width, 400), nullptr);
    tree = static_cast<CTreeNaviUI*>(frame->pm.FindControl("tree")->GetInterface("TreeNavi"));
    ASSERT_NE(tree, nullptr);
    TreeNaviNode d(4);
    const std::string texts[] = {"I like a lot of fruit, do you?", "Would you like some tea?", "Hi",
                                 "一二三四五六七八九十甲乙"};
    int id = 1;
    for (const std::string& text : texts) d.childNames.push_back(MakeTreeChildTextName(id++, 3, text));
    // Written out by hand because the maker returns no name for an empty text. The item is still
    // built, with a default title, and takes a row of its own.
    d.childNames.push_back("TreeChild_9_2_");  // an empty text
    NaviNode* n = tree->AddItem(d);
    ASSERT_NE(n, nullptr);
    ui.PumpUntilIdle();
    id = 1;
    for (const std::string& text : texts) {
      const std::string name = "TreeChild_" + std::to_string(id++);
      COptionUI* opt = Option(n, name.c_str());
      ASSERT_NE(opt, nullptr) << name;
      EXPECT_EQ(opt->GetText(), text) << "the whole title";
      // The attribute keeps the fixed place 90 to 150 at every width; only the painted rectangle
      // checked below moves.
      EXPECT_EQ(opt->GetForeImage(), std::string("file='TreeNavi/star_3.png' dest='90,8,150,18'"));
      const RECT pos = opt->GetPos();
      ASSERT_EQ(pos.right - pos.left, width) << name;
      // A separate renderer records what this one option draws, so the title and the stars can be
      // compared as rectangles.
      CHeadlessRenderer r;
      r.BeginFrame(width, 400);
      opt->DoPaint(r, pos);
      const TDisplayItem* title = nullptr;
      const TDisplayItem* stars = nullptr;
      for (const TDisplayItem& it : r.Items()) {
        // The recorded text is the full title even where it is drawn with an ellipsis, so an exact
        // match finds it.
        if (it.op == "text" && it.text == text) title = &it;
        if (it.op == "image" && it.text.find("star_3.png") != std::string::npos) stars = &it;
      }
      ASSERT_NE(title, nullptr) << name;
      ASSERT_NE(stars, nullptr) << name;
      EXPECT_EQ(stars->rc.right - stars->rc.left, 60);
      EXPECT_EQ(stars->rc.top, pos.top + 8);
      // Width 150 gives max(150, 138) = 150, the stars' own place; width 300 gives 288, which is
      // 12 short of the row's end.
      EXPECT_EQ(stars->rc.right, pos.left + std::max(150, width - 12)) << name;
      EXPECT_EQ(title->rc.left, pos.left + 15);
      EXPECT_LE(title->rc.right, stars->rc.left) << name << ": the stars cover the title";
      // Together with the check above this leaves a gap of 0 to 8 pixels. At width 300 the stars
      // start at 228, so the title must end between 220 and 228.
      EXPECT_GE(title->rc.right, stars->rc.left - 8) << name << ": the title has the room up to the stars";
      EXPECT_TRUE(title->style & DT_END_ELLIPSIS) << name;
    }
    EXPECT_EQ(Option(n, "TreeChild_9")->GetText(), std::string("第一题"));
    EXPECT_EQ(n->Data().element->GetFixedHeight(), 5 * 29);
  }
  EXPECT_EQ(MakeTreeChildTextName(1, 2, ""), "") << "no name for an empty text";
}

TEST_F(TreeNaviTest, RowsShowStarsOrUnfinished) {
  Open();
  TreeNaviNode d(5);
  // A star count of -1 marks an unfinished row and an empty text gets a default one. The control's
  // name is the first two numbers, "1_2".
  d.childNames = {MakeTreeRowName(1, 2, -1, ""), MakeTreeRowName(1, 3, 4, "Two")};
  NaviNode* n = tree->AddItem(d);
  ASSERT_NE(n, nullptr);
  COptionUI* first = Option(n, "1_2");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetText(), std::string("显示内容"));
  EXPECT_EQ(first->GetForeImage(), std::string("file='TreeNavi/unfinish.png' dest='848,8,890,22'"));
  EXPECT_EQ(first->GetBkColor(), 0xFFF5F8FAu) << "odd rows shaded";
  COptionUI* second = Option(n, "1_3");
  EXPECT_EQ(second->GetForeImage(), std::string("file='TreeNavi/star_4.png' dest='830,8,890,18'"));
  EXPECT_EQ(second->GetBkColor(), 0u);
}

TEST_F(TreeNaviTest, FoldingHidesDescendantsAndUnfoldingShowsOnlyOpenBranches) {
  // With autocalcheight the tree sets its own fixed height from its items, which the sum below
  // checks.
  Open("autocalcheight=\"true\"");
  NaviNode* chapter = tree->AddItem(Section("Chapter"));
  NaviNode* section = tree->AddItem(Section("Section"), chapter);
  NaviNode* grid = tree->AddItem(Grid(2), section);
  NaviNode* sibling = tree->AddItem(Grid(1), chapter);
  ASSERT_TRUE(chapter && section && grid && sibling);
  EXPECT_TRUE(section->Data().element->IsVisible()) << "level 0 shows its children";
  EXPECT_FALSE(grid->Data().element->IsVisible()) << "a level-1 section starts folded";
  // List order: chapter, section, grid, sibling.
  EXPECT_EQ(tree->GetItemIndex(grid->Data().element), 2);
  EXPECT_EQ(tree->GetItemIndex(sibling->Data().element), 3);
  EXPECT_TRUE(tree->CanExpand(chapter));
  EXPECT_FALSE(tree->CanExpand(grid));
  EXPECT_FALSE(tree->CanExpand(tree->Root()));
  // The folded grid's 32 + 12 is part of the sum although it is hidden: 29 + 29 + 44 + 44 = 146.
  EXPECT_EQ(tree->GetFixedHeight(), 29 + 29 + (32 + 12) + (32 + 12));

  tree->SetChildVisible(section, true);
  EXPECT_TRUE(grid->Data().element->IsVisible());
  // The section is open at this point, so folding the chapter has to reach the grid two levels
  // down as well.
  tree->SetChildVisible(chapter, false);
  for (NaviNode* n : {section, grid, sibling}) EXPECT_FALSE(n->Data().element->IsVisible());
  CControlUI* label = frame->pm.FindSubControlByName(chapter->Data().element, "lbText");
  EXPECT_EQ(label->GetBkImage(), tree->CollapseImage());
  // The section is hidden while it is folded here, so its state must be remembered until the
  // chapter opens again.
  tree->SetChildVisible(section, false);
  tree->SetChildVisible(chapter, true);
  EXPECT_TRUE(section->Data().element->IsVisible());
  EXPECT_TRUE(sibling->Data().element->IsVisible());
  EXPECT_FALSE(grid->Data().element->IsVisible()) << "its own section is folded";
  EXPECT_EQ(label->GetBkImage(), tree->ExpandImage());

  // Removing the section takes its grid along, so the list drops from four items to two: the
  // chapter and the sibling.
  tree->RemoveNode(section);
  EXPECT_EQ(tree->GetCount(), 2);
  EXPECT_EQ(chapter->ChildCount(), 1);
  tree->RemoveAll();
  EXPECT_EQ(tree->GetCount(), 0);
  EXPECT_EQ(tree->Root()->ChildCount(), 0);
}

TEST_F(TreeNaviTest, ForeignItemsAreRefused) {
  Open();
  auto* label = new CLabelUI;
  // A refused control still belongs to the caller, which is why the label is deleted below and the
  // accepted element is not.
  EXPECT_FALSE(tree->Add(label));
  EXPECT_FALSE(tree->AddAt(label, 0));
  delete label;
  auto* element = new CListContainerElementUI;
  EXPECT_TRUE(tree->Add(element));
  EXPECT_TRUE(tree->Remove(element)) << "an element without a node is removed as the list does";
}

TEST_F(TreeNaviTest, TwoWheelNotchesCarryMoreMomentumThanOne) {
  Open("vscrollbar=\"true\"");
  // Thirty items of at least 44 pixels make 1320 or more, well over the 400-pixel window, so there
  // is room to scroll.
  for (int i = 0; i < 30; ++i) tree->AddItem(Grid(5));
  ui.PumpUntilIdle();
  ASSERT_TRUE(ui.Wheel(frame->pm, "tree", -120));
  const int one = tree->WheelDelta();
  // The second notch comes before any time is advanced, so it adds to momentum that has not yet
  // run down.
  ASSERT_TRUE(ui.Wheel(frame->pm, "tree", -120));
  const int two = tree->WheelDelta();
  EXPECT_EQ(std::abs(one), 8);
  EXPECT_GT(std::abs(two), std::abs(one));
  ui.Advance(3000, 50);
  EXPECT_EQ(tree->WheelDelta(), 0) << "the momentum runs out";
  EXPECT_GT(tree->GetScrollPos().cy, 0);
}

TEST(TreeChildNames, MakersAndParsersAgree) {
  int id = 0, state = 0, a = 0, b = 0, stars = 0, number = 0, flag = 0;
  long long big = 0;
  std::string text;
  EXPECT_EQ(MakeTreeChildName(7, 2, "x"), "TreeChild_7_2_x");
  ASSERT_TRUE(ParseTreeChildName("TreeChild_7_2_x", &id, &state, &text));
  EXPECT_EQ(id, 7);
  EXPECT_EQ(state, 2);
  EXPECT_EQ(text, "x");
  // The text still holds "x" from the call before, so this also shows that the parser clears it.
  ASSERT_TRUE(ParseTreeChildName("TreeChild_7_2", &id, &state, &text));
  EXPECT_EQ(text, "") << "the text part only with exactly four parts";
  EXPECT_FALSE(ParseTreeChildName("TreeChild_7", &id, &state, &text));
  // A value of 2 to the 40th does not fit in 32 bits, so the middle part has to survive as a
  // 64-bit number.
  ASSERT_TRUE(ParseTreeChildTextName(MakeTreeChildTextName(3, 1LL << 40, "t"), &id, &big, &text));
  EXPECT_EQ(big, 1LL << 40);
  // An underscore inside the text makes a fifth part, and the name is refused rather than cut
  // short.
  EXPECT_FALSE(ParseTreeChildTextName("TreeChild_3_1_a_b", &id, &big, &text));
  ASSERT_TRUE(ParseTreeRowName(MakeTreeRowName(1, 2, -1, "r"), &a, &b, &stars, &text));
  EXPECT_EQ(stars, -1);
  EXPECT_FALSE(ParseTreeRowName("1_2_3", &a, &b, &stars, &text));
  ASSERT_TRUE(ParseTreeOptionName(MakeTreeEssayName("e", 4, 12, 1), &state, &number, &flag));
  EXPECT_EQ(state, 4);
  EXPECT_EQ(number, 12);
  EXPECT_EQ(flag, 1);
  EXPECT_FALSE(ParseTreeOptionName("Comb_a_b_1", &state, &number, &flag));
}

TEST(TreeOptionState, PicturesAndColoursByState) {
  COptionUI o;
  CTreeNaviUI::SetOptionState(&o, 2, true, false);
  EXPECT_EQ(o.GetNormalImage(), std::string("TreeNavi/Normal_bad.png"));
  EXPECT_EQ(o.GetSelectedImage(), std::string("TreeNavi/Sel_bad.png"));
  EXPECT_EQ(o.GetHotImage(), std::string("TreeNavi/Normal_bad.png"));
  EXPECT_EQ(o.GetTextColor(), 0xFFF44B4Bu);
  // The option still has the pictures of state 2, so an unknown state has to clear the normal
  // picture, not just leave it alone.
  CTreeNaviUI::SetOptionState(&o, 9, true, true);
  EXPECT_EQ(o.GetNormalImage(), std::string(""));
  // The last argument chooses the place of the stars: 830 to 890 for the wide rows, 90 to 150 for
  // the columns.
  CTreeNaviUI::SetStarImage(&o, 3, 0, true);
  EXPECT_EQ(o.GetForeImage(), std::string("file='TreeNavi/star_3.png' dest='830,8,890,18'"));
  // The two numbers are the low and high 32-bit halves of one value: 1 x 4294967296 + 1 =
  // 4294967297.
  CTreeNaviUI::SetStarImage(&o, 1, 1, false);
  EXPECT_EQ(o.GetForeImage(), std::string("file='TreeNavi/star_4294967297.png' dest='90,8,150,18'"));
}

}  // namespace
