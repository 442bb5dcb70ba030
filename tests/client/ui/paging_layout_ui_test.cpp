// The page selector: page counts, the window of visible pages, the delayed callback and the
// deferred reselection after a rebuild.
#include "client/ui/paging_layout_ui.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/ui/dialog_builder_callback.h"
#include "client/ui/own_controls.h"
#include "platform/dui/harness.h"
#include "tests/platform/dui/testutil/kit.h"

using namespace DuiLib;

namespace {

struct PagingLayoutTest : ::testing::Test {
  CUiHarness ui;
  CDialogBuilderCallbackEx cb;
  std::unique_ptr<duitest::TestFrame> frame;
  std::vector<std::pair<int, int>> calls;  // (page count, page)

  void SetUp() override { RegisterOwnControls(); }
  void TearDown() override {
    if (frame && ::IsWindow(frame->GetHWND())) ::DestroyWindow(frame->GetHWND());
    ui.PumpUntilIdle();
  }
  void Open(const std::string& pagers = R"(<PagingLayout name="pg" height="24"/>)") {
    frame = std::make_unique<duitest::TestFrame>("<VerticalLayout name=\"page\">" + pagers + "<Control/></VerticalLayout>",
                                                 &cb);
    ASSERT_NE(frame->Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 900, 200), nullptr);
    ui.PumpUntilIdle();
  }
  CPagingLayoutUI* Pager(const char* name = "pg") {
    CControlUI* c = frame->pm.FindControl(name);
    return c != nullptr ? static_cast<CPagingLayoutUI*>(c->GetInterface("PagingLayout")) : nullptr;
  }
  CPagingLayoutUI* Recording(const char* name = "pg") {
    CPagingLayoutUI* p = Pager(name);
    p->SetCallback([this](CPagingLayoutUI*, int count, int page) { calls.emplace_back(count, page); });
    return p;
  }
  // The texts of the visible pages and gaps, in order.
  static std::string Row(CPagingLayoutUI* p) {
    std::string out;
    CContainerUI* row = p->PageRow();
    for (int i = 0; i < row->GetCount(); ++i) {
      CControlUI* c = row->GetItemAt(i);
      if (!c->IsVisible() || c->GetName() == "UIPagingLayout_OptLine") continue;
      out += (out.empty() ? "" : " ") + std::string(c->GetText());
    }
    return out;
  }
  static COptionUI* PageButton(CPagingLayoutUI* p, int page) {
    CContainerUI* row = p->PageRow();
    for (int i = 0; i < row->GetCount(); ++i) {
      CControlUI* c = row->GetItemAt(i);
      if (c->GetName() == "UIPagingLayout_OptPage" && c->GetUserData() == std::to_string(page))
        return static_cast<COptionUI*>(c->GetInterface("Option"));
    }
    return nullptr;
  }
};

TEST_F(PagingLayoutTest, PageCountsAndAutoVisibility) {
  Open();
  CPagingLayoutUI* p = Pager();
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->IsVisible()) << "created empty and hidden";
  struct Case {
    int total, per, pages;
    bool shown;
  };
  for (const Case& c : {Case{0, 10, 0, false}, Case{10, 10, 1, false}, Case{11, 10, 2, true}, Case{95, 5, 19, true}}) {
    p->SetPerCount(c.per);
    p->SetTotalCount(c.total);
    ui.PumpUntilIdle();
    EXPECT_EQ(p->GetPageCount(), c.pages) << c.total << "/" << c.per;
    EXPECT_EQ(p->IsVisible(), c.shown) << c.total << "/" << c.per;
  }
  // Invalid settings are ignored.
  p->SetTotalCount(-1);
  p->SetPerCount(0);
  p->SetMaxVisiblePage(3);
  EXPECT_EQ(p->GetPageCount(), 19);
  EXPECT_EQ(p->GetPerCount(), 5);
  EXPECT_TRUE(calls.empty());
}

TEST_F(PagingLayoutTest, AttributesOfTheTag) {
  Open(R"(<PagingLayout name="pg" height="24" percount="5" totalcount="26" maxvisiblepage="6" textfont="3"/>)");
  CPagingLayoutUI* p = Pager();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetPageCount(), 6);
  EXPECT_TRUE(p->IsVisible());
  EXPECT_EQ(Row(p), "1 2 3 4 5 6") << "six pages fit the budget";
  EXPECT_TRUE(PageButton(p, 0)->IsSelected()) << "the deferred reselection of page 0";
}

TEST_F(PagingLayoutTest, WindowOfVisiblePagesAroundTheSelection) {
  Open();
  CPagingLayoutUI* p = Recording();
  p->SetTotalCount(200);
  ui.PumpUntilIdle();
  EXPECT_EQ(Row(p), "1 2 3 4 5 6 7 8 ... 20");
  p->SetCurPage(10);
  EXPECT_EQ(Row(p), "1 ... 9 10 11 12 13 14 ... 20");
  // The separators on both sides of the selected page are highlighted, no other.
  CContainerUI* row = p->PageRow();
  const int at = row->GetItemIndex(PageButton(p, 10));
  int highlighted = 0;
  for (int i = 0; i < row->GetCount(); ++i) {
    CControlUI* c = row->GetItemAt(i);
    if (c->GetName() == "UIPagingLayout_OptLine" && static_cast<COptionUI*>(c->GetInterface("Option"))->IsSelected())
      ++highlighted;
  }
  EXPECT_EQ(highlighted, 2);
  EXPECT_TRUE(static_cast<COptionUI*>(row->GetItemAt(at - 1)->GetInterface("Option"))->IsSelected());
  EXPECT_TRUE(static_cast<COptionUI*>(row->GetItemAt(at + 1)->GetInterface("Option"))->IsSelected());
  p->SetCurPage(19);
  EXPECT_EQ(Row(p), "1 ... 13 14 15 16 17 18 19 20");
  ui.Advance(600);
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{20, 19}}));
}

TEST_F(PagingLayoutTest, ClicksWithinTheDelayGiveOneCallbackAndEndsChangeNothing) {
  Open();
  CPagingLayoutUI* p = Recording();
  p->SetTotalCount(40);
  ui.PumpUntilIdle();
  ASSERT_TRUE(ui.Click(frame->pm, "UIPagingLayout_BtnPrePage"));
  ui.Advance(600);
  EXPECT_TRUE(calls.empty()) << "previous on page 0";
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(ui.Click(frame->pm, "UIPagingLayout_BtnNextPage"));
    ui.Advance(100);
  }
  EXPECT_TRUE(calls.empty());
  ui.Advance(500);
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{4, 3}}));
  ASSERT_TRUE(ui.Click(frame->pm, "UIPagingLayout_BtnNextPage"));
  ui.Advance(600);
  EXPECT_EQ(p->GetCurPage(), 3) << "next on the last page";
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(PagingLayoutTest, ShrunkRowSelectsNothingUntilTheOwnerDoes) {
  Open();
  CPagingLayoutUI* p = Recording();
  p->SetTotalCount(200);
  ui.PumpUntilIdle();
  p->SetCurPage(15);
  p->SetTotalCount(30);
  ui.PumpUntilIdle();
  EXPECT_EQ(p->GetPageCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(PageButton(p, i)->IsSelected()) << i;
  EXPECT_EQ(Row(p), "1 ... 2 ... 3") << "every item of the new row stays visible";
  p->SetCurPage(1);
  EXPECT_TRUE(PageButton(p, 1)->IsSelected());
  EXPECT_EQ(Row(p), "1 2 3");
}

TEST_F(PagingLayoutTest, TwoPagersShareTheGroupPaging) {
  Open(R"(<PagingLayout name="a" height="24"/><PagingLayout name="b" height="24"/>)");
  CPagingLayoutUI* a = Pager("a");
  CPagingLayoutUI* b = Pager("b");
  a->SetTotalCount(30);
  b->SetTotalCount(30);
  ui.PumpUntilIdle();
  b->SetCurPage(2);
  EXPECT_TRUE(PageButton(b, 2)->IsSelected());
  EXPECT_FALSE(PageButton(a, 0)->IsSelected());
  EXPECT_EQ(a->GetCurPage(), 0);
}

TEST_F(PagingLayoutTest, DestroyedBeforeItsDeferredSelection) {
  Open();
  auto* gone = new CPagingLayoutUI;
  gone->SetTotalCount(50);
  delete gone;
  ui.PumpUntilIdle();  // the posted reselection finds the control gone (ASan watches)
  // Rebuilt before the reselection runs: the new row is the one selected.
  auto* fresh = new CPagingLayoutUI;
  fresh->SetName("pg2");
  static_cast<CContainerUI*>(frame->pm.FindControl("page"))->Add(fresh);
  fresh->SetTotalCount(50);
  fresh->SetTotalCount(70);
  ui.PumpUntilIdle();
  EXPECT_EQ(fresh->GetPageCount(), 7);
  EXPECT_TRUE(PageButton(fresh, 0)->IsSelected());
}

}  // namespace
