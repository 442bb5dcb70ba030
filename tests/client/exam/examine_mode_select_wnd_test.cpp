// The exam mode selection window over a recorder titled as the main window: the name's font, the
// score controls with and without history rows, the main window disabled after 500 ms, and
// "CloseBtn" handing the paper back.
#include "client/core/window_messages.h"
#include "client/exam/examine_mode_select_wnd.h"

#include "tests/client/exam/testutil/item_window_fixture.h"
#include "client/ui/frame_makers.h"

namespace {

using itemtest::ItemWindowFixture;

// Records what the mode buttons choose.
class ChoosingWnd : public CExamineModeSelectWnd {
 public:
  ChoosingWnd(const WindowOpeners& openers, const JobServices::Tables& tables) : CExamineModeSelectWnd(openers, tables) {}
  // Points at the fixture's modes_. It must be set before a mode button is clicked, because
  // OnModeSelected writes through it without a null check.
  std::vector<int>* modes = nullptr;
  void OnModeSelected(int mode) override { modes->push_back(mode); }
};

class ModeSelectTest : public ItemWindowFixture {
 protected:
  void TearDown() override {
    // Runs before the base teardown, while the main window's fixture is still up. A test that has
    // already destroyed its window sets mode_ to null, so the handle is not read from it here.
    if (mode_ != nullptr && ::IsWindow(mode_->GetHWND())) ::DestroyWindow(mode_->GetHWND());
    ItemWindowFixture::TearDown();
  }
  // Name and paper number are set before Create, so both are there when the window is built. mode_
  // is assigned only once Create has succeeded.
  void OpenMode(const char* name) {
    auto* wnd = new ChoosingWnd(openers_, tables_);
    wnd->modes = &modes_;
    wnd->SetPaperName(name);
    wnd->SetPaperPubNo("P100");
    ASSERT_NE(wnd->Create(main_, "ExamineModeSelectWnd", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, 252, 285),
              nullptr);
    mode_ = wnd;
    Pump();
  }
  DuiLib::CControlUI* ModeControl(const char* name) { return mode_->PaintManager().FindControl(name); }
  void Click(const char* name) {
    DuiLib::CControlUI* c = ModeControl(name);
    ASSERT_NE(c, nullptr) << name;
    // The click goes in as a notification through the paint manager, with no mouse position
    // involved; Pump then lets posted messages run before the test looks at the result.
    mode_->PaintManager().SendNotify(c, "click");
    Pump();
  }
  CExamineModeSelectWnd* mode_ = nullptr;
  std::vector<int> modes_;
  // The window's job services' tables over the run's switch (the database fixture's).
  JobServices::Tables tables_ = [this] {
    JobServices::Tables tables;
    // homeworkTables_ belongs to a base class, so it is already constructed when this member
    // initializer takes its address.
    tables.homeworkScoreTables = &homeworkTables_;
    return tables;
  }();
};

TEST_F(ModeSelectTest, NameLengthChoosesTheFontAndNoHistoryHidesTheScores) {
  struct Case {
    const char* name;
    int font;
  };
  // The two names sit on either side of the limit: seven characters give font 3, eight give font
  // 2.
  for (const Case& c : {Case{"一二三四五六七", 3}, Case{"一二三四五六七八", 2}}) {
    OpenMode(c.name);
    auto* text = dynamic_cast<DuiLib::CLabelUI*>(ModeControl("ItemText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetFont(), c.font) << c.name;
    EXPECT_EQ(text->GetPadding().top, 15);
    for (const char* hidden : {"PrevScore", "MaxScore", "CheckScoreBtn", "PrevScoreDesc1", "PrevScoreDesc3"})
      EXPECT_FALSE(ModeControl(hidden)->IsVisible()) << hidden;
    ::DestroyWindow(mode_->GetHWND());
    mode_ = nullptr;
    Pump();
  }
}

TEST_F(ModeSelectTest, HistoryShowsTheLastScoreAndTheNameOnOneLine) {
  // The rows are joined to the window by 'P100', the number OpenMode sets, and the score to the
  // paper by PaperID 1.
  Exec("insert into Paper (PaperID, Publish_no) values (1, 'P100')");
  Exec("insert into ResourceDetail (ResID, PaperPubNo, Type, Point, TotalPoint) values ('R1', 'P100', '4', 7.5, 10)");
  Exec("insert into HistoryScore (PaperID, SecID, ItemID, Score) values (1, 1, 1, 7.5)");
  OpenMode("Unit 1\nReading");
  EXPECT_EQ(std::string(ModeControl("PrevScore")->GetText()), "7.5");
  EXPECT_EQ(std::string(ModeControl("MaxScore")->GetText()), "10");
  EXPECT_EQ(ModeControl("PrevScore")->GetFixedWidth(), 30);
  EXPECT_TRUE(ModeControl("CheckScoreBtn")->IsVisible());
  // The line break becomes a space in the label, while the tooltip keeps the name as given.
  EXPECT_EQ(std::string(ModeControl("ItemText")->GetText()), "Unit 1 Reading");
  EXPECT_EQ(std::string(ModeControl("ItemText")->GetToolTip()), "Unit 1\nReading");
}

TEST_F(ModeSelectTest, MainWindowIsDisabledAfterHalfASecondAndCloseHandsThePaperBack) {
  OpenMode("Unit 1");
  // The clock stands at 400 ms here and at 600 ms after the next step, one check on each side of
  // the 500 ms limit.
  harness_->Advance(400);
  EXPECT_TRUE(::IsWindowEnabled(main_));
  harness_->Advance(200);
  EXPECT_FALSE(::IsWindowEnabled(main_));
  Click("SimulateModeButton");
  Click("PracticeModeButton");
  Click("CheckScoreBtn");
  EXPECT_EQ(modes_, (std::vector<int>{2, 3, 1}));
  // The handle is copied before the close, so the later IsWindow check need not go through mode_.
  HWND hwnd = mode_->GetHWND();
  Click("CloseBtn");
  EXPECT_TRUE(::IsWindowEnabled(main_));
  auto got = MainGot(WM_PAPER_ROW_REFRESH);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "P100");
  EXPECT_EQ(got[0].lParam, 0) << "a paper's row, not a word unit's (127)";
  EXPECT_FALSE(::IsWindow(hwnd));
  mode_ = nullptr;
}

TEST_F(ModeSelectTest, TheFrameClassIsRegistered) {
  FrameMakers makers;
  CExamineModeSelectWnd::RegisterMaker(makers, openers_, tables_);
  MadeFrame made = makers.Make("CExamineModeSelectWnd", FrameArgs::Of(CString("Unit 2"), CString("P200")));
  ASSERT_NE(made.window, nullptr);
  EXPECT_EQ(made.paintManager, &static_cast<CExamineModeSelectWnd*>(made.window)->PaintManager());
  // Create was never called on this window, so it has no handle to destroy and the object is
  // deleted directly.
  delete made.window;
}

}  // namespace
