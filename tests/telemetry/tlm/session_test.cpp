// The start string, the exports' codes and the session's held events and pages.
#include <gtest/gtest.h>

#include "platform/win/clock.h"
#include "platform/win/sysinfo.h"
#include "telemetry/tlm/document.h"
#include "tests/telemetry/tlm/testutil/tlm_fixture.h"

namespace {

using tlm_test::kStart;
using tlm_test::TlmFixture;

// Checks how a start string becomes a session and what the library's exports return and leave
// behind. The plain tests call the parsing, session id and adapter functions directly; the fixture
// tests call the exports and read the shared state through StateNow, which copies it under its
// lock. That state is process-wide and lasts across calls, so the order of setters, start, flush
// and close within a test is part of what is checked.
TEST(StartParams, PiecesAreCutAtSemicolonsTrimmedAndTheValueEndsAtTheNextEquals) {
  struct Case {
    const char* params;
    // The expected pairs in order. A piece without "=" such as "bar", or without a key such as
    // "=v", is dropped, while "appid=" is kept with an empty value. "appver=a=b" gives just "a".
    std::vector<std::pair<std::string, std::string>> pairs;
  } cases[] = {
      {"appid=a1f93c6e; devid = D1 ", {{"appid", "a1f93c6e"}, {"devid", "D1"}}},
      {"appver=a=b", {{"appver", "a"}}},
      {"foo=1;bar;appid=x", {{"foo", "1"}, {"appid", "x"}}},
      {";;appid=x;", {{"appid", "x"}}},
      {"=v;appid=", {{"appid", ""}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    EXPECT_EQ(tlm::SplitStartParams(c.params), c.pairs);
  }
  // Pieces are cut to 399 characters before trimming.
  const std::string longValue(500, 'v');
  // "appid=" takes 6 of the 399 characters, which leaves 393 for the value.
  EXPECT_EQ(tlm::SplitStartParams("appid=" + longValue)[0].second, std::string(393, 'v'));
}

TEST(StartParams, KnownKeysFillTheirFieldsLaterPiecesWinCaseMatters) {
  tlm::SessionState s;
  // "AppId" differs in case and is ignored, as is the unknown "foo". The second appid overrides
  // the one in kStart.
  tlm::ParseStartParams(s, std::string(kStart) + ";grade=7;location=L;AppId=no;appid=second;foo=1");
  EXPECT_EQ(s.appid, "second");
  EXPECT_EQ(s.gender, "male");
  EXPECT_EQ(s.age, "20");
  EXPECT_EQ(s.userid, "U1");
  EXPECT_EQ(s.devid, "D1");
  EXPECT_EQ(s.appname, "A");
  EXPECT_EQ(s.channel, "C");
  EXPECT_EQ(s.appver, "2.0");
  EXPECT_EQ(s.sdkver, "1.0.0.1100");
  EXPECT_EQ(s.grade, "7");
  EXPECT_EQ(s.location, "L");
}

TEST(SessionId, TimeThenSixteenHexOfTheDigestOfTimeAppidAndDevidDigest) {
  tlm::SessionState s;
  s.appid = "a1f93c6e";
  s.devid = "D1";
  ASSERT_TRUE(tlm::MakeSessionId(s, 1700000000));
  const std::string h = tlm::Md5Hex("1700000000a1f93c6e" + tlm::Md5Hex("D1"));
  // The middle 16 of the digest's 32 hex digits follow the decimal time.
  EXPECT_EQ(s.sid, "1700000000" + h.substr(8, 16));
  EXPECT_EQ(s.bootTime, 1700000000);
  // A published MD5 test value, so the check above does not rest on comparing the function with
  // itself.
  EXPECT_EQ(tlm::Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  s.devid.clear();
  // Without a devid no session id can be made.
  EXPECT_FALSE(tlm::MakeSessionId(s, 1700000001));
}

TEST(Adapters, OnlyPhysicalNonUsbAdaptersAreKeptWithTheirMacTypeAndLastAddress) {
  // The last two flags are what the filter looks at: whether the adapter is physical and whether
  // it is on USB. Of its two addresses the last is reported.
  win::NetworkAdapter eth{"eth0", win::kAdapterEthernet, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, {"10.0.0.2", "10.0.0.3"}, true, true, false};
  win::NetworkAdapter wifi{"wlan0", win::kAdapterWireless, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}, {}, true, true, false};
  win::NetworkAdapter usb{"usb0", win::kAdapterEthernet, {1, 2, 3, 4, 5, 6}, {"192.168.7.2"}, true, true, true};
  win::NetworkAdapter veth{"veth1", win::kAdapterEthernet, {1, 2, 3, 4, 5, 7}, {"172.17.0.1"}, true, false, false};
  win::NetworkAdapter lo{"lo", win::kAdapterLoopback, {}, {"127.0.0.1"}, true, false, false};
  win::SetNetworkAdapterSource([&] { return std::vector<win::NetworkAdapter>{eth, wifi, usb, veth, lo}; });
  const std::vector<tlm::AdapterInfo> a = tlm::CollectAdapters();
  // The source refers to this test's local adapters, so it is taken away before an assertion can
  // leave the function.
  win::SetNetworkAdapterSource({});
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].name, "eth0");
  EXPECT_EQ(a[0].mac, "00-1A-2B-3C-4D-5E\n");
  EXPECT_EQ(a[0].type, "ETHERNET");
  EXPECT_EQ(a[0].ip, "10.0.0.3");
  EXPECT_EQ(a[0].wireless, 0);
  EXPECT_EQ(a[1].wireless, 1);
  EXPECT_EQ(a[1].ip, "0.0.0.0");

  win::SetNetworkAdapterSource([&] { return std::vector<win::NetworkAdapter>{usb, veth, lo}; });
  EXPECT_TRUE(tlm::CollectAdapters().empty());
  win::SetNetworkAdapterSource({});
}

TEST_F(TlmFixture, StartCodesAndWhatAFailedStartLeaves) {
  // The start fails, yet the fields it parsed stay in the state.
  ASSERT_EQ(OnStart("appid=a1;gender=female;userid=U9"), 20034) << "no devid";
  EXPECT_FALSE(StateNow().started);
  EXPECT_EQ(StateNow().appid, "a1");
  EXPECT_EQ(StateNow().gender, "female");
  // The appid kept from the first try does not help: the string itself has to carry one.
  EXPECT_EQ(OnStart("devid=D1"), 20034) << "no appid";
  EXPECT_EQ(OnClose(), 0);
  EXPECT_TRUE(stats_.Posts().empty()) << "no session, no close record";

  ASSERT_EQ(OnStart(kStart), 0);
  EXPECT_TRUE(StateNow().started);
  const std::string sid = StateNow().sid;
  // A second start is refused before it changes anything, so neither the session id nor the appid
  // moves.
  EXPECT_EQ(OnStart("appid=other;devid=other"), 20024);
  EXPECT_EQ(StateNow().sid, sid);
  EXPECT_EQ(StateNow().appid, "a1f93c6e");
  ASSERT_EQ(stats_.Accepted().size(), 1u) << "the boot document";
  EXPECT_EQ(OnClose(), 0);
  EXPECT_FALSE(StateNow().started);
  EXPECT_EQ(stats_.Accepted().size(), 2u) << "the close document";
}

TEST_F(TlmFixture, SettersBeforeStartSurviveItButTheStartStringsKeysWin) {
  SetChannel("early");
  SetUserID("early-user");
  SetSN("SN1");
  // This string names no channel, so the one set before the start stays; kStart below names one
  // and replaces it.
  ASSERT_EQ(OnStart("appid=a;devid=d"), 0);
  EXPECT_EQ(StateNow().channel, "early");
  EXPECT_EQ(StateNow().SN, "SN1");
  EXPECT_EQ(StateNow().userid, "") << "userid is cleared by the start";
  OnClose();
  SetChannel("early");
  ASSERT_EQ(OnStart(kStart), 0);
  EXPECT_EQ(StateNow().channel, "C");
}

TEST_F(TlmFixture, EventsDurationsAndNullArguments) {
  ASSERT_EQ(OnStart(kStart), 0);
  // A null argument is refused and nothing is recorded.
  EXPECT_EQ(LogEvent("e1", nullptr, "{}"), -1);
  EXPECT_TRUE(StateNow().events.empty());
  ASSERT_EQ(LogEvent("e1", "L", "{}"), 0);
  ASSERT_EQ(LogEvent("e1", "L", "{}"), 0);
  // Unlike the other exports here, this one returns 0 when no event has the id and nonzero when
  // one was changed.
  EXPECT_NE(SetEventDuration("e1", 5), 0);
  EXPECT_NE(SetEventDuration("e1", 7), 0);
  EXPECT_EQ(StateNow().events[0].duration, 7) << "only the first record of the id";
  EXPECT_EQ(StateNow().events[1].duration, 0);
  EXPECT_EQ(SetEventDuration("none", 3), 0);

  std::int32_t status = 0;
  ASSERT_EQ(OnFlush(&status), 0);
  EXPECT_EQ(status, 2);
  EXPECT_TRUE(StateNow().events.empty());
  EXPECT_EQ(SetEventDuration("e1", 9), 0) << "a flushed event is gone";
  // 5 is a marker: its being unchanged shows that a flush with nothing to send does not write the
  // status.
  status = 5;
  ASSERT_EQ(OnFlush(&status), 0);
  EXPECT_EQ(status, 5) << "nothing to send leaves the status";
}

TEST_F(TlmFixture, HeldEventsAreBounded) {
  ASSERT_EQ(OnStart(kStart), 0);
  // Fills the state exactly to its limit. The next event is refused, and none of the held ones is
  // dropped to make room.
  for (std::size_t i = 0; i < tlm::kMaxHeldEvents; ++i) ASSERT_EQ(LogEvent("e", "l", "{}"), 0);
  EXPECT_EQ(LogEvent("e", "l", "{}"), 20036);
  EXPECT_EQ(StateNow().events.size(), tlm::kMaxHeldEvents);
}

TEST_F(TlmFixture, PageEndRestampsEveryVisitOfTheName) {
  win::ManualClock clock(1000);
  win::SetClock(&clock);
  // No session is started, so pages are recorded without one. The visits to "home" begin at 0 and
  // 1500 ms, and the ends come at 2000 and 2250 ms. The later end restamps both, giving 2250 and
  // 2250 - 1500 = 750 ms.
  OnPageBegin("home");
  clock.Advance(1500);
  OnPageBegin("home");
  OnPageBegin("other");
  clock.Advance(500);
  OnPageEnd("home");
  clock.Advance(250);
  OnPageEnd("home");
  const std::vector<tlm::PageRecord> pages = StateNow().pages;
  // The clock is a local, so it is taken out before an assertion can return from the test.
  win::SetClock(nullptr);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(tlm::DurationMs(pages[0].beginCounter, pages[0].endCounter, pages[0].frequency), 2250);
  EXPECT_EQ(tlm::DurationMs(pages[1].beginCounter, pages[1].endCounter, pages[1].frequency), 750);
  // 0 marks a page that has begun and not ended.
  EXPECT_EQ(pages[2].endCounter, 0);
}

}  // namespace
