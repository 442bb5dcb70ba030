// The essay window's marking and refresh job against the fake writing routes, on the manual
// clock: request types by variant, the retries and their limit, the pass mark, the service's
// refusals, and what each variant stores.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "client/core/window_openers_front.h"
#include "client/core/job_services.h"
#include "client/core/main_window_record.h"
#include "client/core/main_wnd_records.h"
#include "client/core/vek_global.h"
#include "client/db/essay_table.h"
#include "client/db/resource_tables.h"
#include "client/practice/Essay/essay_prac_frame.h"
#include "client/server/essay_req.h"
#include "tests/client/server/testutil/write_fixture.h"
#include "platform/dui/harness.h"
#include "platform/win/clock.h"
#include "platform/win/process.h"
#include "tools/fakeservice/write_routes.h"

namespace essay_prac_job_test {

using fake::ServiceReply;
using fake::WriteRoutes;

// Records the codes the job closes the loading window with.
class LoadingCodes : public IWindowOpeners {
 public:
  int ShowLoading(HWND, int, int) override { return 0; }
  void CloseTransLayoutFrame() override {}
  int ShowScoreBestTips(HWND, int, double, bool) override { return 0; }
  void ShowWarning(HWND, int, const std::string&, int, int, int) override {}
  void ShowTranslationGuide(HWND) override {}
  int CloseLoading(int code) override {
    std::lock_guard<std::mutex> lock(lock_);
    codes.push_back(code);
    return 0;
  }
  std::vector<int> Codes() {
    std::lock_guard<std::mutex> lock(lock_);
    return codes;
  }
  std::mutex lock_;
  std::vector<int> codes;
};

// A window that records the job's messages and frees their payloads.
class JobSink : public DuiLib::CWindowWnd {
 public:
  static JobSink* Open() {
    auto* s = new JobSink;
    s->Create(nullptr, "JobSink", WS_POPUP, 0, 0, 0, 10, 10);
    return s;
  }
  std::vector<std::string> got;

 protected:
  LPCTSTR GetWindowClassName() const override { return "VekEssayJobSink"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    if (uMsg == 1201) {
      std::unique_ptr<CString> seq(reinterpret_cast<CString*>(wParam));
      got.push_back("1201 " + std::string(seq->GetString()));
    } else if (uMsg == 1199) {
      std::unique_ptr<MainWndTwoTexts> t(reinterpret_cast<MainWndTwoTexts*>(wParam));
      got.push_back("1199 " + std::string(t->first.GetString()) + "|" + t->second.GetString());
    } else if (uMsg == 1266) {
      got.push_back("1266");
    }
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  }
  void OnFinalMessage(HWND) override { delete this; }
};

class EssayJobTest : public WriteFixture {
 protected:
  void SetUp() override {
    WriteFixture::SetUp();
    // The signed-in account of resource "r1" is the active row of the rows the job's request
    // services carry.
    ResourceRow account;
    account.ID = "u1";
    account.ResID = "r1";
    resourceRows_.SetCurrentUserInfo(account);
    win::SetClock(&clock_);
    sink_ = JobSink::Open();
    sinkWindow_.Set(sink_->GetHWND());
    EssayRow essay;
    essay.EssayID = "e1";
    essay.Column = "c";
    essay.MaxScore = 20;
    essay.Draft = "old draft";
    EssayTbl::AddEssay(essay);
    EssayTbl::UpdateDraft("e1", "old draft");
  }
  void TearDown() override {
    ::DestroyWindow(sink_->GetHWND());
    ui_.PumpUntilIdle();
    win::SetClock(nullptr);
    WriteFixture::TearDown();
  }

  // A run of the action for the block, its messages to the sink; the job runs on its own thread
  // and the manual clock moves one second whenever it waits.
  std::shared_ptr<EssayRun> RunJob(int action, const EssayPracParam& param, const char* text = "my essay") {
    auto run = std::make_shared<EssayRun>();
    run->action = action;
    run->param = param;
    run->text = text;
    run->window = sink_->GetHWND();
    run->openers = WindowOpeners(&loading_, &sinkWindow_);
    run->requests = requests_;  // the window's request services, as its maker hands them
    std::atomic<DWORD> thread{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
      thread = GetCurrentThreadId();
      essay_job::Run(*run);
      done = true;
    });
    while (!done) {
      if (thread != 0 && clock_.IsSleeping(thread)) {
        clock_.Advance(1000);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    worker.join();
    ui_.PumpUntilIdle();
    return run;
  }
  static EssayPracParam Free(double maxScore = 20) {
    EssayPracParam p;
    p.Mode = 2;
    p.EssayID = "e1";
    p.MaxScore = maxScore;
    return p;
  }
  static ServiceReply Code(int code) {
    ServiceReply r;
    r.code = code;
    r.body = "{}";
    return r;
  }

  DuiLib::CUiHarness ui_;
  win::ManualClock clock_{1'000'000};
  LoadingCodes loading_;
  JobSink* sink_ = nullptr;
  MainWindowRecord sinkWindow_;  // the run's main window: the sink
};

TEST_F(EssayJobTest, ExamEssayIsRecognisedAsPracticeAndMarkedAsAnExam) {
  EssayPracParam p = Free();
  p.Mode = 1;
  p.ExamID = "x1";
  routes_->ScriptPolls({WriteRoutes::PollReply(0, "s-9", "", 17)});
  auto run = RunJob(1, p, "line one\r\nline two");
  EXPECT_EQ(run->code, 0);
  EXPECT_EQ(loading_.Codes(), std::vector<int>{0});
  EXPECT_EQ(routes_->Calls("m/composition/recognize").back().Param("resource_id"), "r1");
  const fake::ServiceCall mark = routes_->Calls("m/composition/mark").back();
  EXPECT_EQ(mark.Param("exam_id"), "x1");
  EXPECT_FALSE(mark.HasParam("homework_id"));
  EXPECT_EQ(mark.Param("text"), "<P>line one</P><P>line two</P>");
  EXPECT_TRUE(run->marked);
  EXPECT_EQ(run->SeqID, "s-9");
  EXPECT_DOUBLE_EQ(run->Point, 17);
  EXPECT_EQ(sink_->got, std::vector<std::string>{"1201 s-9"});
  EXPECT_EQ(Text("select Point||'|'||round(AvgPoint,2) from essay where EssayID='e1'"), "17.0|0.85");
  EXPECT_EQ(routes_->CallCount("m/mistake/update"), 1);
  const fake::ServiceCall mistake = routes_->Calls("m/mistake/update").back();
  EXPECT_EQ(mistake.Param("composition_id"), "e1");
  EXPECT_EQ(mistake.Param("exam_id"), "x1");
  EXPECT_EQ(mistake.Param("type"), "2");
  // The account's resource id, not the login token.
  EXPECT_EQ(mistake.Param("resource_id"), "r1");
}

TEST_F(EssayJobTest, FivePollFailuresEndTheRunWithOneSequenceId) {
  routes_->ScriptPolls({WriteRoutes::PollReply(-1)});
  auto run = RunJob(1, Free());
  EXPECT_EQ(run->code, -1);
  EXPECT_EQ(loading_.Codes(), std::vector<int>{-1});
  const auto marks = routes_->Calls("m/composition/mark");
  ASSERT_EQ(marks.size(), 5u);
  for (const auto& m : marks) EXPECT_EQ(m.Param("sequence_id"), "seq-1");
  EXPECT_EQ(routes_->CallCount("m/composition/recognize"), 1);
  EXPECT_NE(Log().find("essay mark fail, exceed retry, essay_id:e1"), std::string::npos);
  EXPECT_FALSE(run->marked);
  EXPECT_TRUE(sink_->got.empty());
}

TEST_F(EssayJobTest, PassMarkIsSixtyPercentOfTheMaximum) {
  const struct {
    double maximum, score;
    int code;
  } cases[] = {{20, 12, 0}, {20, 11.9, -4}, {20, 20, 0}, {0, 7, 0}};
  for (const auto& c : cases) {
    routes_->ScriptPolls({WriteRoutes::PollReply(0, "s", "", c.score)});
    auto run = RunJob(1, Free(c.maximum));
    EXPECT_EQ(run->code, c.code) << c.maximum << " " << c.score;
    EXPECT_TRUE(run->marked);
    EXPECT_NEAR(std::stod(Text("select Point from essay where EssayID='e1'")), c.score, 1e-4);
  }
}

TEST_F(EssayJobTest, ServiceRefusalsGiveTheirCodes) {
  // The essay does not fit the task: the service's message comes back.
  routes_->ScriptPolls({WriteRoutes::PollReply(0, "mismatch", "跑题了")});
  auto run = RunJob(1, Free());
  EXPECT_EQ(run->code, -3);
  EXPECT_EQ(run->mismatchMsg, "跑题了");
  EXPECT_EQ(routes_->PollCount(), 1);

  // Already corrected by the teacher.
  routes_->Script("m/composition/mark", {Code(91009)});
  run = RunJob(1, Free());
  EXPECT_EQ(run->code, -2);

  // The login is no longer valid: the main window is told, nothing is stored.
  Exec("update essay set Point=3 where EssayID='e1'");
  routes_->Script("m/composition/mark", {Code(91007)});
  sink_->got.clear();
  run = RunJob(1, Free());
  EXPECT_EQ(run->code, -1000);
  EXPECT_EQ(loading_.Codes().back(), -1000);
  EXPECT_EQ(sink_->got, std::vector<std::string>{"1266"});
  EXPECT_EQ(Text("select Point from essay where EssayID='e1'"), "3.0");
  EXPECT_FALSE(run->marked);
}

TEST_F(EssayJobTest, RefreshStoresTheLatestMarkByVariant) {
  // A homework the teacher marks fetches nothing; the draft goes and the window's sequence id is
  // kept.
  auto hw = std::make_shared<EssayHwRow>();
  hw->HomeworkID = "h1";
  hw->EssayID = "e1";
  hw->Draft = "hw draft";
  EssayTbl::AddExRow(hw);
  EssayPracParam p = Free();
  p.Mode = 0;
  p.HomeworkID = "h1";
  p.HomeworkType = 3;
  p.SeqID = "s-hw";
  auto run = RunJob(2, p);
  EXPECT_EQ(routes_->CallCount("m/composition/history"), 0);
  EXPECT_EQ(Text("select Draft||'|'||SeqID from Essay_HW where HomeworkID='h1'"), "|s-hw");
  EXPECT_EQ(loading_.Codes(), std::vector<int>{0});

  // Free practice: the stored draft is emptied and the list told.
  routes_->Script("m/composition/history",
                  {ServiceReply::Ok(R"({"detail":[{"seq_id":"s-5","point":17,"avg_point":0.85,"total_point":20}]})")});
  p = Free();
  p.SeqID = "s-5";
  run = RunJob(2, p);
  EXPECT_TRUE(run->scoresFetched);
  EXPECT_DOUBLE_EQ(run->MaxScore, 20);
  EXPECT_EQ(Text("select Draft||'|'||Point||'|'||SeqID from essay where EssayID='e1'"), "|17.0|s-5");
  EXPECT_EQ(sink_->got, std::vector<std::string>{"1199 e1|"});
}

TEST_F(EssayJobTest, RefreshWithoutHistoryGivesUpAfterThirtyOneRequests) {
  auto run = RunJob(2, Free());
  EXPECT_EQ(routes_->CallCount("m/composition/history"), 31);
  EXPECT_FALSE(run->scoresFetched);
  EXPECT_EQ(Text("select Draft from essay where EssayID='e1'"), "old draft");
  EXPECT_EQ(loading_.Codes(), std::vector<int>{0});
  EXPECT_TRUE(sink_->got.empty());
}

}  // namespace essay_prac_job_test
