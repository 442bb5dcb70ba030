// The read-write answer view and the correction of a mistake on the program's window factory
// against the fake writing and wrongbook routes: paging without collecting (next stays on the
// last page), where closing goes by mode, mistake kind and correction, "BtnRevise" by mode, and
// the practice window's correction submit (its outcome, and an expired homework stopping it
// before anything is sent).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/client/app/testutil/app_test_support.h"
#include "client/core/window_openers_front.h"
#include "client/core/product_texts.h"
#include "client/core/window_messages.h"
#include "tests/client/practice/Write/testutil/write_exam_fixture.h"
#include "tests/client/practice/Write/testutil/write_window_fixture.h"
#include "client/practice/Write/write_result_item_frame.h"
#include "client/practice/Write/write_shared_data.h"

// Drives the read-write item window through the window factory and judges it by two records: the
// messages in main_->got and the service calls counted by routes_. A case first stores exam x1,
// then puts a shared record into context_.writeShared, and after that opens the window, which
// shows the paper and mode found there. Clicks and posted page answers then move it on. Because
// the shared record outlives a window, the table-driven cases replace it before opening the next
// one and clear main_->got so that just the click under test is compared.
[[maybe_unused]] static ::testing::Environment* const kResultIsolated =
    ::testing::AddGlobalTestEnvironment(new apptest::IsolatedUserFolders);

namespace write_result_item_test {

using namespace DuiLib;
using fake::ServiceReply;
using writetest::CombSpec;
using writetest::EssaySpec;

class WriteResultItemTest : public writetest::WriteWindowFixture {
 protected:
  // FindWindow yields one window at a time, so the loop goes on until no window of the class is
  // left. Pumping before the base teardown lets messages still queued run while the fixture's
  // objects exist.
  void TearDown() override {
    while (HWND w = ::FindWindow(CWriteItemFrame::kClassName, nullptr)) ::DestroyWindow(w);
    Pump();
    WriteWindowFixture::TearDown();
  }
  static void StoreExam(bool withComposition) {
    std::vector<EssaySpec> essays;
    // The composition is a page of its own: with it the paper has three pages (c1, c2, e1),
    // without it two.
    if (withComposition) essays.push_back(EssaySpec{"e1", "写作", "My Day", 20, "My day.", "s1", 12});
    writetest::StoreExam("x1", "期中读写", {CombSpec{"c1", "阅读", "阅读理解", 10, 2, 1, 5}, CombSpec{"c2", "写作", "完形填空", 4, 1}},
                         essays);
  }
  // The shared paper by mode; in mode 2 a mistake of that kind, submitted or not.
  void Share(int mode, int kind = 2, bool submitted = false) {
    auto data = std::make_shared<RWDataStruct::UISharedData>();
    data->mode = static_cast<WriteMode>(mode);
    data->homeworkId = "x1";
    data->name = "期中读写";
    data->submitted = submitted;
    // The mistake detail exists in mode 2 and stays null in other modes, so a case that reads
    // data->mistake has to share mode 2.
    if (mode == 2) {
      data->mistake = std::make_shared<RWDataStruct::UISharedData::MistakeDetail>();
      data->mistake->kind = kind;
    }
    context_.writeShared.Replace(data);
  }
  // Kind 1 yields the answer view and kind 0 the window that submits a correction. The first page
  // message is sent, not posted, so it has been handled before Pump runs the rest of the queue. A
  // null result covers both a refused opening and a window of another type.
  CWriteItemFrame* Open(int kind) {
    CWindowWnd* made = context_.openers.OpenWriteItem(kind);
    auto* frame = made != nullptr ? dynamic_cast<CWriteItemFrame*>(made) : nullptr;
    if (frame != nullptr) ::SendMessage(frame->GetHWND(), WM_WRITE_FIRST_PAGE, 0, 0);
    Pump();
    return frame;
  }
  static void PageAnswers(CWriteItemFrame* f, const std::string& json) {
    // The message is posted and handled after this helper has returned, so it carries a heap copy
    // with its terminating zero instead of a pointer into json. The helper keeps no pointer to the
    // copy and does not free it.
    char* copy = new char[json.size() + 1];
    std::memcpy(copy, json.c_str(), json.size() + 1);
    ::PostMessage(f->GetHWND(), WM_PC_REG, reinterpret_cast<WPARAM>(copy), 0);
  }
};

TEST_F(WriteResultItemTest, PagesWithoutCollectingAndStaysOnTheLastPage) {
  StoreExam(true);
  Share(1);
  CWriteItemFrame* f = Open(1);
  ASSERT_NE(f, nullptr);
  ASSERT_NE(dynamic_cast<CWriteResultItemFrame*>(f), nullptr);
  char title[256] = {};
  ::GetWindowText(f->GetHWND(), title, sizeof title);
  EXPECT_EQ(std::string(title), ProductTexts::Name().str() + CWriteResultItemFrame::kTitleSuffix);
  EXPECT_EQ(f->PageCount(), 3);
  // Three clicks on three pages: the index goes 0, 1, 2 and the last click leaves it at 2. The
  // index counts from zero, the label from one, hence "3/3".
  for (int i = 0; i < 3; ++i) Click(f, "BtnNextItem");
  EXPECT_EQ(f->PageIndex(), 2u);
  EXPECT_EQ(TextOf(f, "SelectIdxTxt"), "3/3");
  EXPECT_FALSE(f->PaintManager().FindControl("BtnNextItem")->IsEnabled());
  EXPECT_TRUE(main_->got.empty()) << "no answer sheet from the last page";
  EXPECT_EQ(routes_->CallCount("m/exam/sync"), 0) << "nothing collected";
  Click(f, "BtnPrevItem");
  EXPECT_EQ(f->PageIndex(), 1u);
  // "BtnRevise" outside correction mode does nothing.
  Click(f, "BtnRevise");
  EXPECT_TRUE(main_->got.empty());
}

TEST_F(WriteResultItemTest, ClosingGoesToTheReportOrBackToTheTabByModeKindAndCorrection) {
  StoreExam(false);
  const struct {
    const char* name;
    int mode, kind;
    bool submitted;
    // Messages expected from the close click, in order. A chapter mistake (kind 1) returns to the
    // report until it is corrected and then leaves with two messages; kind 2 goes back to the tab
    // even before correction.
    std::vector<std::string> posted;
    const char* title;
  } cases[] = {
      {"own practice", 1, 0, false, {"1226 raise"}, "期中读写"},
      {"chapter mistake before correction", 2, 1, false, {"1226 raise"}, "错题详情"},
      {"chapter mistake corrected", 2, 1, true, {"1228", "1286 1"}, "错题订正"},
      {"other mistake before correction", 2, 2, false, {"1228"}, "错题详情"},
  };
  for (const auto& c : cases) {
    Share(c.mode, c.kind, c.submitted);
    CWriteItemFrame* f = Open(1);
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_EQ(TextOf(f, "ItemName"), c.title) << c.name;
    // Opening may post messages of its own; clearing here leaves just those of the close click to
    // compare.
    main_->got.clear();
    Click(f, "BtnClose");
    EXPECT_EQ(main_->got, c.posted) << c.name;
    ::DestroyWindow(f->GetHWND());
    Pump();
  }
}

TEST_F(WriteResultItemTest, ReviseInCorrectionModeOpensThePracticeWindowAgain) {
  StoreExam(false);
  Share(2, 2, true);
  // Set on the live shared record before the window opens, since the buttons checked below are
  // chosen from it: an uncorrected mistake offers "BtnRevise" and hides "BtnNextMistake".
  context_.writeShared.Current(false)->mistake->notCorrected = true;
  CWriteItemFrame* f = Open(1);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->PaintManager().FindControl("BtnRevise")->IsVisible());
  EXPECT_FALSE(f->PaintManager().FindControl("BtnNextMistake")->IsVisible());
  main_->got.clear();
  Click(f, "BtnRevise");
  EXPECT_EQ(main_->got, std::vector<std::string>{"1223 first close"});
  // Share set this flag to true, so the click itself must have reset it; otherwise the reopened
  // practice window would find a paper already submitted.
  EXPECT_FALSE(context_.writeShared.Current(false)->submitted);
}

TEST_F(WriteResultItemTest, TheCorrectionSubmitTakesItsOutcomeAndAnExpiredHomeworkSendsNothing) {
  StoreExam(false);
  const struct {
    const char* name;
    int correctCount;
    bool notCorrected;
  } cases[] = {{"corrected", 1, false}, {"nothing corrected", 0, true}};
  for (const auto& c : cases) {
    Share(2, 2);
    // The service's count decides the outcome: 1 corrected leaves notCorrected false, 0 sets it.
    // Both rows count as submitted and post the same message, so the flag is what tells them
    // apart.
    routes_->Mistakes().SetCorrectCount(c.correctCount);
    CWriteItemFrame* f = Open(0);
    ASSERT_NE(f, nullptr);
    main_->got.clear();
    // The answer id joins combination, question and item order: c1, qc1, item 2.
    PageAnswers(f, R"([{"id":"c1_qc1_2","answer":[{"value":"went"}]}])");
    Click(f, "BtnSubmitMisNoChapter");
    EXPECT_EQ(main_->got, std::vector<std::string>{"1224 first then 1288/0"}) << c.name;
    const auto data = context_.writeShared.Current(false);
    EXPECT_TRUE(data->submitted) << c.name;
    EXPECT_EQ(data->mistake->notCorrected, c.notCorrected) << c.name;
    ::DestroyWindow(f->GetHWND());
    Pump();
  }

  // 91007 while the corrected answers are kept: 1266, and no correction goes out.
  Share(2, 2);
  routes_->Script("m/exam/sync", {ServiceReply::Error(91007, "x")});
  CWriteItemFrame* f = Open(0);
  ASSERT_NE(f, nullptr);
  main_->got.clear();
  // The two submits above may already have called this route, so the count is compared with its
  // value here and not with zero.
  const int updates = routes_->CallCount("m/mistake/update");
  PageAnswers(f, R"([{"id":"c1_qc1_2","answer":[{"value":"gone"}]}])");
  Click(f, "BtnSubmitMisNoChapter");
  EXPECT_EQ(main_->got, std::vector<std::string>{"1266"});
  EXPECT_EQ(routes_->CallCount("m/mistake/update"), updates);
}

}  // namespace write_result_item_test
