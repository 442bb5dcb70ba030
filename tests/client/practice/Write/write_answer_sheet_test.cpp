// The read-write answer sheet on the program's window factory against the fake writing routes,
// on exams written into a copy of the built database: the tree's items and states, the summary
// of the whole paper and of a part chosen in the selection window, the submission (asked only
// while something is unanswered; its failures), the tree buttons taking the practice window to
// an item (only raising it in correction mode), and a used-up time limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/client/app/testutil/app_test_support.h"
#include "client/core/window_openers_front.h"
#include "client/core/product_texts.h"
#include "client/core/window_messages.h"
#include "tests/client/practice/Write/testutil/write_exam_fixture.h"
#include "tests/client/practice/Write/testutil/write_window_fixture.h"
#include "client/practice/Write/write_answer_sheet_frame.h"
#include "client/practice/Write/write_item_frame.h"
#include "client/practice/Write/write_shared_data.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/tree_navi_ui.h"
#include "platform/dui/harness.h"

// The tests drive the real sheet window from outside. A test stores an exam in the database, puts
// the shared data in place, has the opener make the window and then clicks its controls by name.
// Results are read back from control texts, from main_->got (what reached the main window), from
// frames_.shown (the dialogs) and from the call counts of the fake routes. The shared data has to
// be replaced before the window opens. Googletest owns the environment registered here, so it is
// created with new and not deleted.
[[maybe_unused]] static ::testing::Environment* const kSheetIsolated =
    ::testing::AddGlobalTestEnvironment(new apptest::IsolatedUserFolders);

namespace write_answer_sheet_test {

using namespace DuiLib;
using fake::ServiceReply;
using writetest::CombSpec;
using writetest::EssaySpec;

class WriteAnswerSheetTest : public writetest::WriteWindowFixture {
 protected:
  void SetUp() override {
    WriteWindowFixture::SetUp();
    // The tree, as the client's start-up registers it (the pages stay unregistered: no browser
    // engine runs here).
    SetOwnControlFactory("TreeNavi", [](CPaintManagerUI* pm) -> CControlUI* { return new CTreeNaviUI(pm); });
  }
  // FindWindow returns one window at a time, so each class is searched until nothing is left.
  // DestroyWindow finishes before it returns, which lets the loop end. The pump then delivers what
  // the closing windows posted, while the base fixture still exists.
  void TearDown() override {
    SetOwnControlFactory("TreeNavi", nullptr);
    for (const char* cls : {CWriteAnswerSheetFrame::kClassName, CWriteItemFrame::kClassName}) {
      while (HWND w = ::FindWindow(cls, nullptr)) ::DestroyWindow(w);
    }
    Pump();
    WriteWindowFixture::TearDown();
  }
  // Exam x1: c1 (2 rows, the first answered), c2 (1 row, answered, 4 of 4 points) and, when
  // asked, composition e1 without a draft.
  static void StoreExam(bool withComposition) {
    // The composition is optional because without a draft it counts as unanswered. The submission
    // tests leave it out so that the rows of c1 and c2 alone decide whether anything is open.
    std::vector<EssaySpec> essays;
    if (withComposition) essays.push_back(EssaySpec{"e1", "写作", "My Day", 20});
    writetest::StoreExam("x1", "期中读写",
                         {CombSpec{"c1", "阅读", "阅读理解", 10, 2, 1, 5}, CombSpec{"c2", "写作", "完形填空", 4, 1, 1, 4}},
                         essays);
  }
  void Share(int mode, const char* selectionKey = "") {
    auto data = std::make_shared<RWDataStruct::UISharedData>();
    data->mode = static_cast<WriteMode>(mode);
    data->homeworkId = "x1";
    data->name = "期中读写";
    data->selectionKey = selectionKey;
    // These figures fit the paper with its composition: 2 of 4 items answered is 50 percent, 5 + 4
    // points make 9, and 10 + 4 + 20 make 34. They stay the same when the composition is left out.
    data->completion = 50;
    data->point = 9;
    data->totalPoint = 34;
    context_.writeShared.Replace(data);
  }
  // Returns null when no window was made or it is of another class, so callers assert on the
  // result before using it. The pump lets the window handle its first messages before a test looks
  // at it.
  CWriteAnswerSheetFrame* Open(int mode, const char* selectionKey = "") {
    Share(mode, selectionKey);
    CWindowWnd* made = context_.openers.OpenWriteNavi(0);
    auto* frame = made != nullptr ? dynamic_cast<CWriteAnswerSheetFrame*>(made) : nullptr;
    Pump();
    return frame;
  }
  // The tree's item buttons by name, in order.
  static std::vector<std::string> Items(CWriteNaviFrame* f) {
    std::vector<std::string> names;
    // The window must have a control named "TreeNavi"; neither the lookup nor the interface is
    // checked for null.
    auto* tree = static_cast<CTreeNaviUI*>(f->PaintManager().FindControl("TreeNavi")->GetInterface("TreeNavi"));
    for (int i = 0; i < tree->GetCount(); ++i) {
      auto* row = dynamic_cast<CContainerUI*>(tree->GetItemAt(i));
      if (row == nullptr) continue;
      // Walks the row depth first with its own stack. The children are pushed last to first, so
      // they are popped first to last and the names come out in the order of the tree.
      std::vector<CControlUI*> stack{row};
      while (!stack.empty()) {
        CControlUI* c = stack.back();
        stack.pop_back();
        if (std::string(c->GetClass()) == "OptionUI") names.push_back(c->GetName());
        if (auto* box = dynamic_cast<CContainerUI*>(c)) {
          for (int k = box->GetCount() - 1; k >= 0; --k) stack.push_back(box->GetItemAt(k));
        }
      }
    }
    return names;
  }
  // Gives -1 when the control is missing or is no tab layout, so a wrong name cannot pass for page
  // 0.
  static int Tab(CWriteNaviFrame* f, const char* name) {
    auto* tab = dynamic_cast<CTabLayoutUI*>(f->PaintManager().FindControl(name));
    return tab != nullptr ? tab->GetCurSel() : -1;
  }
};

TEST_F(WriteAnswerSheetTest, ShowsEveryItemWithItsStateAndWhatIsLeft) {
  StoreExam(true);
  CWriteAnswerSheetFrame* f = Open(1);
  ASSERT_NE(f, nullptr);
  char title[256] = {};
  ::GetWindowText(f->GetHWND(), title, sizeof title);
  EXPECT_EQ(std::string(title), ProductTexts::Name().str() + CWriteAnswerSheetFrame::kTitleSuffix);
  EXPECT_EQ(TextOf(f, "LbTitle"), "期中读写-答题卡");
  // After the ids, a group's button name holds the row's order, then 3 for the answered rows and 0
  // for the open one, then a number that runs on through the whole paper: c2's only row has order
  // 1 but number 3, and the composition has number 4.
  EXPECT_EQ(Items(f), (std::vector<std::string>{"Comb_c1_qc1_-1_1_3_1_1", "Comb_c1_qc1_-1_2_0_2_1",
                                                "Comb_c2_qc2_-1_1_3_3_1", "Essay_e1_0_4_1"}));
  // The two open items are the second row of c1 and the composition without a draft.
  EXPECT_EQ(f->UnansweredCount(), 2);
  EXPECT_EQ(TextOf(f, "LbLeftCount"), "2");
  EXPECT_EQ(Tab(f, "TbUnfinshPage"), 0);
  EXPECT_TRUE(Visible(f, "BtnReturn"));
  EXPECT_TRUE(Visible(f, "BtnSubmit"));
  EXPECT_FALSE(Visible(f, "BtnAnswer"));
  EXPECT_FALSE(Visible(f, "LeftTime")) << "no timed homework";
  EXPECT_EQ(f->Completion(), 50);
  EXPECT_EQ(f->Score(), 9);

  // Correction mode: the title.
  ::DestroyWindow(f->GetHWND());
  f = Open(2);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(TextOf(f, "LbTitle"), "错题订正");
}

TEST_F(WriteAnswerSheetTest, APartChosenInTheSelectionShowsOnlyThatPartWithItsOwnSummary) {
  StoreExam(true);
  CWriteAnswerSheetFrame* f = Open(1, "c2");
  ASSERT_NE(f, nullptr);
  // The running number starts again inside the chosen part: the button that ends in 3_3_1 on the
  // whole paper ends in 3_1_1 here.
  EXPECT_EQ(Items(f), std::vector<std::string>{"Comb_c2_qc2_-1_1_3_1_1"});
  // The shared data still says 50, 9 and 34, so these values can only come from the rows of c2: 1
  // of 1 answered and 4 of 4 points.
  EXPECT_DOUBLE_EQ(f->Completion(), 100);
  EXPECT_DOUBLE_EQ(f->Score(), 4);
  EXPECT_DOUBLE_EQ(f->TotalPoints(), 4);
  EXPECT_EQ(f->UnansweredCount(), 0);
  EXPECT_EQ(Tab(f, "TbUnfinshPage"), 1);
  // Closed, it goes back to the selection.
  Click(f, "BtnClose");
  EXPECT_EQ(main_->got, std::vector<std::string>{"1252 first"});
}

TEST_F(WriteAnswerSheetTest, SubmittingAsksOnlyWhileSomethingIsUnansweredThenTheReportFollows) {
  StoreExam(false);
  // "answers" holds the replies given to the dialogs: 1 goes back to the sheet, 0 hands the paper
  // in. An empty "posted" also means that the submit route must not be called.
  const struct {
    const char* name;
    bool allAnswered;
    std::vector<int> answers;
    std::vector<std::string> shown;
    std::vector<std::string> posted;
  } cases[] = {
      {"all answered", true, {}, {}, {"1226 first then 1230/4"}},
      {"unanswered, kept", false, {1}, {"confirm {g 1}确认交卷? 还有题目未作答{/g}"}, {}},
      {"unanswered, handed in", false, {0}, {"confirm {g 1}确认交卷? 还有题目未作答{/g}"}, {"1226 first then 1230/4"}},
  };
  for (const auto& c : cases) {
    // All cases share the same rows, so each round sets them again before the sheet opens. The
    // first case fills every row; the others empty only row 2 of c1 and leave the rest as they
    // are.
    Exec(std::string("update rw_result set IsHandled=0, Input=") +
         (c.allAnswered ? "'[{\"value\":\"went\"}]'" : "case when [Order]='2' and CombID='c1' then '' else Input end"));
    CWriteAnswerSheetFrame* f = Open(1);
    ASSERT_NE(f, nullptr);
    // Cleared after the window has opened, so that only the effects of the click are compared.
    frames_.shown.clear();
    frames_.answers = c.answers;
    main_->got.clear();
    // The route's call count keeps growing over the cases, so each round compares the difference.
    const int submits = routes_->CallCount("m/exam/submit");
    Click(f, "BtnSubmit");
    EXPECT_EQ(frames_.shown, c.shown) << c.name;
    EXPECT_EQ(main_->got, c.posted) << c.name;
    EXPECT_EQ(routes_->CallCount("m/exam/submit") - submits, c.posted.empty() ? 0 : 1) << c.name;
    ::DestroyWindow(f->GetHWND());
    Pump();
  }
}

TEST_F(WriteAnswerSheetTest, ASubmissionFailureWarnsAndAnExpiredHomeworkPosts1266) {
  StoreExam(false);
  // With every row answered no confirmation is asked, and the only dialog that can show up is the
  // one about the failure.
  Exec("update rw_result set Input='[{\"value\":\"went\"}]'");
  const struct {
    ServiceReply reply;
    std::vector<std::string> shown;
    std::vector<std::string> posted;
  } cases[] = {
      {ServiceReply::Error(500, "x"), {"warning 题目同步或提交失败 3000"}, {}},
      {ServiceReply::Error(91007, "x"), {}, {"1266"}},
  };
  for (const auto& c : cases) {
    // The reply is queued before the click that uses it. An ordinary error shows a warning and
    // posts nothing; 91007 shows nothing and posts 1266.
    routes_->Script("m/exam/submit", {c.reply});
    CWriteAnswerSheetFrame* f = Open(1);
    ASSERT_NE(f, nullptr);
    frames_.shown.clear();
    main_->got.clear();
    Click(f, "BtnSubmit");
    EXPECT_EQ(frames_.shown, c.shown);
    EXPECT_EQ(main_->got, c.posted);
    EXPECT_TRUE(::IsWindow(f->GetHWND())) << "the sheet stays for another try";
    ::DestroyWindow(f->GetHWND());
    Pump();
  }
}

TEST_F(WriteAnswerSheetTest, ATreeButtonTakesThePracticeWindowToItsItemButOnlyRaisesItInCorrectionMode) {
  StoreExam(true);
  for (int mode : {1, 2}) {
    // The practice window needs the shared data of this mode before it opens. Open() below then
    // replaces it with an equal set for the sheet.
    Share(mode);
    auto* practice = dynamic_cast<CWriteItemFrame*>(context_.openers.OpenWriteItem(0));
    ASSERT_NE(practice, nullptr);
    Pump();
    // The practice window has to start on page 0, or the checks below could not tell a move from
    // standing still.
    ASSERT_EQ(practice->PageIndex(), 0u);
    CWriteAnswerSheetFrame* f = Open(mode);
    ASSERT_NE(f, nullptr);
    main_->got.clear();
    Click(f, "Comb_c2_qc2_-1_1_3_3_1");
    EXPECT_EQ(main_->got, std::vector<std::string>{"1223 raise"}) << mode;
    // Pages count the groups first and then the compositions: c1 is 0, c2 is 1 and e1 is 2. In
    // correction mode the page stays at 0 although the raise message is the same.
    EXPECT_EQ(practice->PageIndex(), mode == 2 ? 0u : 1u) << mode;
    if (mode == 1) {
      Click(f, "Essay_e1_0_4_1");
      EXPECT_EQ(practice->PageIndex(), 2u);
    }
    // "BtnReturn" raises the practice window as it is.
    main_->got.clear();
    Click(f, "BtnReturn");
    EXPECT_EQ(main_->got, std::vector<std::string>{"1223 raise"});
    ::DestroyWindow(f->GetHWND());
    ::DestroyWindow(practice->GetHWND());
    Pump();
  }
}

TEST_F(WriteAnswerSheetTest, AUsedUpTimeLimitShowsItsNegativeRestAndTheClockStopsAtItsFirstTick) {
  // The harness is created before the window, so that the window's timer runs on the manual clock
  // and ticks only when the test advances it.
  DuiLib::CUiHarness ui;
  auto data = std::make_shared<RWDataStruct::UISharedData>();
  data->mode = WriteMode::kHomework;
  data->homeworkId = "h1";
  tag_HomeworkItem record;
  record.HomeworkID = "h1";
  // 600 seconds allowed less 630 used leaves -30, which the label shows as 00 minutes and -30
  // seconds.
  record.LimitTime = 600;
  record.UseTime = 630;
  data->SetHomework(record);
  context_.writeShared.Replace(data);
  auto* f = dynamic_cast<CWriteAnswerSheetFrame*>(context_.openers.OpenWriteNavi(0));
  ASSERT_NE(f, nullptr);
  Pump();
  EXPECT_TRUE(Visible(f, "LeftTime"));
  EXPECT_EQ(TextOf(f, "LeftTime"), "00:-30");
  ui.Clock().Advance(1000);
  Pump();
  EXPECT_EQ(TextOf(f, "LeftTime"), "00:-30");
  // Were the clock still running, time given back would show.
  context_.writeShared.Current(false)->homework->UseTime = 0;
  // With nothing used the full 600 seconds would be left, so a tick that still ran would change
  // the label.
  ui.Clock().Advance(1000);
  Pump();
  EXPECT_EQ(TextOf(f, "LeftTime"), "00:-30");
  ::DestroyWindow(f->GetHWND());
  Pump();
}

}  // namespace write_answer_sheet_test
