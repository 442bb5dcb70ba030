// The special-training handler's set-list refresh against the fake service: two refreshes started
// at once, each callback once in the order the requests finish, a failed one as well, and the
// callbacks of a window that has gone dropped.
#include "client/practice/study/zxxl_handler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "client/core/message_window.h"
#include "client/core/study_context.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "tests/platform/win/testutil/fn_window.h"

namespace zxxl_handler_test {

using fake::ServiceReply;

class ZxxlHandlerTest : public NetFixture {
 protected:
  CStudyContext study_;  // the run's study context of the test (outlives the handlers' jobs)
  void SetUp() override {
    NetFixture::SetUp();
    CMessageWindow::Instance();
    study_.SetCurrentValue("r-zx");
    owner_ = wintest::MakeWindow(&ownerFn_, "ZxxlDetailFrame", nullptr, 0);
    // Column "4" answers slowly, column "9" at once with a failure.
    service_->AddRoute("g/set/list", [](const fake::ServiceCall& call) {
      if (call.Param("first_column_id") == R"(["9"])") return ServiceReply::Error(500, "busy");
      ServiceReply reply = ServiceReply::Ok(R"({"engine_area":"a","data":[]})");
      reply.delayMs = 400;
      return reply;
    });
  }
  void TearDown() override {
    if (::IsWindow(owner_)) ::DestroyWindow(owner_);
    NetFixture::TearDown();
  }
  bool PumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < end) {
      wintest::Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }

  wintest::Handler ownerFn_;
  HWND owner_ = nullptr;
};

TEST_F(ZxxlHandlerTest, EachRefreshCallsBackOnceInTheOrderTheyFinish) {
  CZxxlHandler handler(study_, requests_, owner_);
  std::vector<std::string> order;
  handler.RefreshSetListAsync("4", [&] { order.push_back("4"); });
  handler.RefreshSetListAsync("9", [&] { order.push_back("9"); });
  EXPECT_TRUE(order.empty()) << "it returns at once";
  ASSERT_TRUE(PumpUntil([&] { return order.size() >= 2; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  wintest::Pump();
  EXPECT_EQ(order, (std::vector<std::string>{"9", "4"})) << "the failed one too, and first: it finished first";
  const auto calls = service_->Calls("g/set/list");
  ASSERT_EQ(calls.size(), 2u);
  for (const auto& call : calls) EXPECT_EQ(call.Param("resource_id"), "r-zx");
}

TEST_F(ZxxlHandlerTest, ACallbackForAClosedWindowIsDropped) {
  CZxxlHandler handler(study_, requests_, owner_);
  int called = 0;
  handler.RefreshSetListAsync("4", [&] { ++called; });
  ::DestroyWindow(owner_);
  ASSERT_TRUE(PumpUntil([&] { return service_->Calls("g/set/list").size() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  wintest::Pump();
  EXPECT_EQ(called, 0);
}

}  // namespace zxxl_handler_test
