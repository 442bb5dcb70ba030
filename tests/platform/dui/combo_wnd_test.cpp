// The combo box's drop-down list on real windows of the window system: opened by a click,
// chosen by click and keys, closed without a choice by Esc and by focus loss, and gone safely
// with its box.
#include <gtest/gtest.h>

#include "tests/platform/dui/testutil/kit.h"

using namespace DuiLib;
using duitest::TestFrame;

namespace {

constexpr const char* kLayout = R"(<VerticalLayout>
    <Combo name="cmb" height="30" width="140" font="0" textcolor="#FF333333" textpadding="10,0,10,0" padding="20,40,0,0">
      <ListLabelElement text="5个" height="25"/><ListLabelElement text="10个" height="25"/>
      <ListLabelElement text="15个" height="25" enabled="false"/><ListLabelElement text="全部" height="25"/>
    </Combo>
    <Button name="other" height="30"/>
  </VerticalLayout>)";

struct ComboDropDownTest : ::testing::Test {
  CUiHarness ui;
  std::unique_ptr<TestFrame> frame;
  void SetUp() override {
    frame = std::make_unique<TestFrame>(kLayout);
    ASSERT_NE(frame->Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 400, 300), nullptr);
    ::SetWindowPos(frame->GetHWND(), nullptr, 100, 200, 400, 300, SWP_NOZORDER);
    ui.PumpUntilIdle();
    Combo()->SelectItem(0);
    frame->log.clear();
  }
  void TearDown() override {
    if (frame && ::IsWindow(frame->GetHWND())) ::DestroyWindow(frame->GetHWND());
    ui.PumpUntilIdle();
  }
  CComboUI* Combo() { return static_cast<CComboUI*>(frame->pm.FindControl("cmb")->GetInterface("Combo")); }
  CListUI* Rows() {
    CPaintManagerUI* pm = Combo()->GetDropDownManager();
    return pm ? static_cast<CListUI*>(pm->GetRoot()->GetInterface("List")) : nullptr;
  }
  HWND ListWindow() {
    CPaintManagerUI* pm = Combo()->GetDropDownManager();
    return pm ? pm->GetPaintWindow() : nullptr;
  }
  void Open() {
    ASSERT_TRUE(ui.Click(frame->pm, "cmb"));
    ASSERT_NE(Rows(), nullptr) << "a click on the box opens its list";
  }
  void ClickRow(int i) {
    CPaintManagerUI* pm = Combo()->GetDropDownManager();
    const RECT rc = Rows()->GetItemAt(i)->GetPos();
    ui.ClickAt(*pm, POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
    ui.PumpUntilIdle();
  }
};

}  // namespace

TEST_F(ComboDropDownTest, AClickOpensTheRowsUnderTheBoxAndAClickOnOneChoosesIt) {
  Open();
  EXPECT_EQ(frame->Count("dropdown:cmb"), 1);
  // The list lies under the box, as wide as it, as high as its rows and its frame.
  RECT rc{};
  ASSERT_TRUE(::GetWindowRect(ListWindow(), &rc));
  EXPECT_EQ(rc.left, 100 + 20);
  EXPECT_EQ(rc.top, 200 + 40 + 30);
  EXPECT_EQ(rc.right - rc.left, 140);
  EXPECT_EQ(rc.bottom - rc.top, 4 * 25 + 2);
  CListUI* rows = Rows();
  ASSERT_EQ(rows->GetCount(), 4);
  auto* row = static_cast<CLabelUI*>(rows->GetItemAt(3)->GetInterface("Label"));
  EXPECT_EQ(row->GetText(), "全部");
  EXPECT_EQ(row->GetFont(), 0) << "the rows take the box's font and colour";
  EXPECT_EQ(row->GetTextColor(), 0xFF333333u);
  EXPECT_FALSE(rows->GetItemAt(2)->IsEnabled());
  EXPECT_EQ(rows->GetCurSel(), 0) << "the list opens on the chosen row";

  const HWND list = ListWindow();
  ClickRow(3);
  EXPECT_EQ(Combo()->GetCurSel(), 3);
  EXPECT_EQ(Combo()->GetText(), "全部");
  EXPECT_EQ(frame->Count("itemselect:cmb"), 1);
  EXPECT_EQ(Combo()->GetDropDownManager(), nullptr);
  EXPECT_FALSE(::IsWindow(list)) << "the list's window goes when it closes";
}

TEST_F(ComboDropDownTest, KeysMoveInTheOpenListAndEnterOrEscEndIt) {
  const struct {
    std::vector<UINT> keys;
    bool toTheList;  // sent to the list's window, else to the box's (which passes them on)
    int chosen;
  } cases[] = {
      {{VK_DOWN, VK_RETURN}, true, 1},
      {{VK_DOWN, VK_DOWN, VK_RETURN}, true, 3},  // over the disabled row
      {{VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, false, 3},  // stops at the last row
      {{VK_UP, VK_RETURN}, false, 0},
      {{VK_DOWN, VK_ESCAPE}, true, 0},  // Esc keeps the choice there was
  };
  for (const auto& c : cases) {
    Combo()->SelectItem(0);
    frame->log.clear();
    Open();
    for (UINT vk : c.keys) {
      if (Combo()->GetDropDownManager() == nullptr) break;
      ui.Key(c.toTheList ? *Combo()->GetDropDownManager() : frame->pm, vk);
    }
    ui.PumpUntilIdle();
    EXPECT_EQ(Combo()->GetDropDownManager(), nullptr) << c.keys.size() << " keys";
    EXPECT_EQ(Combo()->GetCurSel(), c.chosen) << c.keys.size() << " keys";
    EXPECT_EQ(frame->Count("itemselect:cmb"), c.chosen == 0 ? 0 : 1) << c.keys.size() << " keys";
  }
}

TEST_F(ComboDropDownTest, TheListClosesWithoutAChoiceWhenTheFocusGoesElsewhere) {
  const struct {
    const char* how;
    void (*close)(ComboDropDownTest&);
  } cases[] = {
      {"the list loses activation", [](ComboDropDownTest& t) { ::SendMessage(t.ListWindow(), WM_ACTIVATE, WA_INACTIVE, 0); }},
      {"another control is clicked", [](ComboDropDownTest& t) { ASSERT_TRUE(t.ui.Click(t.frame->pm, "other")); }},
      {"the box is clicked again", [](ComboDropDownTest& t) { ASSERT_TRUE(t.ui.Click(t.frame->pm, "cmb")); }},
  };
  for (const auto& c : cases) {
    Open();
    const HWND list = ListWindow();
    c.close(*this);
    ui.PumpUntilIdle();
    EXPECT_EQ(Combo()->GetDropDownManager(), nullptr) << c.how;
    EXPECT_FALSE(::IsWindow(list)) << c.how;
    EXPECT_EQ(Combo()->GetCurSel(), 0) << c.how;
    EXPECT_EQ(frame->Count("itemselect:cmb"), 0) << c.how;
  }
}

// A long list scrolls within its "dropboxsize" and keeps the keys' row in sight; near the bottom
// of the work area it opens above the box.
TEST_F(ComboDropDownTest, ALongListScrollsAndOpensAboveTheBoxNearTheBottom) {
  CComboUI* combo = Combo();
  combo->RemoveAll();
  for (int i = 0; i < 12; ++i) {
    auto* row = new CListLabelElementUI;
    row->SetText(std::to_string(i).c_str());
    row->SetFixedHeight(25);
    combo->Add(row);
  }
  combo->SetAttribute("dropboxsize", "200,100");
  combo->SetAttribute("vscrollbarstyle", "width=\"7\"");
  combo->SelectItem(0);
  Open();
  RECT rc{};
  ASSERT_TRUE(::GetWindowRect(ListWindow(), &rc));
  EXPECT_EQ(rc.right - rc.left, 200);
  EXPECT_EQ(rc.bottom - rc.top, 100);
  ui.Advance(50);
  for (int i = 0; i < 11; ++i) ui.Key(*combo->GetDropDownManager(), VK_DOWN);
  CListUI* rows = Rows();
  EXPECT_EQ(rows->GetCurSel(), 11);
  combo->GetDropDownManager()->GetRoot()->NeedUpdate();
  ui.Advance(50);
  const RECT last = rows->GetItemAt(11)->GetPos();
  EXPECT_GT(rows->GetScrollPos().cy, 0);
  EXPECT_LE(last.bottom, 100) << "the last row is in sight";
  ASSERT_NE(rows->GetVerticalScrollBar(), nullptr);
  EXPECT_EQ(rows->GetVerticalScrollBar()->GetFixedWidth(), 7) << "the box's scroll bar look";
  ui.Key(*combo->GetDropDownManager(), VK_RETURN);
  EXPECT_EQ(combo->GetText(), "11");

  ::SetWindowPos(frame->GetHWND(), nullptr, 100, CWindowWnd::kWorkAreaHeight - 100, 400, 300, SWP_NOZORDER);
  ui.PumpUntilIdle();
  Open();
  ASSERT_TRUE(::GetWindowRect(ListWindow(), &rc));
  EXPECT_EQ(rc.bottom, CWindowWnd::kWorkAreaHeight - 100 + 40) << "its bottom meets the box's top";
  ui.Key(*combo->GetDropDownManager(), VK_ESCAPE);
}

// The box may go while its list is open (its rows refilled, its window closed): the list goes
// with it and nothing is left pointing at the box.
TEST_F(ComboDropDownTest, TheListGoesWithItsBoxOrItsRows) {
  Open();
  HWND list = ListWindow();
  Combo()->RemoveAll();
  ui.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(list)) << "refilled rows";
  EXPECT_EQ(Combo()->GetDropDownManager(), nullptr);

  auto* row = new CListLabelElementUI;
  row->SetText("only");
  Combo()->Add(row);
  Open();
  list = ListWindow();
  ::DestroyWindow(frame->GetHWND());
  ui.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(list)) << "the box's window closed";
  frame.reset();
}
