// The mark-log report: the timer tick, the pool job and the report itself.
#include "client/score_sync/mark_process_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "client/core/thread_pool.h"
#include "client/core/window_messages.h"
#include "client/db/resource_rows.h"
#include "client/score_sync/score_utils.h"
#include "tests/client/server/testutil/score_fixture.h"
#include "tests/platform/win/testutil/fn_window.h"

namespace {

class MarkReportTest : public ScoreFixture {
 protected:
  void SetUp() override {
    ScoreFixture::SetUp();
    main_ = wintest::MakeWindow(&handler_);
    service_->Script("m/data/mark-report", {fake::ServiceReply::Ok("{}")});
  }
  void TearDown() override {
    WaitIdle();
    DestroyWindow(main_);
    CMarkProcessThread::busy = false;
    ScoreFixture::TearDown();
  }
  int AddRow(const char* markType) {
    MarkLogRow row;
    row.RecordStatus = 1;
    row.UploadStatus = 2;
    row.UploadFileID = 3;
    row.MarkCount = 4;
    row.PointCount = 5;
    row.ResultStatus = 6;
    row.UseTime = 7;
    row.MarkType = markType;
    row.AICloudChannel = 8;
    row.AICloudErrCode = 9;
    EXPECT_EQ(CMarkLogTable::saveLog(row, "P1", ""), 1);
    return Int("select max(LogID) from MarkLog");
  }
  // Waits (bounded) for the report job to end, then runs the main window's messages.
  void WaitIdle() {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (CMarkProcessThread::busy.load() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    PumpUntilSettled();
  }
  int Handled(int logId) { return Int("select IsHandled from MarkLog where LogID=" + std::to_string(logId)); }

  wintest::Handler handler_ = [](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == WM_MARK_LOG_HANDLED) {
      CMarkLogTable::setHandled(static_cast<int>(w), static_cast<int>(l));
      return 0;
    }
    return DefWindowProc(h, msg, w, l);
  };
  HWND main_ = nullptr;
};

TEST_F(MarkReportTest, OldestRowIsReportedAndMarkedHandled) {
  MarkLogTick(closing_, main_, services_.requests);
  EXPECT_FALSE(CMarkProcessThread::busy.load()) << "no rows: nothing";
  int first = AddRow("read_sentence");
  int second = AddRow("topic");
  MarkLogTick(closing_, main_, services_.requests);
  WaitIdle();
  EXPECT_EQ(Handled(first), 1);
  EXPECT_EQ(Handled(second), 0);
  std::vector<fake::ServiceCall> calls = service_->Calls("m/data/mark-report");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].ParamNames(),
            (std::vector<std::string>{"sn", "resource_id", "record_status", "upload_status", "upload_file_id",
                                      "mark_count", "point_count", "result_status", "use_time", "system",
                                      "mark_type", "memo", "token", "aicloud_channel", "aicloud_errcode",
                                      "global_client_version"}));
  EXPECT_EQ(calls[0].Param("resource_id"), "R9");
  EXPECT_EQ(calls[0].Param("use_time"), "7");
  EXPECT_NE(calls[0].paramsJson.find("\"upload_file_id\":\"3\""), std::string::npos);
  EXPECT_NE(calls[0].paramsJson.find("\"aicloud_errcode\":9"), std::string::npos) << calls[0].paramsJson;
  EXPECT_NE(Log().find("PostRequest(CMarkProcessThread)"), std::string::npos);
}

TEST_F(MarkReportTest, RefusedReportKeepsTheRowFirstInLine) {
  int row = AddRow("read_sentence");
  service_->Script("m/data/mark-report", {fake::ServiceReply::Error(500, "busy"), fake::ServiceReply::Ok("{}")});
  MarkLogTick(closing_, main_, services_.requests);
  WaitIdle();
  EXPECT_EQ(Handled(row), 0);
  MarkLogTick(closing_, main_, services_.requests);
  WaitIdle();
  EXPECT_EQ(Handled(row), 1);
  EXPECT_EQ(service_->CallCount("m/data/mark-report"), 2);
}

TEST_F(MarkReportTest, AccountWithoutResourceMarksHandledUnsent) {
  ResourceRow resource = resourceRows_.GetCurrentUserInfo();
  resource.ResID = "";
  resourceRows_.SetCurrentUserInfo(resource);
  int row = AddRow("read_sentence");
  MarkLogTick(closing_, main_, services_.requests);
  WaitIdle();
  EXPECT_EQ(Handled(row), 1);
  EXPECT_EQ(service_->CallCount("m/data/mark-report"), 0);
}

TEST_F(MarkReportTest, SwitchClosingAndBusyStopTheTick) {
  int row = AddRow("read_sentence");
  config_.Update([](ProgramConfig& c) { c.PostToServer_Flag = "0"; });
  MarkLogTick(closing_, main_, services_.requests);
  config_.Update([](ProgramConfig& c) { c.PostToServer_Flag = "1"; });
  EXPECT_NE(Log().find("VekGlobal::PostToServer_Flag is closed << "), std::string::npos);
  closing_ = true;
  MarkLogTick(closing_, main_, services_.requests);
  closing_ = false;
  EXPECT_NE(Log().find("OnTimer() IsAppClosing << "), std::string::npos);
  CMarkProcessThread::busy = true;
  MarkLogTick(closing_, main_, services_.requests);
  CMarkProcessThread::busy = false;
  WaitIdle();
  EXPECT_EQ(service_->CallCount("m/data/mark-report"), 0);
  EXPECT_EQ(Handled(row), 0);
}

TEST_F(MarkReportTest, RefusedPostLowersTheBusyFlag) {
  int row = AddRow("read_sentence");
  ThreadPool& pool = VekGlobal::GetThreadPool();
  ASSERT_TRUE(pool.Destroy());
  MarkLogTick(closing_, main_, services_.requests);
  EXPECT_FALSE(CMarkProcessThread::busy.load()) << "later ticks are not stopped";
  ASSERT_TRUE(pool.Create(20, nullptr));
  MarkLogTick(closing_, main_, services_.requests);
  WaitIdle();
  EXPECT_EQ(Handled(row), 1);
}

}  // namespace
