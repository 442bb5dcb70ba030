// The read-write practice window's answer time on the manual clock: a homework's clock counting
// the time used or left ("LeftTime", timer 1054), the limit passing (a dialog in front closed,
// the answer sheet left, 1236), the automatic submission with its retry question and its ends
// (report, tab, expired homework), the pending RW_Result_Ex answers submitted at open, and the
// time used stored at close.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/client/app/testutil/app_test_support.h"
#include "client/core/window_openers_front.h"
#include "client/core/product_texts.h"
#include "client/core/window_messages.h"
#include "tests/client/practice/Write/testutil/write_window_fixture.h"
#include "client/practice/Write/write_item_frame.h"
#include "client/practice/Write/write_shared_data.h"
#include "platform/dui/harness.h"

[[maybe_unused]] static ::testing::Environment* const kTimeIsolated =
    ::testing::AddGlobalTestEnvironment(new apptest::IsolatedUserFolders);

namespace write_item_time_test {

using namespace DuiLib;
using fake::ServiceReply;

TEST(WriteItemTime, LabelTextOfTheTimeLeftOrUsed) {
  const struct {
    int limit, used;
    const char* text;
  } cases[] = {
      {0, 0, "00:00"}, {0, 75, "01:15"}, {0, 3600, "60:00"}, {-5, 61, "01:01"},
      {600, 0, "10:00"}, {600, 599, "00:01"}, {600, 600, "00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CWriteItemFrame::AnswerTimeText(c.limit, c.used), c.text) << c.limit << " " << c.used;
  }
}

class WriteItemTimeTest : public writetest::WriteWindowFixture {
 protected:
  void SetUp() override {
    WriteWindowFixture::SetUp();
    service_->Script("m/homework/submit", {ServiceReply::Ok("{}")});
  }
  void TearDown() override {
    while (HWND w = ::FindWindow(CWriteItemFrame::kClassName, nullptr)) ::DestroyWindow(w);
    Pump();
    WriteWindowFixture::TearDown();
  }
  // Homework h1 (no pages) with its row and the shared record of that limit and time used.
  CWriteItemFrame* OpenHomework(int limit, int used = 0) {
    Exec("insert or replace into HomeworkList(HomeworkID, Limit_time, Use_time, Point) values('h1', " +
         std::to_string(limit) + ", " + std::to_string(used) + ", 7.5)");
    auto data = std::make_shared<RWDataStruct::UISharedData>();
    data->mode = WriteMode::kHomework;
    data->homeworkId = "h1";
    tag_HomeworkItem record;
    record.HomeworkID = "h1";
    record.Name = "Unit 3 读写";
    record.LimitTime = limit;
    record.UseTime = used;
    data->SetHomework(record);
    context_.writeShared.Replace(data);
    CWindowWnd* made = context_.openers.OpenWriteItem(0);
    auto* frame = made != nullptr ? dynamic_cast<CWriteItemFrame*>(made) : nullptr;
    Pump();
    return frame;
  }
  // One second of the clock.
  void Tick() {
    ui_.Clock().Advance(1000);
    Pump();
  }
  static std::string LeftTime(CWriteItemFrame* f) {
    CControlUI* label = f->PaintManager().FindControl("LeftTime");
    return label != nullptr ? std::string(label->GetText()) : "<missing>";
  }
  int UseTime() { return context_.writeShared.Current(false)->homework->UseTime; }
  // Runs `work` with the manual clock moving 5 ms for every real millisecond: the two-second
  // pause of the time-up ends by its own time-out, and the workers closing the loading window
  // (which wait on the clock between their tries) get through.
  template <typename Work>
  void WithClockRunning(Work work) {
    std::atomic<bool> done{false};
    std::thread driver([&] {
      while (!done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ui_.Clock().Advance(5);
      }
    });
    work();
    done = true;
    driver.join();
    Pump();
  }
  // The clock runs until the window's own time-up handling has posted its end to the main window.
  void RunUntilPosted() {
    WithClockRunning([this] { EXPECT_TRUE(PumpUntil([this] { return !main_->got.empty(); })); });
  }
  static HWND PlainWindow(const std::string& title) {
    WNDCLASS wc{};
    wc.lpfnWndProc = &::DefWindowProc;
    wc.lpszClassName = "WriteTimeFront";
    ::RegisterClass(&wc);
    return ::CreateWindowEx(0, "WriteTimeFront", title.c_str(), WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                            nullptr);
  }

  DuiLib::CUiHarness ui_;
};

TEST_F(WriteItemTimeTest, WithoutALimitTheUsedTimeCountsUpAndNothingIsSubmitted) {
  CWriteItemFrame* f = OpenHomework(0, 70);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(LeftTime(f), "01:10") << "shown at open";
  EXPECT_TRUE(f->AnswerClockRunning());
  EXPECT_TRUE(frames_.shown.empty()) << "no limit, no notice";
  Tick();
  EXPECT_EQ(LeftTime(f), "01:10");
  for (int i = 0; i < 120; ++i) Tick();
  EXPECT_EQ(LeftTime(f), "03:10");
  EXPECT_EQ(UseTime(), 191);
  EXPECT_TRUE(f->AnswerClockRunning());
  EXPECT_EQ(routes_->CallCount("m/exam/sync") + service_->CallCount("m/homework/submit"), 0);
  EXPECT_TRUE(main_->got.empty());
}

TEST_F(WriteItemTimeTest, ALimitCountsDownToZeroThenTheClockStopsAndTheTimeIsUp) {
  CWriteItemFrame* f = OpenHomework(600);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(frames_.shown, std::vector<std::string>{"limit-tip h1"});
  Tick();
  EXPECT_EQ(LeftTime(f), "10:00");
  for (int i = 2; i <= 601; ++i) {
    ui_.Clock().Advance(1000);
    Pump();
  }
  EXPECT_EQ(LeftTime(f), "00:00");
  EXPECT_TRUE(f->AnswerClockRunning());
  EXPECT_TRUE(main_->got.empty());
  // Tick 602: the clock stops at the limit and the window hands the paper in.
  frames_.shown.clear();
  ui_.Clock().Advance(1000);
  WithClockRunning([] { Pump(); });
  EXPECT_FALSE(f->AnswerClockRunning());
  EXPECT_EQ(UseTime(), 600);
  EXPECT_EQ(service_->CallCount("m/homework/submit"), 1);
  EXPECT_EQ(service_->Calls("m/homework/submit").back().Param("use_time"), "600");
  EXPECT_EQ(frames_.shown, std::vector<std::string>{"limit-reached"});
  EXPECT_EQ(main_->got, std::vector<std::string>{"1226 first then 1230/4"});
  // More time changes nothing.
  Tick();
  EXPECT_EQ(service_->CallCount("m/homework/submit"), 1);
  // The submitted paper starts its next attempt from zero.
  ::DestroyWindow(f->GetHWND());
  Pump();
  EXPECT_EQ(Text("select Use_time from HomeworkList where HomeworkID='h1'"), "0");
}

TEST_F(WriteItemTimeTest, TheLimitPassingClosesADialogInFrontButLeavesTheAnswerSheet) {
  const std::string product = ProductTexts::Name().str();
  const struct {
    std::string title;
    bool closed;
  } cases[] = {{"提示", true}, {product + CWriteItemFrame::kSheetTitleSuffix, false}};
  for (const auto& c : cases) {
    CWriteItemFrame* f = OpenHomework(5, 6);
    ASSERT_NE(f, nullptr);
    HWND front = PlainWindow(c.title);
    ::SetForegroundWindow(front);
    ASSERT_EQ(::GetActiveWindow(), front);
    f->OnAnswerTimeTick();
    EXPECT_FALSE(f->AnswerClockRunning());
    EXPECT_EQ(UseTime(), 5);
    MSG msg;
    EXPECT_TRUE(::PeekMessage(&msg, f->GetHWND(), WM_WRITE_TIME_UP, WM_WRITE_TIME_UP, PM_REMOVE)) << c.title;
    Pump();
    EXPECT_EQ(!::IsWindow(front), c.closed) << c.title;
    if (::IsWindow(front)) ::DestroyWindow(front);
    ::DestroyWindow(f->GetHWND());
    Pump();
  }
}

TEST_F(WriteItemTimeTest, TimeUpRetriesAFailedSubmissionUntilTheStudentGivesUpOrItExpired) {
  const struct {
    const char* name;
    std::vector<ServiceReply> replies;
    std::vector<int> answers;  // the retry question's answers
    std::vector<std::string> shown;
    std::vector<std::string> posted;
    int submits;
  } cases[] = {
      {"retried once, then in",
       {ServiceReply::Error(500, "x"), ServiceReply::Ok("{}")},
       {1},
       {"confirm {g 1}作答时间耗尽，自动提交失败\n请检查网络{/g}", "limit-reached"},
       {"1226 first then 1230/4"},
       2},
      {"given up",
       {ServiceReply::Error(500, "x")},
       {1, 0},
       {"confirm {g 1}作答时间耗尽，自动提交失败\n请检查网络{/g}", "confirm {g 1}作答时间耗尽，自动提交失败\n请检查网络{/g}"},
       {"1228"},
       2},
      {"expired", {ServiceReply::Error(91007, "x")}, {}, {}, {"1266"}, 1},
  };
  for (const auto& c : cases) {
    service_->Script("m/homework/submit", c.replies);
    const int before = service_->CallCount("m/homework/submit");
    frames_.shown.clear();
    frames_.answers = c.answers;
    main_->got.clear();
    // Limit 5 s with 6 used: the first tick finds the time up.
    CWriteItemFrame* f = OpenHomework(5, 6);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(frames_.shown, std::vector<std::string>{"limit-tip h1"});
    frames_.shown.clear();
    RunUntilPosted();
    EXPECT_EQ(frames_.shown, c.shown) << c.name;
    EXPECT_EQ(main_->got, c.posted) << c.name;
    EXPECT_EQ(service_->CallCount("m/homework/submit") - before, c.submits) << c.name;
    // Only a paper that went in stores a use time of 0.
    ::DestroyWindow(f->GetHWND());
    Pump();
    EXPECT_EQ(Text("select Use_time from HomeworkList where HomeworkID='h1'"), !c.posted.empty() && c.posted[0] == "1226 first then 1230/4" ? "0" : "5")
        << c.name;
    context_.writeShared.Current(true);
  }
}

TEST_F(WriteItemTimeTest, PendingAnswersAreSubmittedAtOpenThenTheNoticeAndTheReportWithoutTheClock) {
  auto pending = [] {
    Exec("insert into RW_Result_Ex (HomeworkID,CombID,QuesID,Input,CTime,[Order],IsHandled,Point) "
         "values ('h1','c1','q1','[{\"value\":\"went\"}]','2030-01-01 00:00:00','1',0,2)");
  };
  // The sync fails: the window stays on its page without the clock, the row stays pending.
  pending();
  routes_->Script("m/exam/sync", {ServiceReply::Error(500, "x")});
  CWriteItemFrame* f = nullptr;
  WithClockRunning([&] { f = OpenHomework(600, 30); });
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->AnswerClockRunning());
  EXPECT_TRUE(main_->got.empty());
  EXPECT_EQ(service_->CallCount("m/homework/submit"), 0);
  EXPECT_EQ(Text("select count(*) from RW_Result_Ex where HomeworkID='h1' and IsHandled=0"), "1");
  ::DestroyWindow(f->GetHWND());
  Pump();
  EXPECT_EQ(Text("select Use_time from HomeworkList where HomeworkID='h1'"), "30");
  EXPECT_EQ(Text("select count(*) from RW_Result_Ex where HomeworkID='h1'"), "1");

  // The sync and the submission go through: the notice, the report, no clock; closing deletes
  // the handled rows and stores 0.
  routes_->Script("m/exam/sync", {});
  WithClockRunning([&] { f = OpenHomework(600, 30); });
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->AnswerClockRunning());
  EXPECT_EQ(frames_.shown, std::vector<std::string>{"limit-reached"});
  EXPECT_EQ(main_->got, std::vector<std::string>{"1226 first then 1230/4"});
  const auto syncs = routes_->Calls("m/exam/sync");
  ASSERT_FALSE(syncs.empty());
  EXPECT_NE(syncs.back().Param("detail").find("went"), std::string::npos);
  EXPECT_EQ(service_->CallCount("m/homework/submit"), 1);
  EXPECT_TRUE(context_.writeShared.Current(false)->submitted);
  EXPECT_EQ(Text("select IsHandled from RW_Result_Ex where HomeworkID='h1'"), "1");
  Tick();
  EXPECT_EQ(UseTime(), 30) << "no clock";
  ::DestroyWindow(f->GetHWND());
  Pump();
  EXPECT_EQ(Text("select count(*) from RW_Result_Ex where HomeworkID='h1'"), "0");
  EXPECT_EQ(Text("select Use_time from HomeworkList where HomeworkID='h1'"), "0");
}

}  // namespace write_item_time_test
