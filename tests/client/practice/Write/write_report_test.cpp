// The read-write report: the grading of items and compositions, the buttons of each open flag by
// mode and publication, the publication countdown, and the window on the program's factory over
// a homework whose answers wait for publication and an exam part reopened from the selection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/client/app/testutil/app_test_support.h"
#include "client/core/window_openers_front.h"
#include "client/core/product_texts.h"
#include "client/core/window_messages.h"
#include "tests/client/practice/Write/testutil/write_exam_fixture.h"
#include "tests/client/practice/Write/testutil/write_window_fixture.h"
#include "client/practice/Write/write_report_frame.h"
#include "client/practice/Write/write_shared_data.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/tree_navi_ui.h"

[[maybe_unused]] static ::testing::Environment* const kReportIsolated =
    ::testing::AddGlobalTestEnvironment(new apptest::IsolatedUserFolders);

namespace write_report_test {

using namespace DuiLib;
using writetest::CombSpec;
using writetest::EssaySpec;

TEST(WriteReportGrades, ItemsAndCompositionsByTheirPoints) {
  auto item = [](bool answered, double score, double point) {
    WriteItemMark m;
    m.answered = answered;
    m.score = score;
    m.point = point;
    return m;
  };
  // A score equal to the points is full, so 0 of 0 gives 1 and not 2. With hidden grades an
  // answered item gives 3 whatever it scored, while an unanswered one stays 0.
  const struct {
    const char* name;
    WriteItemMark mark;
    bool hidden;
    int state;
  } items[] = {
      {"full", item(true, 2, 2), false, 1},       {"0 of 0", item(true, 0, 0), false, 1},
      {"half", item(true, 1, 2), false, 4},       {"none", item(true, 0, 2), false, 2},
      {"unanswered", item(false, 0, 2), false, 0}, {"hidden, answered", item(true, 0, 2), true, 3},
      {"hidden, open", item(false, 0, 2), true, 0},
  };
  for (const auto& c : items) EXPECT_EQ(CWriteReportFrame::QuestionState(c.hidden, c.mark), c.state) << c.name;

  auto essay = [](bool withRow, double point, double max) {
    WriteNaviEntry e;
    e.isComposition = true;
    if (withRow) {
      e.essay.exRow = std::make_shared<EssayWriteRow>();
      e.essay.exRow->Point = point;
      e.essay.exRow->MaxScore = max;
    }
    return e;
  };
  // The share of the maximum decides: 16/20 = 0.8 gives 1, 15.8/20 = 0.79 gives 4 and 12/20 = 0.6
  // gives 2. A missing row and the point value -2 both count as ungraded, 0. A maximum of 0, which
  // allows no division, gives 2 despite the 5 points.
  const struct {
    const char* name;
    WriteNaviEntry part;
    bool hidden;
    int state;
  } essays[] = {
      {"80 %", essay(true, 16, 20), false, 1}, {"79 %", essay(true, 15.8, 20), false, 4},
      {"60 %", essay(true, 12, 20), false, 2}, {"no row", essay(false, 0, 20), false, 0},
      {"not scored", essay(true, -2, 20), false, 0}, {"hidden", essay(true, 16, 20), true, 3},
      {"no maximum", essay(true, 5, 0), false, 2},
  };
  for (const auto& c : essays) EXPECT_EQ(CWriteReportFrame::EssayState(c.hidden, c.part), c.state) << c.name;
}

TEST(WriteReportButtons, ByOpenFlagModeAndPublication) {
  using C = CWriteReportFrame::ButtonCase;
  // The result is a set of bits. The window tests below tie three of them to controls: 4 to
  // BtnFinish, 8 to BtnAnswer and 16 to LbDisable, so 12 is 4 + 8 and 20 is 4 + 16. The value -1
  // means that no rule fits and the layout's own visibility stays.
  const struct {
    const char* name;
    C c;
    int flag;
    int buttons;
  } cases[] = {
      {"practice, submitted", C{WriteMode::kOwnPractice}, 4, 12},
      {"practice, selection", C{WriteMode::kOwnPractice}, 8, 8},
      {"practice, wrongbook flag", C{WriteMode::kOwnPractice}, 16, -1},
      {"homework published after the end, published", C{WriteMode::kHomework, 1, true}, 2, 8},
      {"homework published after the end, not yet", C{WriteMode::kHomework, 1, false}, 2, 16},
      {"homework published after the end, submitted", C{WriteMode::kHomework, 1, false}, 4, 20},
      {"homework published at once", C{WriteMode::kHomework, 2}, 4, 12},
      {"homework of another publication", C{WriteMode::kHomework, 0}, 4, -1},
      {"correction from the wrongbook", C{WriteMode::kCorrection}, 16, 8 | 32},
      {"corrected before, from the wrongbook", C{WriteMode::kCorrection, 0, false, true}, 16, 8},
      {"correction submitted, corrected", C{WriteMode::kCorrection}, 4, 12 | 64},
      {"correction submitted, not corrected", C{WriteMode::kCorrection, 0, false, false, true}, 4, 12 | 32},
      {"corrected before, submitted", C{WriteMode::kCorrection, 0, false, true}, 4, 12},
  };
  for (const auto& c : cases) EXPECT_EQ(CWriteReportFrame::ButtonsFor(c.c, c.flag), c.buttons) << c.name;
}

TEST(WriteReportCountdown, DaysHoursMinutesOrTheFixedText) {
  // Leading zero units are left out and leftover seconds dropped: 125 s gives 2 minutes. Less than
  // a minute is shown as 1 minute, but 3 hours and 59 s keeps its 0 minutes. A negative count
  // selects the fixed text.
  const struct {
    long long seconds;
    const char* text;
  } cases[] = {
      {-1, "答案将在结束后公布"},
      {2 * 86400 + 3 * 3600 + 4 * 60 + 5, "{l 3}离答案公布还有{n}2天3小时4分钟{/n}{l}"},
      {3 * 3600 + 59, "{l 3}离答案公布还有{n}3小时0分钟{/n}{l}"},
      {125, "{l 3}离答案公布还有{n}2分钟{/n}{l}"},
      {30, "{l 3}离答案公布还有{n}1分钟{/n}{l}"},
  };
  for (const auto& c : cases) EXPECT_EQ(CWriteReportFrame::CountdownText(c.seconds), c.text) << c.seconds;
}

// Runs the report window over the stored exam x1. A test puts its data into the shared record
// before it calls Open, because the window takes its content from there; clicks are checked
// through frames_.shown and main_->got.
class WriteReportTest : public writetest::WriteWindowFixture {
 protected:
  void SetUp() override {
    WriteWindowFixture::SetUp();
    // Registered before a test opens the window, and set back to nullptr in TearDown so that it
    // does not outlast the test.
    SetOwnControlFactory("TreeNavi", [](CPaintManagerUI* pm) -> CControlUI* { return new CTreeNaviUI(pm); });
    // c1: one row right, one wrong; c2: its row right; e1 scored 12 of 20.
    writetest::StoreExam("x1", "期中读写",
                         {CombSpec{"c1", "阅读", "阅读理解", 10, 2, 1, 5}, CombSpec{"c2", "写作", "完形填空", 4, 1, 1, 4}},
                         {EssaySpec{"e1", "写作", "My Day", 20, "My day.", "s1", 12}});
    // A non-empty answer makes this row count as answered, so without points it gets state 2
    // rather than 0.
    Exec("update rw_result set Input='[{\"value\":\"gone\"}]' where CombID='c1' and [Order]='2'");
  }
  void TearDown() override {
    SetOwnControlFactory("TreeNavi", nullptr);
    while (HWND w = ::FindWindow(CWriteReportFrame::kClassName, nullptr)) ::DestroyWindow(w);
    Pump();
    WriteWindowFixture::TearDown();
  }
  // Opens the window through the program's factory and sends the open flag as wParam. SendMessage
  // returns after the window has handled it; Pump then runs what was only posted. Returns null
  // when no report window was made. End the window with DestroyWindow or leave it to TearDown.
  CWriteReportFrame* Open(int flag) {
    CWindowWnd* made = context_.openers.OpenWriteNavi(1);
    auto* frame = made != nullptr ? dynamic_cast<CWriteReportFrame*>(made) : nullptr;
    if (frame != nullptr) ::SendMessage(frame->GetHWND(), WM_WRITE_REPORT_VIEW, flag, 0);
    Pump();
    return frame;
  }
  static std::vector<std::string> Items(CWriteNaviFrame* f) {
    std::vector<std::string> names;
    std::vector<CControlUI*>* group = f->PaintManager().GetOptionGroup("SecNaviGroup");
    if (group != nullptr) {
      for (CControlUI* c : *group) names.push_back(c->GetName());
    }
    return names;
  }
};

// Two conditions are kept apart: the passed end lets the grades show, but under publication kind 1
// the answers open only once the homework is marked expired.
TEST_F(WriteReportTest, AHomeworkWaitingForPublicationPastItsDeadlineIsGradedButOpensNoAnswer) {
  // The exam's rows as a homework's: answers published after the end, the end passed, status 1
  // and not marked expired.
  for (const char* table : {"RW_Comb", "RW_Info", "RW_Result"}) Exec(std::string("update ") + table + " set HomeworkID='h1'");
  // The composition's homework row has 16 points, 80 % of 20 and so state 1, where the exam's e1
  // had 12.
  Exec("insert into Essay_HW(HomeworkID, EssayID, ModuleName, MaxScore, Draft, name, Point) "
       "values('h1', 'e1', '写作', 20, 'My day.', 'My Day', 16)");
  auto data = std::make_shared<RWDataStruct::UISharedData>();
  tag_HomeworkItem record;
  record.HomeworkID = "h1";
  record.Name = "Unit 3 读写";
  // Agrees with the rows: 5 + 4 + 16 = 25 points of 10 + 4 + 20 = 34.
  record.Point = 25;
  record.TotalPoint = 34;
  record.ShowAnswerTime = 1;
  record.Status = 1;
  record.End = 1000;  // long past
  data->SetHomework(record);
  context_.writeShared.Replace(data);
  CWriteReportFrame* f = Open(2);
  ASSERT_NE(f, nullptr);
  char title[256] = {};
  ::GetWindowText(f->GetHWND(), title, sizeof title);
  EXPECT_EQ(std::string(title), ProductTexts::Name().str() + CWriteReportFrame::kTitleSuffix);
  EXPECT_EQ(TextOf(f, "LbTitle"), "Unit 3 读写-报告页");
  EXPECT_EQ(TextOf(f, "LbScore"), "25.00 / 34.00 分");
  EXPECT_FALSE(f->AnswersHidden());
  // Comb_c2_qc2_-1_1_1_3_1 reads as combination, question, parent order -1, order 1, state 1 and
  // running number 3. The composition's name likewise carries state 1 and number 4.
  EXPECT_EQ(Items(f), (std::vector<std::string>{"Comb_c1_qc1_-1_1_1_1_1", "Comb_c1_qc1_-1_2_2_2_1",
                                                "Comb_c2_qc2_-1_1_1_3_1", "Essay_e1_1_4_1"}));
  EXPECT_TRUE(Visible(f, "LbDisable"));
  EXPECT_FALSE(Visible(f, "BtnAnswer"));
  EXPECT_EQ(TextOf(f, "LbDisable"), "答案将在结束后公布");
  frames_.shown.clear();
  main_->got.clear();
  Click(f, "Comb_c1_qc1_-1_2_2_2_1");
  EXPECT_EQ(frames_.shown, std::vector<std::string>{"warning 答案将在练习结束后公布 3000"});
  EXPECT_TRUE(main_->got.empty());

  // Once marked expired the same click opens the answer view.
  ::DestroyWindow(f->GetHWND());
  record.IsExpired = 1;
  context_.writeShared.Current(false)->SetHomework(record);
  f = Open(2);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(Visible(f, "BtnAnswer"));
  EXPECT_FALSE(Visible(f, "LbDisable"));
  frames_.shown.clear();
  Click(f, "Comb_c1_qc1_-1_2_2_2_1");
  EXPECT_TRUE(frames_.shown.empty());
  EXPECT_EQ(main_->got, std::vector<std::string>{"1224"});

  // Another publication mode: the buttons stay as the layout has them and clicks only warn.
  ::DestroyWindow(f->GetHWND());
  // IsExpired is still 1, so this shows that the mark alone opens nothing.
  record.ShowAnswerTime = 0;
  context_.writeShared.Current(false)->SetHomework(record);
  f = Open(2);
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(Visible(f, "BtnAnswer"));
  EXPECT_FALSE(Visible(f, "LbDisable"));
  frames_.shown.clear();
  main_->got.clear();
  Click(f, "Comb_c1_qc1_-1_2_2_2_1");
  EXPECT_EQ(frames_.shown, std::vector<std::string>{"warning 答案将在练习结束后公布 3000"});
  EXPECT_TRUE(main_->got.empty());
}

TEST_F(WriteReportTest, APartOpenedFromTheSelectionShowsOnlyItsAnswerButtonAndClosesToTheSelection) {
  auto data = std::make_shared<RWDataStruct::UISharedData>();
  data->mode = WriteMode::kOwnPractice;
  data->homeworkId = "x1";
  data->name = "期中读写";
  // The key limits the report to c1: c2 and e1 drop out of the items and of the score, which
  // leaves 5 of 10.
  data->selectionKey = "c1";
  context_.writeShared.Replace(data);
  CWriteReportFrame* f = Open(8);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Items(f), (std::vector<std::string>{"Comb_c1_qc1_-1_1_1_1_1", "Comb_c1_qc1_-1_2_2_2_1"}));
  for (const char* name : {"BtnReturn", "BtnSubmit", "BtnFinish", "LbDisable", "BtnRevise", "BtnNextMistake"}) {
    EXPECT_FALSE(Visible(f, name)) << name;
  }
  EXPECT_TRUE(Visible(f, "BtnAnswer"));
  EXPECT_EQ(TextOf(f, "LbScore"), "5.00 / 10.00 分");
  // "BtnAnswer" opens the first item's answer view (a part of the selection in a new window).
  main_->got.clear();
  Click(f, "BtnAnswer");
  EXPECT_EQ(main_->got, std::vector<std::string>{"1224 first"});
  main_->got.clear();
  Click(f, "BtnClose");
  EXPECT_EQ(main_->got, std::vector<std::string>{"1255 x1"});
}

TEST_F(WriteReportTest, ASubmittedPaperWithMistakesOffersTheWrongbookAndLeavesForIt) {
  auto data = std::make_shared<RWDataStruct::UISharedData>();
  data->mode = WriteMode::kOwnPractice;
  data->homeworkId = "x1";
  data->name = "期中读写";
  // Flag 4 gives 4 + 8 for a submitted practice, BtnFinish and BtnAnswer; the wrongbook button is
  // offered as well because c1 has a wrong row.
  data->submitted = true;
  context_.writeShared.Replace(data);
  CWriteReportFrame* f = Open(4);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(Visible(f, "BtnWrongbook"));
  EXPECT_TRUE(Visible(f, "BtnFinish"));
  EXPECT_TRUE(Visible(f, "BtnAnswer"));
  main_->got.clear();
  Click(f, "BtnWrongbook");
  // 1228 is also what BtnClose posts, so the report is left first and the wrongbook asked for
  // after it. The fixture only records the messages, so f can still be clicked below.
  EXPECT_EQ(main_->got, (std::vector<std::string>{"1228", "1286 1"}));
  main_->got.clear();
  Click(f, "BtnClose");
  EXPECT_EQ(main_->got, std::vector<std::string>{"1228"});
}

}  // namespace write_report_test
