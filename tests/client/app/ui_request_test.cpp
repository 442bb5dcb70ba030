// Service requests made on the UI thread once the UI runs: each waits in a loading window of its
// own, and a request started inside another's loading loop (by a timer) gets its own reply in
// whichever order the two replies come; the service clock of the homework pages.
#include <gtest/gtest.h>

#include "client/app/app_context.h"
#include "client/app/frame_factory.h"
#include "client/app/install_services.h"
#include "tests/client/app/testutil/app_test_support.h"
#include "client/core/job_services.h"
#include "client/core/message_window.h"
#include "client/server/srv_interface.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "platform/dui/dui.h"

namespace {

using fake::ServiceReply;

ServiceReply Delayed(int ms, const char* body) {
  ServiceReply reply = ServiceReply::Ok(body);
  reply.delayMs = ms;
  return reply;
}

class UiRequestTest : public NetFixture {
 protected:
  // The run's application context of the test (the makers and services keep it).
  AppContext context_;
  CFrameFactory frameFactory_;  // the test's own window factory
  apptest::SkinFolder skin_{VEK_SOURCE_DIR "/data/Skin"};  // restored after the test
  void SetUp() override {
    NetFixture::SetUp();
    InstallFrameMakers(context_);
    CMessageWindow::Instance();  // the UI thread's task window
    frameFactory_.UseFrameMakers(&context_.frameMakers);  // the makers the test's context registered
    context_.openers = WindowOpeners(&frameFactory_);
    context_.config.Update([](ProgramConfig& c) { c.version = "7.1.3"; });
    // The run's requester over the context's openers: the requests wait in their loading windows.
    InstallJobServices(context_);
    CSrvInterface::uiStarted = true;
  }
  void TearDown() override {
    CSrvInterface::uiStarted = false;
    while (HWND w = ::FindWindow(nullptr, "LoadingFrameWnd")) ::DestroyWindow(w);
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
    NetFixture::TearDown();
  }
  struct Outcome {
    bool ok = false;
    int code = -1;
    CString body, msg;
  };
  // The request as the windows send it: through their request services.
  Outcome Send(const char* route) {
    Outcome o;
    o.ok = context_.services.requests.Send(route, {}, o.body, o.code, o.msg);
    return o;
  }
};

TEST_F(UiRequestTest, ANestedRequestNeverTakesTheOtherOnesReply) {
  struct Case {
    const char* name;
    int outerMs, innerMs;
  } cases[] = {{"outer answers first", 300, 1500}, {"inner answers first", 1500, 0}};
  for (const Case& c : cases) {
    service_->Script("m/outer", {Delayed(c.outerMs, "\"outer\"")});
    service_->Script("m/inner", {Delayed(c.innerMs, "\"inner\"")});
    Outcome inner;
    bool innerRan = false;
    // A timer handled inside the outer request's loading loop.
    CMessageWindow::PostDelayed(nullptr, 100, [&] {
      inner = Send("m/inner");
      innerRan = true;
    });
    Outcome outer = Send("m/outer");
    ASSERT_TRUE(innerRan) << c.name;
    EXPECT_TRUE(outer.ok) << c.name;
    EXPECT_EQ(outer.body, "\"outer\"") << c.name;
    EXPECT_TRUE(inner.ok) << c.name;
    EXPECT_EQ(inner.body, "\"inner\"") << c.name;
    EXPECT_EQ(::FindWindow(nullptr, "LoadingFrameWnd"), nullptr) << c.name << ": both windows closed";
    EXPECT_EQ(service_->Calls("m/inner").back().Param("global_client_version"), "7.1.3") << c.name;
  }
  EXPECT_EQ(Count(Log(), "Fail to find loading wnd"), 0);
}

TEST_F(UiRequestTest, ServiceClockLeavesItsOutputsAloneUnlessTheReplyHasBoth) {
  CSrvInterface::uiStarted = false;  // off the loading window: the clock is asked from any thread
  // The service clock through the run's request services, as the homework pages hand it.
  const JobServices::Requests& requests = context_.services.requests;
  struct Case {
    const char* name;
    ServiceReply reply;
    int rc;
    bool set;
  } cases[] = {
      {"both", ServiceReply::Ok(R"({"time_stamp":1700000000,"date":"2023-11-15 06:13:20"})"), 0, true},
      {"no date", ServiceReply::Ok(R"({"time_stamp":1700000000})"), -1, false},
      {"no stamp", ServiceReply::Ok(R"({"date":"2023-11-15 06:13:20"})"), -1, false},
      {"not a date", ServiceReply::Ok(R"({"time_stamp":1,"date":"2023-13-45 99:00:00"})"), -1, false},
      {"refused", ServiceReply::Error(5, "no"), 0, false},
      {"no body", ServiceReply(), 0, false},
      {"not an object", ServiceReply::Ok("\"text\""), -1, false},
  };
  for (Case& c : cases) {
    service_->Script("system/time", {c.reply});
    std::int64_t date = 11, stamp = 22;
    EXPECT_EQ(CSrvInterface::GetServerTime(requests, date, stamp), c.rc) << c.name;
    if (c.set) {
      std::tm tm{};
      tm.tm_year = 123;
      tm.tm_mon = 10;
      tm.tm_mday = 15;
      tm.tm_hour = 6;
      tm.tm_min = 13;
      tm.tm_sec = 20;
      tm.tm_isdst = -1;
      EXPECT_EQ(date, static_cast<std::int64_t>(std::mktime(&tm))) << c.name;
      EXPECT_EQ(stamp, 1700000000) << c.name;
    } else {
      EXPECT_EQ(date, 11) << c.name;
      EXPECT_EQ(stamp, 22) << c.name;
    }
  }
  EXPECT_EQ(service_->Calls("system/time").back().Param("sn"), "test");
  EXPECT_EQ(service_->Calls("system/time").back().Param("global_client_version"), "7.1.3") << "the run's requester";
}

}  // namespace
