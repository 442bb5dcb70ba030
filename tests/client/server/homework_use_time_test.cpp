// The use-time keeper's stop on the manual clock: the time stored (capped at the limit, 0 when the
// clock went back), stops of another or an invalid id, a new start stopping the homework still
// timed, the report carrying the stopped homework, and the report's attempts.
#include "client/server/homework_use_time.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "client/core/homework_time.h"
#include "client/core/thread_pool.h"
#include "client/db/db_util.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "platform/win/clock.h"

namespace {

using fake::ServiceReply;

constexpr std::uint64_t kStartMs = 5'000'000;

class HomeworkUseTimeTest : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    win::SetClock(&clock_);
    session_.SetToken("tok-u");
    HomeworkUseTime::Install(requests_, keeper_);
    service_->Script("m/homework/set-use-time", {ServiceReply::Ok("{}")});
  }
  void TearDown() override {
    win::SetClock(nullptr);
    NetFixture::TearDown();
  }
  void Row(const char* id, int useTime, int limit) {
    ASSERT_EQ(Exec(dbutil::Sql("insert into homeworklist(HomeworkID, Use_time, Limit_time, ResID) values(%Q, %d, %d, 'r-%q')",
                               id, useTime, limit, id)),
              1);
  }
  void Seconds(std::int64_t s) { clock_.Set(static_cast<std::uint64_t>(static_cast<std::int64_t>(clock_.NowMs()) + s * 1000)); }
  static int UseTime(const char* id) { return HomeworkList::GetHomework(id).UseTime; }
  bool WaitForReports(int count) {
    for (int i = 0; i < 400 && service_->CallCount("m/homework/set-use-time") < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return service_->CallCount("m/homework/set-use-time") >= count;
  }

  win::ManualClock clock_{kStartMs};
  // The test's own keeper, the stop installed as its end sink.
  CHomeworkTime keeper_;
};

TEST_F(HomeworkUseTimeTest, StopStoresTheWholeTimeCappedAtTheLimit) {
  struct Case {
    const char* id;
    int stored, limit;
    int spent;  // seconds on the clock between start and stop (negative: the clock went back)
    bool alsoLast;
    int expected;
  };
  const Case cases[] = {
      {"A", 100, 0, 50, false, 150},   // on from the stored time
      {"L", 100, 120, 50, true, 120},  // capped at the limit
      {"U", 50, 120, 30, false, 80},    // under its limit
      {"K", 100, 120, -150, false, 0},  // a clock set back measures nothing, not the limit
  };
  CHomeworkTime* keeper = &keeper_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Row(c.id, c.stored, c.limit);
    keeper->SetBegin(c.id, false, false);
    EXPECT_EQ(keeper->GetCostNow(c.id), c.stored) << "right after the start: the stored time";
    Seconds(c.spent);
    keeper->SetEnd(c.id, c.alsoLast, c.alsoLast, false);
    EXPECT_EQ(UseTime(c.id), c.expected);
    EXPECT_EQ(HomeworkList::GetHomework(c.id).LastUseTime, c.alsoLast ? c.expected : 0);
    EXPECT_EQ(keeper->TimedHomework(), "");
    EXPECT_EQ(keeper->LastReset(), c.alsoLast);
    EXPECT_EQ(keeper->LastEnd(), CHomeworkTime::Now());
  }
  EXPECT_EQ(service_->CallCount("m/homework/set-use-time"), 0);  // not asked to send
}

TEST_F(HomeworkUseTimeTest, StopOfAnotherOrAnInvalidIdStoresNothing) {
  CHomeworkTime* keeper = &keeper_;
  // Nothing timed: any stop only logs.
  Row("A", 10, 0);
  keeper->SetEnd("A", true, false, true);
  EXPECT_EQ(Count(Log(), "CHomeworkTime - invalid homeworkid [] [A]"), 1);
  EXPECT_FALSE(keeper->LastReset());

  keeper->SetBegin("A", false, false);
  Seconds(30);
  keeper->SetEnd("B", true, false, true);
  EXPECT_EQ(Count(Log(), "CHomeworkTime - homeworkid not match [A] [B]"), 1);
  EXPECT_EQ(keeper->TimedHomework(), "A");  // timing goes on
  EXPECT_EQ(UseTime("A"), 10);
  EXPECT_EQ(keeper->LastEnd(), CHomeworkTime::Now());  // the end moment moved all the same
  EXPECT_TRUE(keeper->LastReset());
  const std::int64_t endOfB = keeper->LastEnd();
  Seconds(5);
  for (const char* id : {"0", ""}) {
    keeper->SetEnd(id, false, false, true);
    EXPECT_EQ(keeper->TimedHomework(), "A");
  }
  EXPECT_EQ(Count(Log(), "CHomeworkTime - invalid homeworkid [A] [0]"), 1);
  EXPECT_EQ(Count(Log(), "CHomeworkTime - invalid homeworkid [A] []"), 1);
  EXPECT_TRUE(keeper->LastReset());  // invalid ids touch nothing
  EXPECT_EQ(keeper->LastEnd(), endOfB);
  EXPECT_EQ(UseTime("A"), 10);

  Seconds(15);
  keeper->SetEnd("A", false, false, false);
  EXPECT_EQ(UseTime("A"), 10 + 30 + 5 + 15) << "A measured to its own stop";
  EXPECT_EQ(service_->CallCount("m/homework/set-use-time"), 0);
}

TEST_F(HomeworkUseTimeTest, ANewStartStopsAndReportsTheHomeworkStillTimed) {
  Row("A", 40, 0);
  Row("B", 0, 0);
  CHomeworkTime* keeper = &keeper_;
  keeper->SetBegin("A", false, false);
  Seconds(20);
  keeper->SetBegin("B", false, false);
  EXPECT_EQ(keeper->TimedHomework(), "B");
  EXPECT_EQ(UseTime("A"), 60);
  ASSERT_TRUE(WaitForReports(1));
  const fake::ServiceCall call = service_->Calls("m/homework/set-use-time").back();
  EXPECT_EQ(call.Param("sn"), "test");
  EXPECT_EQ(call.Param("homework_id"), "A");  // the stopped homework, though B is timed now
  EXPECT_EQ(call.Param("resource_id"), "r-A");
  EXPECT_EQ(call.Param("use_time"), "60");
  EXPECT_EQ(call.Param("reset"), "0");
  EXPECT_EQ(call.Param("version"), "2");
  EXPECT_EQ(call.Param("token"), "tok-u");
  Seconds(7);
  EXPECT_EQ(keeper->GetCostNow("B"), 7);
}

// The report runs on the pool after the stop; a start that comes first changes nothing in it.
TEST_F(HomeworkUseTimeTest, ReportCarriesTheStoppedHomeworkWhenANewStartComesFirst) {
  Row("A", 100, 0);
  Row("B", 0, 0);
  CHomeworkTime* keeper = &keeper_;
  keeper->SetBegin("A", false, false);
  Seconds(25);
  // Every pool thread busy until the next start has run.
  constexpr int kPoolThreads = 20;
  std::atomic<int> busy{0};
  std::atomic<bool> release{false};
  struct Blocker : ThreadRequest {
    std::atomic<int>& busy;
    std::atomic<bool>& release;
    Blocker(std::atomic<int>& b, std::atomic<bool>& r) : busy(b), release(r) {}
    int Execute() override {
      ++busy;
      for (int i = 0; i < 4000 && !release.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      delete this;
      return 0;
    }
  };
  for (int i = 0; i < kPoolThreads; ++i) ASSERT_TRUE(VekGlobal::GetThreadPool().PostRequest(new Blocker(busy, release)));
  for (int i = 0; i < 2000 && busy.load() < kPoolThreads; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(busy.load(), kPoolThreads);

  keeper->SetEnd("A", false, false, true);
  keeper->SetBegin("B", true, false);
  Seconds(3);
  release = true;
  ASSERT_TRUE(WaitForReports(1));
  const fake::ServiceCall call = service_->Calls("m/homework/set-use-time").back();
  EXPECT_EQ(call.Param("homework_id"), "A");
  EXPECT_EQ(call.Param("resource_id"), "r-A");
  EXPECT_EQ(call.Param("use_time"), "125");
  EXPECT_EQ(UseTime("A"), 125);
  EXPECT_EQ(keeper->TimedHomework(), "B");
}

TEST_F(HomeworkUseTimeTest, ReportRetriesOnlyWhileNothingComesBack) {
  service_->Script("m/homework/set-use-time", {ServiceReply::Error(500, "busy")});
  EXPECT_EQ(HomeworkUseTime::SendUseTime(requests_, "A", "r", 5, false), 1);
  EXPECT_EQ(service_->CallCount("m/homework/set-use-time"), 1);
  server_.Stop();  // nothing answers any more
  EXPECT_EQ(HomeworkUseTime::SendUseTime(requests_, "A", "r", 5, false), 3);
}

}  // namespace
