// The advert record: its split, the fields a short record keeps, the payload reader, the report
// and the telemetry start string.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include "advert/bannerly/advert_record.h"
#include "platform/win/codepage.h"

namespace {

std::string Record21() {
  std::string text;
  for (int i = 1; i <= 21; ++i) text += (i > 1 ? ";" : "") + std::string("f") + std::to_string(i);
  return text;
}

TEST(AdvertRecord, SplitsAtSemicolonsOnlyAndAssignsByPosition) {
  struct Case {
    std::string text;
    std::vector<std::string> items;
  } cases[] = {
      {"http://a/ad.html;http://a/link?x=1%3B2;7", {"http://a/ad.html", "http://a/link?x=1%3B2", "7"}},
      {"a b;\"q r\";c", {"a b", "\"q r\"", "c"}},
      {";;", {"", "", ""}},
      {"", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitAdvertRecord(c.text), c.items) << c.text;
  EXPECT_EQ(SplitAdvertRecord(Record21() + ";extra;more").size(), 21u) << "at most 21 items";

  AdvertRecord r;
  r.Assign(SplitAdvertRecord(Record21()));
  EXPECT_EQ(r.Url(), "f1");
  EXPECT_EQ(r.AppId(), "f4");
  EXPECT_EQ(r.ResourceId(), "f6");
  EXPECT_EQ(r.CVersion(), "f7");
  EXPECT_EQ(r.ChannelId(), "f9");
  EXPECT_EQ(r.SerialId(), "f12");
  EXPECT_EQ(r.AppName(), "f14");
  EXPECT_EQ(r.UserId(), "f16");
  EXPECT_EQ(r.MachineId(), "f18");
  r.Assign(SplitAdvertRecord("u2;l2;9"));
  EXPECT_EQ(r.Url(), "u2");
  EXPECT_EQ(r.Link(), "l2");
  EXPECT_EQ(r.AdvertId(), "9");
  EXPECT_EQ(r.UserId(), "f16") << "a record of three items keeps the user fields";
  EXPECT_EQ(LoggedRecord(r), "u2;l2;9;f4;;f6;f7;;f9;;;f12;;f14;;f16;;f18;;;");
}

TEST(AdvertRecord, ThePayloadIsUtf16UpToItsNulWithinCbData) {
  const std::u16string wide = win::Utf8ToUtf16("http://a/广告;l;1");
  std::u16string buffer = wide + u'\0' + u"junk";
  COPYDATASTRUCT cds{};
  cds.lpData = buffer.data();
  cds.cbData = static_cast<DWORD>(buffer.size() * 2);
  EXPECT_EQ(ReadAdvertPayload(&cds), "http://a/广告;l;1");
  cds.cbData = 9;  // four and a half units: the half is not read
  EXPECT_EQ(ReadAdvertPayload(&cds), "http");
  EXPECT_EQ(ReadAdvertPayload(nullptr), "");
}

TEST(AdvertRecord, AdvertIdsThatAreNotNumbersGiveZero) {
  const std::pair<const char*, int> cases[] = {{"42", 42}, {"0", 0}, {"", 0}, {"7a", 0}, {"-3", 0}, {"99999999999", 0}};
  for (const auto& [text, value] : cases) EXPECT_EQ(AdvertIdNumber(text), value) << text;
}

TEST(AdvertRecord, ReportAndStartString) {
  AdvertRecord r;
  r.Assign(SplitAdvertRecord(Record21()));
  const std::string report = BuildReport(r, "1:点击", 0, "10.0.0.2", "2026-12-19 10:00:00");
  EXPECT_EQ(report,
            "{\"appid\":\"f4\",\"channelid\":\"f9\",\"c_version\":\"f7\",\"resourceid\":\"f6\",\"serialid\":\"f12\","
            "\"username\":\"f16\",\"advertid\":\"1-弹窗广告\",\"advertContentid\":\"0\",\"actionid\":\"1:点击\","
            "\"localid\":\"10.0.0.2\",\"remoteid\":\"\",\"c_time\":\"2026-12-19 10:00:00\",\"s_time\":\"\"}");
  const std::string params = TelemetryParams(r);
  EXPECT_EQ(params, "appid=a1f93c6e;gender=male;age=20;userid=f16;devid=f18;appname=f14;channel=f9;appver=f7;sdkver=1.0.0.1100");
  EXPECT_EQ(ParamsForLog(params).find("appid"), std::string::npos);
}

}  // namespace
