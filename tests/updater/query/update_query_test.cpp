// The update query against the fake service, which checks the envelope's sign: the request it
// sends, the replies it keeps or refuses, transport errors and the callback's single call.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/crypt/base64.h"
#include "tools/fakeservice/http_server.h"
#include "tools/fakeservice/signed_service.h"
#include "updater/infra/request_pool.h"
#include "updater/query/update_request.h"

using namespace vekupdate;

namespace {

class UpdateQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    UpdateQuerySettings settings = GetUpdateQuerySettings();
    settings.requestUrl = service_.BaseUrl();
    SetUpdateQuerySettings(settings);
    StartRequestPool(4);
  }
  void TearDown() override {
    StopRequestPool();
    SetUpdateQuerySettings(saved_);
  }

  std::shared_ptr<UpdateInfoHandler> Query(int installed) {
    auto handler = BuildUpdateRequest(installed);
    EXPECT_TRUE(handler->WaitFor(20000));
    return handler;
  }

  UpdateQuerySettings saved_ = GetUpdateQuerySettings();
  fake::HttpServer server_;
  fake::SignedService service_{server_};
};

std::string Entry(int version, const char* name) {
  return "{\"client_version\":" + std::to_string(version) + ",\"force\":" + std::to_string(version % 2) +
         ",\"client_verions_name\":\"" + name + "\",\"text\":\"修复\",\"link\":\"http://cdn/" + name + ".exe\"}";
}

}  // namespace

TEST_F(UpdateQueryTest, RepliesAreKeptOrRefusedByTheirShape) {
  const std::string updates = "{\"client_version\":130,\"update\":[" + Entry(118, "2.1.8") + "," + Entry(120, "2.2.0") +
                              "," + Entry(121, "2.2.1") + "," + Entry(125, "2.2.5") + "]}";
  struct Case {
    const char* name;
    fake::ServiceReply reply;
    int code;
    const char* message;
    int latest;
    std::vector<int> kept;
  } cases[] = {
      {"newer entries in reply order, latest from the body", fake::ServiceReply::Ok(updates), 0, "", 130, {121, 125}},
      {"empty array", fake::ServiceReply::Raw(200, "[]"), 0, "", 0, {}},
      {"object instead of array", fake::ServiceReply::Raw(200, "{\"code\":0}"), 3, "数据格式异常！", 0, {}},
      {"not JSON", fake::ServiceReply::Raw(502, "<html>bad gateway</html>"), 3, "数据格式异常！", 0, {}},
      {"code 0 as text", fake::ServiceReply::Raw(200, "[{\"code\":\"0\",\"msg\":\"坏\",\"body\":{}}]"), 2, "坏", 0, {}},
      {"service error", fake::ServiceReply::Error(5, "维护中"), 2, "维护中", 0, {}},
      {"error without msg", fake::ServiceReply::Raw(200, "[{\"code\":9}]"), 2, "", 0, {}},
      {"entries of the wrong type read as 0", fake::ServiceReply::Ok("{\"client_version\":\"x\",\"update\":[7,{\"client_version\":140}]}"), 0, "", 0, {140}},
  };
  for (const Case& c : cases) {
    service_.Script("client/mobile-update", {c.reply});
    auto handler = Query(120);
    EXPECT_EQ(handler->ErrorCode(), c.code) << c.name;
    EXPECT_EQ(handler->ErrorMessage(), c.message) << c.name;
    EXPECT_EQ(handler->LatestUpdateId(), c.latest) << c.name;
    std::vector<int> kept;
    for (const auto& e : handler->Updates()) kept.push_back(e->clientVersion);
    EXPECT_EQ(kept, c.kept) << c.name;
  }
  EXPECT_EQ(service_.RejectedCount(), 0) << "the service accepted every sign";
  EXPECT_EQ(service_.MalformedCount(), 0);
  const auto calls = service_.Calls("client/mobile-update");
  ASSERT_EQ(calls.size(), std::size(cases));
  EXPECT_EQ(calls[0].innerText,
            "[{\"r\":\"client/mobile-update\",\"params\":{\"client_version\":120,\"os_type\":\"4\",\"sn\":\"test\"}}]");
  EXPECT_EQ(calls[0].pid, "qbnv");
  EXPECT_EQ(calls[0].version, "1.0");
  EXPECT_EQ(calls[0].http.path, "/") << "the address is used unchanged";
}

TEST_F(UpdateQueryTest, EntryFieldsAreReadAsTheServiceNamesThem) {
  service_.Script("client/mobile-update", {fake::ServiceReply::Ok("{\"client_version\":121,\"update\":[" + Entry(121, "2.2.1") + "]}")});
  auto handler = Query(120);
  ASSERT_EQ(handler->Updates().size(), 1u);
  const auto& e = *handler->Updates()[0];
  EXPECT_EQ(e.force, 1);
  EXPECT_EQ(e.versionName, "2.2.1");
  EXPECT_EQ(e.text, "修复");
  EXPECT_EQ(e.link, "http://cdn/2.2.1.exe");
}

TEST_F(UpdateQueryTest, RefusedConnectionGivesTheClientCodeAndTheNetworkMessage) {
  server_.Stop();
  auto handler = Query(120);
  EXPECT_EQ(handler->ErrorCode(), 7) << "libcurl: could not connect";
  EXPECT_EQ(handler->ErrorMessage(), "网络连接异常！");
  EXPECT_EQ(handler->LatestUpdateId(), 0);
  EXPECT_TRUE(handler->Updates().empty());
}

TEST_F(UpdateQueryTest, SameIdAndSecondGiveTheSameEnvelopeSignedAsTheServiceExpects) {
  const UpdateQuerySettings settings = GetUpdateQuerySettings();
  const std::string a = BuildUpdateEnvelope(120, 1700000000, settings);
  EXPECT_EQ(a, BuildUpdateEnvelope(120, 1700000000, settings));
  EXPECT_NE(a, BuildUpdateEnvelope(120, 1700000001, settings));
  const std::string body = secret::Base64Encode(
      "[{\"r\":\"client/mobile-update\",\"params\":{\"client_version\":120,\"os_type\":\"4\",\"sn\":\"test\"}}]");
  const std::string sign = fake::SignedService::Sign("qbnv", "1700000000", body, fake::kDefaultSignKey);
  EXPECT_EQ(a, "{\"head\":{\"version\":\"1.0\",\"sign\":\"" + sign +
                   "\",\"pid\":\"qbnv\",\"time\":\"1700000000\"},\"body\":\"" + body + "\"}");
  EXPECT_EQ(a.find(settings.key), std::string::npos) << "the key itself is never sent";
}

TEST_F(UpdateQueryTest, CallbackRunsExactlyOnceWhetherSetBeforeOrAfterTheEnd) {
  service_.Script("client/mobile-update", {fake::ServiceReply::Raw(200, "[]")});
  auto finished = Query(120);
  int calls = 0;
  finished->SetCallback([&] { ++calls; });
  EXPECT_EQ(calls, 1) << "set after the end: called at once";
  finished->Notify();  // a later end does not call it again
  EXPECT_EQ(calls, 1);

  // Racing the end: every handler's callback runs once.
  std::vector<std::shared_ptr<UpdateInfoHandler>> handlers;
  std::vector<std::unique_ptr<std::atomic<int>>> counts;
  for (int i = 0; i < 16; ++i) {
    counts.push_back(std::make_unique<std::atomic<int>>(0));
    handlers.push_back(BuildUpdateRequest(120));
    std::atomic<int>* count = counts.back().get();
    handlers.back()->SetCallback([count] { ++*count; });
  }
  for (auto& h : handlers) ASSERT_TRUE(h->WaitFor(20000));
  StopRequestPool();
  for (auto& c : counts) EXPECT_EQ(c->load(), 1);
}
