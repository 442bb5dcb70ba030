// The use-time keeper's stop: the time stored (capped at the limit), stops of another or an
// invalid id, a new start stopping the homework still timed, and the report's attempts.
#include "client/server/homework_use_time.h"

#include <chrono>
#include <thread>

#include "client/core/homework_time.h"
#include "client/core/time_util.h"
#include "client/db/db_util.h"
#include "client/server/testutil/net_fixture.h"

namespace {

using fake::ServiceReply;

class HomeworkUseTimeTest : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    VekGlobal::SetToken("tok-u");
    HomeworkUseTime::Install();
    service_->Script("m/homework/set-use-time", {ServiceReply::Ok("{}")});
  }
  void TearDown() override {
    CHomeworkTime::Instance()->SetEndSink(nullptr);
    CHomeworkTime::Instance()->BeginTiming("", "", 0);
    NetFixture::TearDown();
  }
  void Row(const char* id, int useTime, int limit) {
    ASSERT_EQ(Exec(dbutil::Sql("insert into homeworklist(HomeworkID, Use_time, Limit_time, ResID) values(%Q, %d, %d, 'r-%q')",
                               id, useTime, limit, id)),
              1);
  }
  // Timing as if it began `ago` seconds back from the stored use time.
  static void TimedFor(const char* id, int stored, int ago) {
    const auto now = static_cast<std::int64_t>(CTimeUtil::GetTickMs(false));
    CHomeworkTime::Instance()->BeginTiming(id, CString("r-") + id, now - stored - ago);
  }
  static int UseTime(const char* id) { return HomeworkList::GetHomework(id).UseTime; }
  bool WaitForReports(int count) {
    for (int i = 0; i < 200 && service_->CallCount("m/homework/set-use-time") < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return service_->CallCount("m/homework/set-use-time") >= count;
  }
};

TEST_F(HomeworkUseTimeTest, StopStoresTheWholeTimeCappedAtTheLimit) {
  Row("A", 100, 0);
  Row("L", 100, 120);
  TimedFor("A", 100, 50);
  CHomeworkTime::Instance()->SetEnd("A", true, false, false);
  EXPECT_GE(UseTime("A"), 150);
  EXPECT_LE(UseTime("A"), 152);  // a loaded machine's seconds
  EXPECT_EQ(CHomeworkTime::Instance()->TimedHomework(), "");
  EXPECT_TRUE(CHomeworkTime::Instance()->LastReset());
  TimedFor("L", 100, 50);
  CHomeworkTime::Instance()->SetEnd("L", false, true, false);
  EXPECT_EQ(UseTime("L"), 120);
  EXPECT_EQ(HomeworkList::GetHomework("L").LastUseTime, 120);
  EXPECT_EQ(service_->CallCount("m/homework/set-use-time"), 0);  // not asked to send
}

TEST_F(HomeworkUseTimeTest, StopOfAnotherOrAnInvalidIdStoresNothing) {
  Row("A", 10, 0);
  TimedFor("A", 10, 5);
  CHomeworkTime* keeper = CHomeworkTime::Instance();
  const std::int64_t before = keeper->LastEnd();
  keeper->SetEnd("B", true, false, true);
  EXPECT_EQ(keeper->TimedHomework(), "A");  // timing goes on
  EXPECT_EQ(UseTime("A"), 10);
  EXPECT_GE(keeper->LastEnd(), before);     // the end moment moved all the same
  EXPECT_TRUE(keeper->LastReset());
  for (const char* id : {"0", ""}) {
    keeper->SetEnd(id, false, false, true);
    EXPECT_EQ(keeper->TimedHomework(), "A");
  }
  EXPECT_TRUE(keeper->LastReset());  // invalid ids touch nothing
  keeper->SetEnd("A", false, false, false);
  EXPECT_GE(UseTime("A"), 15);
  keeper->SetEnd("A", false, false, true);  // nothing timed any more
  EXPECT_EQ(service_->CallCount("m/homework/set-use-time"), 0);
}

TEST_F(HomeworkUseTimeTest, ANewStartStopsAndReportsTheHomeworkStillTimed) {
  Row("A", 40, 0);
  Row("B", 0, 0);
  TimedFor("A", 40, 20);
  CHomeworkTime::Instance()->SetBegin("B", false, false);
  EXPECT_EQ(CHomeworkTime::Instance()->TimedHomework(), "B");
  EXPECT_GE(UseTime("A"), 60);
  ASSERT_TRUE(WaitForReports(1));
  const fake::ServiceCall call = service_->Calls("m/homework/set-use-time").back();
  EXPECT_EQ(call.Param("homework_id"), "A");  // the stopped homework, though B is timed now
  EXPECT_EQ(call.Param("resource_id"), "r-A");
  EXPECT_EQ(call.Param("reset"), "0");
  EXPECT_GE(std::stoi(call.Param("use_time")), 60);
  EXPECT_EQ(call.Param("version"), "2");
  EXPECT_EQ(call.Param("token"), "tok-u");
}

TEST_F(HomeworkUseTimeTest, ReportRetriesOnlyWhileNothingComesBack) {
  service_->Script("m/homework/set-use-time", {ServiceReply::Error(500, "busy")});
  EXPECT_EQ(HomeworkUseTime::SendUseTime("A", "r", 5, false), 1);
  server_.Stop();  // nothing answers any more
  EXPECT_EQ(HomeworkUseTime::SendUseTime("A", "r", 5, false), 3);
}

}  // namespace
