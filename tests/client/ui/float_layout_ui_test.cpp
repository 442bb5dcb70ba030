// The wrapping option bar: rows, the collapsed view of the selected row, hover and arrow.
#include "client/ui/float_layout_ui.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/ui/dialog_builder_callback.h"
#include "client/ui/own_controls.h"
#include "platform/dui/harness.h"
#include "tests/platform/dui/testutil/kit.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {

// Drives a real bar inside a 300 by 400 popup and checks its geometry while the pointer and the
// harness clock move. Open builds the page, adds the buttons and pumps until the layout has
// settled; the tests then read positions through Pos and Height and step time with Advance. Seven
// buttons of 100 pixels wrap into rows of 3, 3 and 1, which is where the expected positions of the
// multi-row tests come from. The bar is a plain pointer into the frame's control tree, so it is
// usable only after Open and while the window lives.
struct FloatLayoutTest : ::testing::Test {
  CUiHarness ui;
  // The frame is handed the address of this callback. Members are destroyed in reverse order, so
  // declaring it first lets it outlive the frame.
  CDialogBuilderCallbackEx cb;
  std::unique_ptr<duitest::TestFrame> frame;
  CFloatLayoutUI* bar = nullptr;

  void SetUp() override { RegisterOwnControls(); }
  void TearDown() override {
    // The frame stays null when Open never ran, and it has no window when Create failed, so both
    // are checked. Pumping afterwards handles what the destruction posted while the frame object
    // still exists.
    if (frame && ::IsWindow(frame->GetHWND())) ::DestroyWindow(frame->GetHWND());
    ui.PumpUntilIdle();
  }
  // A 300-pixel bar between two labels with `count` buttons of 100 pixels.
  void Open(int count, int selected) {
    frame = std::make_unique<duitest::TestFrame>(R"(<VerticalLayout name="page">
        <Label name="above" height="30"/><FloatLayout name="bar"/><Label name="below"/></VerticalLayout>)",
                                                 &cb);
    ASSERT_NE(frame->Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 300, 400), nullptr);
    bar = static_cast<CFloatLayoutUI*>(frame->pm.FindControl("bar")->GetInterface("FloatLayout"));
    ASSERT_NE(bar, nullptr);
    for (int i = 0; i < count; ++i) {
      const std::string name = "opt" + std::to_string(i);
      COptionUI* o = bar->AddItem(i == selected, name.c_str(), name.c_str(), "module");
      // With the automatic width off, the fixed 100 pixels hold and exactly three buttons fill a
      // row of the 300-pixel bar.
      o->SetAttribute("autocalcwidth", "false");
      o->SetFixedWidth(100);
    }
    ::SetForegroundWindow(frame->GetHWND());
    ui.PumpUntilIdle();
  }
  RECT Pos(const char* name) { return frame->pm.FindControl(name)->GetPos(); }
  int Height() { return bar->GetPos().bottom - bar->GetPos().top; }
};

TEST_F(FloatLayoutTest, OneRowHasNoArrowAndNeverExpands) {
  Open(3, 0);
  // 3 x 100 pixels fill the width exactly, so no button wraps and the full height is that of a
  // single row.
  EXPECT_EQ(bar->FullHeight(), 47);
  EXPECT_FALSE(bar->Arrow()->IsVisible());
  EXPECT_FALSE(bar->IsHoverCheckRunning());
  ASSERT_TRUE(ui.MouseEnter(frame->pm, "opt1"));
  // Long enough for three hover checks at 500 ms each, had the check been running.
  ui.Advance(1500);
  EXPECT_FALSE(bar->IsExpanded());
  EXPECT_EQ(Height(), 47);
  EXPECT_EQ(bar->GetClass(), std::string("FloatLayout"));
  EXPECT_EQ(bar->GetSelectedOption(), frame->pm.FindControl("opt0"));
}

TEST_F(FloatLayoutTest, CollapsedBarShowsTheRowOfTheSelectedButton) {
  Open(7, 4);
  EXPECT_EQ(bar->FullHeight(), 146);  // 2 x 47 + 5 + 47
  EXPECT_TRUE(bar->Arrow()->IsVisible());
  EXPECT_TRUE(bar->IsHoverCheckRunning());
  // opt4 has index 4, and 4 / 3 = 1 puts it in the second row, which starts 1 x 47 pixels below
  // the top of the content.
  EXPECT_EQ(bar->SelectedRowTop(), 47);
  EXPECT_EQ(Height(), 47);
  EXPECT_EQ(Pos("opt4").top, bar->GetPos().top) << "row 2 is the visible row";
  EXPECT_EQ(Pos("opt3").top, bar->GetPos().top);
  // The content is shifted up by SelectedRowTop, so the first row lies just above the visible part
  // of the bar.
  EXPECT_EQ(Pos("opt0").top, bar->GetPos().top - 47);
  EXPECT_EQ(Pos("below").top, bar->GetPos().bottom);
  EXPECT_EQ(bar->Arrow()->GetToolTip(), std::string("更多"));
}

TEST_F(FloatLayoutTest, HoverExpandsOverTheContentAndLeavingCollapses) {
  Open(7, 4);
  // Taken while the bar is collapsed, because expanding takes it out of the normal layout. The
  // later checks measure against this rectangle.
  const RECT slot = bar->GetPos();
  ASSERT_TRUE(ui.MouseEnter(frame->pm, "opt4"));
  ui.Advance(500);
  EXPECT_TRUE(bar->IsExpanded()) << "the hover check runs every 500 ms";
  ui.Advance(1500);
  EXPECT_FALSE(bar->IsAnimating());
  EXPECT_EQ(Height(), 146);
  EXPECT_TRUE(bar->IsFloat());
  EXPECT_EQ(bar->GetPos().top, slot.top);
  EXPECT_TRUE(bar->Placeholder()->IsVisible());
  EXPECT_EQ(Pos("below").top, slot.bottom) << "the placeholder keeps the slot";
  auto* page = static_cast<CContainerUI*>(frame->pm.FindControl("page"));
  EXPECT_EQ(page->GetItemIndex(bar), page->GetCount() - 1) << "painted above its neighbours";
  EXPECT_EQ(Pos("opt0").top, slot.top);
  // opt6 stands alone in the third row, at 2 x 47 = 94. The extra 5 pixels in the full height of
  // 146 are therefore not a gap above this row.
  EXPECT_EQ(Pos("opt6").top, slot.top + 94);
  EXPECT_EQ(bar->Arrow()->GetToolTip(), std::string("收起"));

  ui.MouseLeave(frame->pm);
  // Covers both the hover check that notices the pointer has gone and the closing animation.
  ui.Advance(2000);
  EXPECT_FALSE(bar->IsExpanded());
  EXPECT_FALSE(bar->IsAnimating());
  EXPECT_FALSE(bar->IsFloat());
  EXPECT_EQ(Height(), 47);
  EXPECT_FALSE(bar->Placeholder()->IsVisible());
  // The bar must come back from the end of the child list to its old place. Left last, it would be
  // laid out after "below" in this vertical layout.
  EXPECT_EQ(page->GetItemIndex(bar), page->GetItemIndex(bar->Placeholder()) + 1);
  EXPECT_EQ(bar->GetPos().top, slot.top);
  EXPECT_EQ(Pos("opt4").top, slot.top);
}

// While the bar opens, the selected row is painted again over the first 47 pixels (background
// first, then the arrow and the row's buttons), so it stays in place while the other rows slide.
TEST_F(FloatLayoutTest, OpeningBarPaintsTheSelectedRowOnTop) {
  Open(7, 4);
  // A colour of its own lets the test pick the background fills out of the recorded display items.
  bar->SetBkColor(0xFF123456);
  ASSERT_TRUE(ui.MouseEnter(frame->pm, "opt4"));
  ui.Advance(500);
  // A small step into the animation: the bar has started to open but is far from its final height.
  ui.Advance(30);
  ASSERT_TRUE(bar->IsAnimating());
  // The limit is 146 - 47 = 99 pixels.
  ASSERT_LT(Height(), bar->FullHeight() - bar->SelectedRowTop()) << "still lower than the pinned row needs";
  const RECT pos = bar->GetPos();
  CHeadlessRenderer r;
  r.BeginFrame(300, 400);
  bar->DoPaint(r, pos);
  const std::vector<TDisplayItem>& items = r.Items();
  int cover = -1;
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    const TDisplayItem& it = items[i];
    // Items are in paint order and the last match is kept, so the row's texts must come after any
    // fill of exactly the top 47 pixels.
    if (it.op == "fill" && it.color == 0xFF123456 && it.rc.top == pos.top && it.rc.bottom == pos.top + 47) cover = i;
  }
  ASSERT_GE(cover, 0) << "the first row is covered with the background";
  // Takes the last occurrence because a button of the selected row may be painted twice, first
  // with the sliding rows and again over the cover. Gives -1 when the text is not painted at all.
  auto lastText = [&](const char* text) {
    int at = -1;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
      if (items[i].op == "text" && items[i].text == text) at = i;
    }
    return at;
  };
  for (const char* selectedRow : {"opt3", "opt4", "opt5"}) {
    const int at = lastText(selectedRow);
    ASSERT_GT(at, cover) << selectedRow << " is painted over the cover";
    EXPECT_EQ(items[at].rc.top, pos.top) << selectedRow;
  }
  // A result of -1 passes too: a button of another row may be covered or not painted, but it must
  // not show on top.
  for (const char* otherRow : {"opt0", "opt6"}) EXPECT_LT(lastText(otherRow), cover) << otherRow;

  ui.Advance(1500);
  ASSERT_FALSE(bar->IsAnimating());
  CHeadlessRenderer open;
  open.BeginFrame(300, 400);
  bar->DoPaint(open, bar->GetPos());
  for (const TDisplayItem& it : open.Items()) {
    EXPECT_FALSE(it.op == "fill" && it.color == 0xFF123456 && it.rc.bottom - it.rc.top == 47)
        << "no cover once the bar is open";
  }
}

TEST_F(FloatLayoutTest, ArrowAloneChangesNothingUntilClicked) {
  Open(7, 0);
  POINT arrow{(bar->Arrow()->GetPos().left + bar->Arrow()->GetPos().right) / 2,
              (bar->Arrow()->GetPos().top + bar->Arrow()->GetPos().bottom) / 2};
  ui.MouseMove(frame->pm, arrow);
  // The pointer is inside the bar but on the arrow, so the two hover checks in the next 1000 ms
  // must not count it as hovering over the buttons.
  ASSERT_EQ(frame->pm.GetHotControl(), bar->Arrow());
  ui.Advance(1000);
  EXPECT_FALSE(bar->IsExpanded());
  ui.ClickAt(frame->pm, arrow);
  EXPECT_TRUE(bar->IsExpanded());
  ui.Advance(1500);
  // The same point is clicked again once the opening has finished, so the arrow must still be
  // under it in the open bar.
  ui.ClickAt(frame->pm, arrow);
  EXPECT_FALSE(bar->IsExpanded()) << "a click on the arrow of an open bar collapses it";
  ui.Advance(2000);
  EXPECT_EQ(Height(), 47);
  // The next hover check with the cursor on a button opens it again.
  ASSERT_TRUE(ui.MouseEnter(frame->pm, "opt1"));
  ui.Advance(500);
  EXPECT_TRUE(bar->IsExpanded());
}

TEST_F(FloatLayoutTest, ClearEmptiesTheBarAndStopsTheHoverCheck) {
  // Seven buttons make the hover check run, which gives Clear something to stop.
  Open(7, 4);
  bar->Clear();
  ui.PumpUntilIdle();
  EXPECT_EQ(bar->GetSelectedOption(), nullptr);
  EXPECT_EQ(frame->pm.FindControl("opt0"), nullptr);
  EXPECT_FALSE(bar->IsHoverCheckRunning());
  // An empty bar keeps the height of one row and does not shrink to nothing.
  EXPECT_EQ(bar->FullHeight(), 47);
  EXPECT_EQ(bar->GetCount(), 1) << "the arrow stays";
}

}  // namespace
