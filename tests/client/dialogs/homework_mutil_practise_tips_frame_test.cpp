// The repetition tip on the shipped layout over a copy of the database, and the checked filling
// of the layout's templates.
#include "client/dialogs/homework_mutil_practise_tips_frame.h"

#include <gtest/gtest.h>

#include "client/dialogs/layout_template.h"
#include "tests/client/dialogs/testutil/dialog_fixture.h"
#include "tests/client/frame/testutil/frame_test_support.h"
#include "client/core/score_bands.h"
#include "client/db/homework_practice_state.h"

namespace {

using dialogtest::DialogTest;

class TipsFrameTest : public DialogTest {
 protected:
  void AddHomework(const char* id, const char* firstColumn, int practise, int complete, double avg) {
    char sql[512];
    std::snprintf(sql, sizeof sql,
                  "insert into homeworklist(HomeworkID, Set_ID, FirstColumnID, PractiseCount, CompleteCount, AvgPoint)"
                  " values('%s', 'P1', '%s', %d, %d, %f)",
                  id, firstColumn, practise, complete, avg);
    ASSERT_EQ(Exec(sql), 1);
  }
  CHomeworkMutilPractiseTipsFrame* Open(const char* id) {
    auto* frame = new CHomeworkMutilPractiseTipsFrame(id, &practice_);
    Create(frame, 960, 630);
    return frame;
  }
  // The text of a label on the current page of "TabContent".
  static std::string PageText(FrameSkeleton* frame, const char* name) {
    auto* tab = static_cast<DuiLib::CTabLayoutUI*>(frame->PaintManager().FindControl("TabContent"));
    DuiLib::CControlUI* page = tab->GetItemAt(tab->GetCurSel());
    DuiLib::CControlUI* label = frame->PaintManager().FindSubControlByName(page, name);
    return label != nullptr ? std::string(label->GetText()) : "<missing>";
  }
  static std::string Colour(double avg) { return ScoreBands::GetScoreColor(avg, 2).str(); }
  HomeworkPracticeState practice_;  // the run's practice state, the test's own
};

TEST_F(TipsFrameTest, ReadingsLeftShowPageZeroWithTheCountsAndTheNextReading) {
  AddHomework("h1", "4", 3, 2, 85);
  auto* frame = Open("h1");
  EXPECT_EQ(::FindWindow("HomeworkMutilPractiseTipsFrame", nullptr), hwnd_);
  EXPECT_EQ(Page(frame, "TabContent"), 0);
  EXPECT_EQ(PageText(frame, "LbMsg"), "已完成2遍练习, 平均得分{c " + Colour(85) + "}85.0{/c}/100");
  EXPECT_EQ(PageText(frame, "LbMsg2"), "老师要求再练习1遍");
  EXPECT_EQ(TextOf(frame, "BtnContinue"), "开始第3遍练习");
}

TEST_F(TipsFrameTest, AllReadingsDoneChoosesThePageByTheAverageTest) {
  AddHomework("h2", "4", 3, 3, 70);
  auto* below = Open("h2");  // no score record: below the average
  EXPECT_EQ(Page(below, "TabContent"), 1);
  EXPECT_EQ(PageText(below, "LbMsg"), "本次得分{c " + Colour(70) + "}70.0{/c}/100, 低于平均分, 再练一遍吧");
  ::DestroyWindow(hwnd_);
  ui_.PumpUntilIdle();

  // The practice state's score: the current practice's, while the last complete one holds none.
  auto score = std::make_shared<HomeworkScore>();
  score->AvgPoint = 90;
  score->Scores.push_back(std::make_shared<Score>());
  practice_.SetHomeworkID("h2");
  practice_.SetScores(score, std::make_shared<HomeworkScore>(), nullptr);
  auto* above = Open("h2");
  EXPECT_EQ(Page(above, "TabContent"), 2);
  EXPECT_EQ(PageText(above, "LbMsg"), "本次得分{c " + Colour(70) + "}70.0{/c}/100, 练习已全部完成");
}

TEST_F(TipsFrameTest, FreeReadingWithSeveralReadingsTakesThePracticeInProgress) {
  AddHomework("h9", "9", 3, 3, 60);
  tag_HomeworkItem inProgress;
  inProgress.AvgPoint = 42.5;
  practice_.SetPractiseHomework(inProgress);
  auto* frame = Open("h9");
  EXPECT_EQ(Page(frame, "TabContent"), 1);
  EXPECT_EQ(PageText(frame, "LbMsg"), "本次得分{c " + Colour(42.5) + "}42.5{/c}/100, 低于平均分, 再练一遍吧");
}

TEST_F(TipsFrameTest, ButtonsCloseWithTheirCodesAndCopyDataIsSwallowed) {
  AddHomework("h1", "4", 3, 1, 50);
  struct Case {
    const char* button;
    UINT code;
  } cases[] = {{"BtnContinue", 11}, {"BtnClose", 1}};
  for (const Case& c : cases) {
    auto* frame = Open("h1");
    EXPECT_EQ(::SendMessage(hwnd_, WM_COPYDATA, 0, 0), 0);
    EXPECT_TRUE(::IsWindow(hwnd_));
    frametest::PostClick(frame->PaintManager(), c.button);
    EXPECT_EQ(frame->ShowModal(), c.code) << c.button;
  }
}

// The program ends; the relay and the updater of another program of this user run on.
TEST_F(TipsFrameTest, SystemCloseEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  AddHomework("h1", "4", 3, 1, 50);
  dialogtest::OtherProgramsCompanions others;
  EXPECT_EXIT(
      {
        Open("h1");
        ::SendMessage(hwnd_, WM_SYSCOMMAND, win::SC_CLOSE, 0);
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(others.BothAlive());
}

TEST(LayoutTemplateTest, FillsOnlyTemplatesThatFitTheirValues) {
  const std::vector<TemplateValue> values = {2, std::string("#FF00CF69"), 85.25, 100.0};
  const struct {
    const char* format;
    const char* expected;
  } cases[] = {
      {"%d遍 {c %s}%.1f{/c}/%.0f", "2遍 {c #FF00CF69}85.2{/c}/100"},
      {"100%% %-3d|", "100% 2  |"},
      {"no values", "no values"},
      {"%s", "%s"},                  // a text where an int comes: unchanged
      {"%d %s %f %f %d", "%d %s %f %f %d"},  // more conversions than values
      {"%n", "%n"},
      {"%*d", "%*d"},
      {"%ld", "%ld"},
      {"%d %s %.0lf%%", "2 #FF00CF69 85%"},  // "l" of a double's changes nothing
      {"%d %lf", "%d %lf"},                  // and takes a double only
      {"tail %", "tail %"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatLayoutTemplate(c.format, values), c.expected) << c.format;
}

}  // namespace
