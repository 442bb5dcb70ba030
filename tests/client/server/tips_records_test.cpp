// Tips, announcements, the recent resource and user records against the fake service.
#include <gtest/gtest.h>

#include "client/core/service_hosts.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "client/server/tips_records.h"
#include "tools/fakeservice/file_host.h"

namespace {

using fake::ServiceReply;

// Runs the TipsRecords calls over the fixture's request services and checks both sides: the
// parameters the fake service received, and what the call left in texts_ or in the caller's
// record. Replies are scripted per route and used up in order, so the order of calls within a test
// is part of what it checks. Several tests carry state from one call to the next on purpose, to
// show which replies replace stored values and which leave them alone.
class TipsRecordsTest : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    session_.SetToken("tok-1");  // the request services' session
  }
  // Returns a copy of the newest call recorded for the route. With no call recorded it returns an
  // empty ServiceCall, so a request that was never sent shows as failed parameter checks instead
  // of back() on an empty vector.
  fake::ServiceCall LastCall(const std::string& route) {
    auto calls = service_->Calls(route);
    return calls.empty() ? fake::ServiceCall{} : calls.back();
  }
  // Cuts the sent names to the first count, in sending order. The min matters: resize alone would
  // pad a short list with empty names, whereas this way it stays short and compares unequal.
  static std::vector<std::string> Names(const fake::ServiceCall& call, size_t count) {
    std::vector<std::string> names = call.ParamNames();
    names.resize(std::min(names.size(), count));
    return names;
  }
};

TEST_F(TipsRecordsTest, TipsTableKeepsCompleteElementsAndTheLaterOfEqualKeys) {
  // Three replies for the three calls below. The first holds a repeated key (user/login, 60002),
  // an element without msg, a code written as a string and an element without route.
  service_->Script("system/tips-config",
                   {ServiceReply::Ok(R"({"data":[
                       {"route":"user/login","code":60002,"msg":"先到"},
                       {"route":"user/login","code":60003},
                       {"route":"user/login","code":60002,"msg":"后到"},
                       {"route":"user/sms","code":"70001","msg":"短信"},
                       {"code":1,"msg":"no route"}]})"),
                    ServiceReply::Error(5, "busy"), ServiceReply::Ok(R"({"data":[]})")});
  EXPECT_EQ(TipsRecords::GetTipsFromServer(requests_, "zh"), 0);
  fake::ServiceCall call = LastCall("system/tips-config");
  EXPECT_EQ(Names(call, 2), (std::vector<std::string>{"sn", "language"}));
  EXPECT_EQ(call.Param("language"), "zh");

  // An empty expected text stands for no entry: 60003 came without msg, user/other was not in the
  // reply, and code 1 came without a route, so it must not turn up under user/sms.
  struct Case {
    const char* route;
    int code;
    const char* text;
  } cases[] = {{"user/login", 60002, "后到"}, {"user/login", 60003, ""}, {"user/sms", 70001, "短信"},
               {"user/other", 60002, ""},     {"user/sms", 1, ""}};
  for (const Case& c : cases) EXPECT_EQ(texts_.TipText(c.route, c.code), c.text) << c.route << c.code;

  // A non-zero code keeps the table; a good reply replaces it.
  TipsRecords::GetTipsFromServer(requests_, "zh");
  // The second reply carried code 5, so the text of the first is still found.
  EXPECT_EQ(texts_.TipText("user/login", 60002), "后到");
  TipsRecords::GetTipsFromServer(requests_, "zh");
  // The third reply is good but its data is empty. It replaces the table rather than merging into
  // it, so the earlier text is gone.
  EXPECT_EQ(texts_.TipText("user/login", 60002), "");
}

TEST_F(TipsRecordsTest, AnnouncementTakesOnlyTheMembersPresent) {
  // The four replies are taken in turn: both texts, a detail alone, a service error code and an
  // HTTP failure.
  service_->Script("announcement/list", {ServiceReply::Ok(R"({"title":"停服通知","detail":"今晚维护"})"),
                                         ServiceReply::Ok(R"({"detail":"改到明晚"})"), ServiceReply::Error(3, "no"),
                                         ServiceReply::Raw(500, "down")});
  CString title, detail;
  EXPECT_TRUE(TipsRecords::GetAnnouncement(requests_));
  fake::ServiceCall call = LastCall("announcement/list");
  EXPECT_EQ(Names(call, 2), (std::vector<std::string>{"sn", "token"}));
  EXPECT_EQ(call.Param("token"), "tok-1");
  EXPECT_TRUE(TipsRecords::GetAnnouncement(requests_));
  // The second reply had no title, so the first one's title stays beside the new detail. The flag
  // false reads the ordinary announcement; true, used further down, reads the urgent one.
  texts_.GetAnnouncementTexts(false, title, detail);
  EXPECT_EQ(title, "停服通知");
  EXPECT_EQ(detail, "改到明晚");
  EXPECT_FALSE(TipsRecords::GetAnnouncement(requests_));  // non-zero code
  EXPECT_FALSE(TipsRecords::GetAnnouncement(requests_)) << "a failed request found no announcement";
  texts_.GetAnnouncementTexts(false, title, detail);
  EXPECT_EQ(title, "停服通知") << "nothing changes";
}

TEST_F(TipsRecordsTest, UrgentFileMemberFourNeedsTitleAndDetail) {
  fake::FileHost files(server_);
  // Both hosts are the same server and differ by the "/test" prefix, so the path of the file that
  // gets read shows which host the call chose.
  serviceConfig_.Update([this](ProgramConfig& c) {
    c.hosts.announcementTestHost = server_.Url("/test").c_str();
    c.hosts.announcementCdnHost = server_.BaseUrl().c_str();
  });
  // The title and detail are the stored texts after the call, checked also when it returns false:
  // "only a title" fails but still stores its title.
  struct Case {
    const char* name;
    bool testVersion;
    const char* file;  // nullptr: not on the host
    bool expected;
    const char* title;
    const char* detail;
  } cases[] = {
      {"both texts", false, R"({"4":{"title":"紧急","detail":"请升级"},"3":{"title":"x"}})", true, "紧急", "请升级"},
      {"test host", true, R"({"4":{"title":"测试","detail":"测试内容"}})", true, "测试", "测试内容"},
      {"only a title", false, R"({"4":{"title":"只有标题"}})", false, "只有标题", ""},
      {"other clients only", false, R"({"3":{"title":"a","detail":"b"}})", false, "", ""},
      {"not JSON", false, "<html>", false, "", ""},
      {"missing file", false, nullptr, false, "", ""},
  };
  for (const Case& c : cases) {
    // Stored texts outlive a call, so each case starts from empty ones. Otherwise "only a title"
    // would find the detail left by "test host" and return true.
    texts_.SetAnnouncementTexts(true, "", "");
    files.RemoveFile("/system/announcement.txt");
    files.RemoveFile("/test/system/announcement.txt");
    if (c.file) files.AddFile(c.testVersion ? "/test/system/announcement.txt" : "/system/announcement.txt", c.file);
    EXPECT_EQ(TipsRecords::GetUrgentAnnouncement(requests_, c.testVersion), c.expected) << c.name;
    CString title, detail;
    texts_.GetAnnouncementTexts(true, title, detail);
    EXPECT_EQ(title, c.title) << c.name;
    EXPECT_EQ(detail, c.detail) << c.name;
  }
  // A detail left from an earlier file completes a later title.
  files.AddFile("/system/announcement.txt", R"({"4":{"detail":"旧内容"}})");
  // The result depends on the stored texts, not on this file alone. Here the detail is stored but
  // the title is still empty from the last case, so the call fails; the next file brings just a
  // title and succeeds with the stored detail.
  EXPECT_FALSE(TipsRecords::GetUrgentAnnouncement(requests_, false));
  files.AddFile("/system/announcement.txt", R"({"4":{"title":"新标题"}})");
  EXPECT_TRUE(TipsRecords::GetUrgentAnnouncement(requests_, false));
  EXPECT_TRUE(win::IsRegularFile(dir_ + "/Temp/UrgentAnnouncement"));
}

TEST_F(TipsRecordsTest, RecentResourceSendsTheAccount) {
  service_->Script("user/set-recent-resource", {ServiceReply::Ok("{}"), ServiceReply::Error(9, "no")});
  EXPECT_TRUE(TipsRecords::SetRecentResource(requests_, "acc-7"));
  fake::ServiceCall call = LastCall("user/set-recent-resource");
  // The list is compared in order, so sn and token have to come before account_id.
  EXPECT_EQ(Names(call, 3), (std::vector<std::string>{"sn", "token", "account_id"}));
  EXPECT_EQ(call.Param("account_id"), "acc-7");
  EXPECT_FALSE(TipsRecords::SetRecentResource(requests_, "acc-7"));
}

TEST_F(TipsRecordsTest, GetRecordFillsOnlyFromTheRecordOfItsType) {
  // The first reply's content is itself JSON text inside a string and its time is a number; the
  // third reply's time is an array.
  service_->Script("user/get-record",
                   {ServiceReply::Ok(R"({"record":{"policy_view_text":{"content":"{\"time\":\"1700000000\"}","time":1700000001}}})"),
                    ServiceReply::Ok(R"({"record":{"other":{"content":"x","time":"y"}}})"),
                    ServiceReply::Ok(R"({"record":{"policy_view_text":{"content":"课堂","time":[1]}}})"),
                    ServiceReply::Error(20001, "expired")});
  // One record serves all four calls, so a value that a reply does not touch stays visible in the
  // next check.
  TipsRecords::UserRecord record;
  EXPECT_EQ(TipsRecords::GetUserRecord(requests_, record, "policy_view_text", true, "0"), 0);
  fake::ServiceCall call = LastCall("user/get-record");
  EXPECT_EQ(Names(call, 5), (std::vector<std::string>{"resource_id", "token", "type", "record_system", "sn"}));
  // Reading sends the type as a JSON array in text form, while writing the record sends the bare
  // name.
  EXPECT_EQ(call.Param("type"), R"(["policy_view_text"])");
  EXPECT_EQ(call.Param("record_system"), "4");
  EXPECT_EQ(call.Param("resource_id"), "0");
  EXPECT_EQ(record.content, R"({"time":"1700000000"})");
  // The number 1700000001 in the reply arrives as text.
  EXPECT_EQ(record.time, "1700000001");

  // The reply lacks the type: success, the record keeps its texts.
  EXPECT_EQ(TipsRecords::GetUserRecord(requests_, record, "policy_view_text", false, "R5"), 0);
  // The flag false sends record_system "0", where true sent "4" above.
  EXPECT_EQ(LastCall("user/get-record").Param("record_system"), "0");
  EXPECT_EQ(record.content, R"({"time":"1700000000"})");
  // Values that are neither numbers nor strings read as empty.
  EXPECT_EQ(TipsRecords::GetUserRecord(requests_, record, "policy_view_text", true, "0"), 0);
  EXPECT_EQ(record.content, "课堂");
  // An unusable value clears the old time "1700000001", unlike a reply without the type, which
  // keeps it.
  EXPECT_EQ(record.time, "");
  // A service error is returned and changes nothing.
  EXPECT_EQ(TipsRecords::GetUserRecord(requests_, record, "policy_view_text", true, "0"), 20001);
  EXPECT_EQ(record.content, "课堂");
}

TEST_F(TipsRecordsTest, SetRecordSendsTheBareTypeAndReturnsTheCode) {
  service_->Script("user/set-record", {ServiceReply::Ok("{}"), ServiceReply::Error(7, "bad")});
  EXPECT_EQ(TipsRecords::SetUserRecord(requests_, R"({"time":"5"})", "policy_view_text", true, "0"), 0);
  fake::ServiceCall call = LastCall("user/set-record");
  EXPECT_EQ(Names(call, 5),
            (std::vector<std::string>{"resource_id", "token", "type", "record_system", "content"}));
  EXPECT_EQ(call.Param("type"), "policy_view_text");
  EXPECT_EQ(call.Param("content"), R"({"time":"5"})");
  // sn is sent here too, but it is not among the first five names.
  EXPECT_EQ(call.Param("sn"), "test");
  EXPECT_EQ(TipsRecords::SetUserRecord(requests_, "c", "t", false, "R1"), 7);
}

// Each request that carries a token carries the one of the session its request services hold.
TEST_F(TipsRecordsTest, EveryTokenIsTheOneOfTheSessionHanded) {
  SignedInSessionRecord other;
  other.SetToken("tok-2");
  // The request services keep pointers to the session and the configuration, so other has to
  // outlive them.
  const JobServices::Requests otherRequests = SignedRequests(&other, nullptr, &serviceConfig_);
  const char* routes[] = {"announcement/list", "user/set-recent-resource", "user/get-record", "user/set-record"};
  const JobServices::Requests* handed[] = {&requests_, &otherRequests};
  for (const JobServices::Requests* requests : handed) {
    // Scripting again in each round gives both sessions the same plain success on all four routes.
    for (const char* route : routes) service_->Script(route, {ServiceReply::Ok("{}")});
    TipsRecords::GetAnnouncement(*requests);
    TipsRecords::SetRecentResource(*requests, "acc-7");
    TipsRecords::UserRecord record;
    TipsRecords::GetUserRecord(*requests, record, "t", true, "0");
    TipsRecords::SetUserRecord(*requests, "c", "t", true, "0");
    const std::string token = requests->Token();
    // The service still holds the first round's calls, so the last call per route is the one to
    // compare: "tok-1" in the first round, "tok-2" in the second.
    for (const char* route : routes) EXPECT_EQ(LastCall(route).Param("token"), token) << route;
  }
}

}  // namespace
