// The upload document: the boot document byte for byte, the events under the sid, the close
// record and its pages, and an empty body.
#include <gtest/gtest.h>

#include <json/json.h>

#include "tests/platform/win/testutil/scratch.h"
#include "telemetry/tlm/document.h"

namespace {

// Builds upload documents from a session state with set values and checks their JSON, either as
// text or parsed again. The three flags given to BuildDocument ask in turn for the boot record,
// the held events and the close record. Fixed returns a new state each time, so a test can change
// its copy without touching the others, and no value comes from the machine or the clock, which
// makes the comparison byte for byte possible.
tlm::SessionState Fixed() {
  tlm::SessionState s;
  s.appid = "a1f93c6e";
  s.gender = "male";
  s.age = "20";
  s.userid = "U1";
  s.devid = "D1";
  s.appname = "Vek中学";
  s.channel = "C";
  s.appver = "2.0";
  s.sdkver = "1.0.0.1100";
  s.SN = "S1";
  s.osName = "Debian GNU/Linux 12 (bookworm)";
  s.sid = "1700000000abcdef0123456789";
  s.bootTime = 1700000000;
  tlm::AdapterInfo eth;
  eth.name = eth.description = "eth0";
  // The address ends in a line feed, just as CollectAdapters returns it.
  eth.mac = "00-1A-2B-3C-4D-5E\n";
  eth.type = "ETHERNET";
  eth.ip = "10.0.0.2";
  s.adapters.push_back(eth);
  return s;
}

Json::Value Parse(const std::string& text) {
  Json::Value v;
  // EXPECT and not ASSERT, because a function that returns a value cannot use the latter. On a bad
  // text the test fails but goes on.
  EXPECT_TRUE(Json::Reader().parse(text, v)) << text;
  return v;
}

TEST(Document, TheBootDocumentIsOneSortedLineWithRawUtf8) {
  const std::string text = tlm::BuildDocument(Fixed(), {true, false, false}, 1700000005);
  EXPECT_EQ(text, testutil::ReadText(VEK_SOURCE_DIR "/tests/telemetry/tlm/testdata/boot_document.txt"));
  // find gives the first line feed, so its being the last character rules out an earlier one. The
  // one in the adapter's mac must therefore be written escaped.
  EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line feed, at the end";
}

TEST(Document, NoAdaptersGiveNullArraysAndNoMac) {
  tlm::SessionState s = Fixed();
  s.adapters.clear();
  const Json::Value h = Parse(tlm::BuildDocument(s, {true, false, false}, 1))["header"];
  for (const char* key : {"client.ip", "client.adapte.name", "client.adapte.description", "client.adapte.is_wireless",
                          "client.adapt.type"}) {
    // isMember is asked as well because reading an absent member also gives null.
    EXPECT_TRUE(h.isMember(key) && h[key].isNull()) << key;
  }
  EXPECT_FALSE(h.isMember("net.mac"));
}

TEST(Document, EventsGoUnderTheCurrentSidInOrderWithTheirUdmapObjects) {
  tlm::SessionState s = Fixed();
  struct Case {
    const char* udmap;
    const char* expected;  // compact form of what the document carries
  } cases[] = {
      {"{\"a\":1}", "{\"a\":1}"},
      {"not json", "{}"},
      {"[1,2]", "{}"},
      {"{\"b\":\"x\" /* note */}", "{\"b\":\"x\"}"},
      {"", "{}"},
  };
  // Text that is not a JSON object becomes {}, so a bad udmap never costs the event itself. A
  // comment inside an object is dropped.
  for (const Case& c : cases) tlm::RecordEvent(s, "id", "label", c.udmap);
  // The event still has to appear under the state's current sid, which is the only key looked up
  // below.
  s.events[0].sid = "an earlier sid";
  s.events[1].duration = 42;
  const Json::Value body = Parse(tlm::BuildDocument(s, {false, true, false}, 1))["body"];
  ASSERT_EQ(body.getMemberNames(), std::vector<std::string>{"event"});
  ASSERT_EQ(body["event"].size(), 1u);
  const Json::Value list = body["event"][0][s.sid];
  ASSERT_EQ(list.size(), std::size(cases));
  Json::StreamWriterBuilder w;
  w["indentation"] = "";
  // Matching by index also proves that the events keep the order in which they were recorded.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(Json::writeString(w, list[static_cast<int>(i)]["udmap"]), cases[i].expected) << cases[i].udmap;
  }
  EXPECT_EQ(list[1]["dur"].asInt(), 42);
  EXPECT_EQ(list[0]["label"].asString(), "label");
}

TEST(Document, CloseRecordCarriesPagesOnlyWhenTheSessionHadSome) {
  tlm::SessionState s = Fixed();
  s.frequency = 1000;
  s.startCounter = 0;
  s.closeCounter = 4000;
  s.closeTime = 1700000004;
  Json::Value close = Parse(tlm::BuildDocument(s, {false, true, true}, 1))["body"]["close"][0];
  // 4000 ticks at 1000 ticks a second are 4 seconds, given as 4000 ms.
  EXPECT_EQ(close["dur"].asInt(), 4000);
  EXPECT_FALSE(close.isMember("page"));
  EXPECT_EQ(close["ts"].asInt(), 1700000004);
  EXPECT_EQ(close["sid"].asString(), s.sid);

  // Begins at tick 1000 and ends at 2500, which gives 1500 ms at 1000 ticks a second.
  s.pages.push_back({"home", 1000, 0, 2500, 0, 1000});
  s.pages.push_back({"open", 3000, 0, 0, 0, 1000});  // never ended: lasts until the close
  close = Parse(tlm::BuildDocument(s, {false, false, true}, 1))["body"]["close"][0];
  ASSERT_EQ(close["page"].size(), 2u);
  // Each page is a string that itself holds a small JSON array, hence the escaped quotes.
  EXPECT_EQ(close["page"][0].asString(), "[\"home\",1500]");
  // An end counter of 0 means still open, so the session's close counter is used: 4000 - 3000 =
  // 1000 ms.
  EXPECT_EQ(close["page"][1].asString(), "[\"open\",1000]");
}

TEST(Document, NothingAskedOrHeldGivesNoDocument) {
  // Events were asked for but none is held, which gives the same empty result as asking for
  // nothing.
  EXPECT_EQ(tlm::BuildDocument(Fixed(), {false, true, false}, 1), "");
  EXPECT_EQ(tlm::BuildDocument(Fixed(), {false, false, false}, 1), "");
}

}  // namespace
