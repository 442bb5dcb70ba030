/*
 * Drives the fake HTTP server, signed service, object store, online scorer, file host and word
 * homework the way a client would, mostly with cpp-httplib requests to 127.0.0.1. FakeTest starts
 * the server, SignedServiceTest adds the posting of signed envelopes, and DemoWordHomeworkTest
 * stacks the service, the word routes and the homework on top. A test registers routes or scripted
 * replies, sends requests, then checks the reply and often what the fake recorded of the call.
 * Signed replies arrive as a JSON envelope between square brackets, which the helpers strip before
 * parsing. The server has to be started before its port or base address is used.
 */
#include <cJSON.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/crypt/base64.h"
#include "tools/fakeservice/codec.h"
#include "tools/fakeservice/demo_word_homework.h"
#include "tools/fakeservice/file_host.h"
#include "tools/fakeservice/object_store.h"
#include "tools/fakeservice/online_score.h"
#include "tools/fakeservice/signed_service.h"
#include "tools/fakeservice/word_routes.h"

namespace {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// The returned pointer owns the tree and is null for text that does not parse. cJSON's getters
// accept null and return null, so a lookup chain on a failed parse ends in null until a member is
// read through it.
Json Parse(const std::string& text) { return Json(cJSON_Parse(text.c_str()), &cJSON_Delete); }

// GoogleTest builds a new fixture object for each test, so routes, scripts and recorded requests
// do not carry over from one test to the next.
class FakeTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the bodies can use the port without
  // checking it.
  void SetUp() override { ASSERT_TRUE(server_.Start()); }
  // Makes a new client per call, bound to the port of that moment, which matters after a restart.
  // The ten-second read timeout bounds a request that gets no answer.
  httplib::Client Client() {
    httplib::Client c("127.0.0.1", server_.Port());
    c.set_read_timeout(10, 0);
    return c;
  }

  // As a base class member it is destroyed after the members of derived fixtures, so a service
  // that refers to it can still reach it while ending.
  fake::HttpServer server_;
};

// ---- codec ------------------------------------------------------------------------------------

TEST(FakeCodec, Md5KnownVectors) {
  // Empty input has a digest of its own. The digests are compared as 32 lower-case hex digits.
  EXPECT_EQ(fake::Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(fake::Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

// ---- HTTP harness -----------------------------------------------------------------------------

TEST_F(FakeTest, RoutesDispatchExactThenLongestPrefix) {
  EXPECT_GT(server_.Port(), 0);
  EXPECT_EQ(server_.BaseUrl(), "http://127.0.0.1:" + std::to_string(server_.Port()));
  // The path /a/b/c fits all three GET routes below. They are registered from the least to the
  // most specific, and the table expects the most specific one to answer.
  server_.AddRoute("GET", "/a/*", [](const fake::Request&) { return fake::Reply::Text(200, "prefix a"); });
  server_.AddRoute("GET", "/a/b/*", [](const fake::Request&) { return fake::Reply::Text(200, "prefix ab"); });
  server_.AddRoute("GET", "/a/b/c", [](const fake::Request&) { return fake::Reply::Text(200, "exact"); });
  server_.AddRoute("POST", "/echo", [](const fake::Request& r) {
    return fake::Reply::Text(201, r.body + "|" + r.Header("x-test") + "|" + r.Query("q"));
  });

  struct Case {
    const char* method;
    const char* path;
    int status;
    const char* body;
  } cases[] = {
      {"GET", "/a/b/c", 200, "exact"},    {"GET", "/a/b/cd", 200, "prefix ab"}, {"GET", "/a/x", 200, "prefix a"},
      {"GET", "/b", 404, nullptr},        {"POST", "/a/b/c", 404, nullptr},
  };
  auto client = Client();
  for (const Case& c : cases) {
    auto res = std::string(c.method) == "GET" ? client.Get(c.path) : client.Post(c.path, "", "text/plain");
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, c.status) << c.method << " " << c.path;
    if (c.body) {
      EXPECT_EQ(res->body, c.body) << c.path;
    }
  }

  // The header is sent as X-Test, read by the handler as x-test and looked up below as X-TEST:
  // names match whatever their case.
  auto res = client.Post("/echo?q=1", {{"X-Test", "hdr"}}, "payload", "text/plain");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 201);
  EXPECT_EQ(res->body, "payload|hdr|1");

  auto recorded = server_.Requests("POST", "/echo");
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].body, "payload");
  EXPECT_EQ(recorded[0].Header("X-TEST"), "hdr");
  EXPECT_EQ(server_.CallCount("GET", "/b"), 1);  // unanswered requests are counted too
  // Five requests from the table and the one to /echo make six, the two answered with 404
  // included.
  EXPECT_EQ(server_.Requests().size(), std::size(cases) + 1);

  server_.RemoveRoute("GET", "/a/b/c");
  EXPECT_EQ(client.Get("/a/b/c")->body, "prefix ab");
}

TEST_F(FakeTest, ScriptedRepliesRunInOrderAndLastRepeats) {
  server_.AddRoute("GET", "/s", [](const fake::Request&) { return fake::Reply::Text(200, "handler"); });
  // A script takes precedence over the handler registered for the same method and path.
  server_.Script("GET", "/s", {fake::Reply::Text(500, "one"), fake::Reply::Text(503, "two"), fake::Reply::Text(200, "three")});
  auto client = Client();
  // Four requests meet three scripted replies, so the fourth repeats the last one.
  const int want[] = {500, 503, 200, 200};
  for (int status : want) {
    auto res = client.Get("/s");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, status);
  }
  EXPECT_EQ(server_.CallCount("GET", "/s"), 4);
  // An empty script ends the scripting and lets the registered handler answer again.
  server_.Script("GET", "/s", {});
  EXPECT_EQ(client.Get("/s")->body, "handler");
}

TEST_F(FakeTest, StopCutsShortADelayedReplyAndServerRestarts) {
  fake::Reply slow = fake::Reply::Text(200, "late");
  // The delay is far beyond the client's ten-second read timeout, so the full reply can never
  // arrive within this test.
  slow.delayMs = 60 * 1000;
  server_.Script("GET", "/slow", {slow});
  // The stopper waits until the request is recorded, so that Stop falls into the delay and not
  // before the request has arrived.
  std::thread stopper([&] {
    while (server_.CallCount("GET", "/slow") == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server_.Stop();
  });
  auto res = Client().Get("/slow");
  // The client may have its result while Stop is still at work. Joining first makes the check of
  // Running see the finished stop.
  stopper.join();
  // Both outcomes count as cut short: the connection closed without a reply, or a 503 in place of
  // the late one.
  EXPECT_TRUE(!res || res->status == 503);
  EXPECT_FALSE(server_.Running());

  // The same server object is started again. The client after it is made anew because it takes the
  // port from the server.
  ASSERT_TRUE(server_.Start());
  server_.AddRoute("GET", "/again", [](const fake::Request&) { return fake::Reply::Text(200, "up"); });
  auto again = Client().Get("/again");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body, "up");
}

TEST_F(FakeTest, ThrottledAndCutBodies) {
  std::string data(2000, 'd');
  fake::Reply trickle = fake::Reply::Text(200, data);
  trickle.bytesPerSecond = 10000;  // about 0.2 s for the whole body, in chunks
  server_.Script("GET", "/trickle", {trickle});
  fake::Reply cut = fake::Reply::Text(200, data);
  cut.breakAfter = 500;
  server_.Script("GET", "/cut", {cut});

  auto client = Client();
  // Counts the calls of the content receiver: a body that arrives in one piece would leave this at
  // 1.
  int chunks = 0;
  std::string got;
  auto res = client.Get("/trickle", [&](const char* d, size_t n) {
    ++chunks;
    got.append(d, n);
    return true;
  });
  ASSERT_TRUE(res);
  EXPECT_EQ(got, data);
  EXPECT_GT(chunks, 1);

  // The buffer is shared by both downloads and has to be emptied before the second one is
  // measured.
  got.clear();
  auto broken = client.Get("/cut", [&](const char* d, size_t n) {
    got.append(d, n);
    return true;
  });
  EXPECT_FALSE(broken);  // announced 2000 bytes, connection closed after 500
  // The receiver gets the bytes that came before the break although the request as a whole fails,
  // as it would in an interrupted download.
  EXPECT_EQ(got.size(), 500u);
}

TEST(FakeTls, ServesHttpsWithItsOwnCertificate) {
  fake::HttpServer server;
  // TLS is chosen before Start, and the base address then begins with https.
  server.UseTls();
  ASSERT_TRUE(server.Start());
  EXPECT_EQ(server.BaseUrl().rfind("https://127.0.0.1:", 0), 0u);
  EXPECT_NE(server.CertificatePem().find("BEGIN CERTIFICATE"), std::string::npos);
  server.AddRoute("GET", "/x", [](const fake::Request&) { return fake::Reply::Text(200, "secure"); });

  httplib::Client trusting(server.BaseUrl());
  // The server's own certificate file serves as the client's list of authorities, so verification
  // succeeds without touching the system's store.
  trusting.set_ca_cert_path(server.CertificateFile());
  trusting.enable_server_certificate_verification(true);
  auto res = trusting.Get("/x");
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->body, "secure");

  httplib::Client stranger(server.BaseUrl());
  // An empty file gives no authority to trust, so verification must fail and the request yields no
  // response at all.
  stranger.set_ca_cert_path("/dev/null");
  stranger.enable_server_certificate_verification(true);
  EXPECT_FALSE(stranger.Get("/x"));

  // The path is copied before the stop to have something to compare with after the restart.
  const std::string file = server.CertificateFile();
  server.Stop();
  ASSERT_TRUE(server.Start());  // the same certificate after a restart
  EXPECT_EQ(server.CertificateFile(), file);
  // The base address is read again for the new client, while the certificate file is the one
  // remembered from before the stop: a client that trusted the server earlier goes on trusting it.
  httplib::Client again(server.BaseUrl());
  again.set_ca_cert_path(file);
  again.enable_server_certificate_verification(true);
  EXPECT_TRUE(again.Get("/x"));
}

// ---- signed service ---------------------------------------------------------------------------

class SignedServiceTest : public FakeTest {
 protected:
  // Posts on a client of its own, so it can also be called from another thread. The result is
  // empty when the connection fails, which callers have to check before reading the status.
  httplib::Result PostEnvelope(const std::string& path, const std::string& doc) {
    return Client().Post(path.c_str(), doc, "application/json");
  }
};

TEST_F(SignedServiceTest, AnswersASignedRequestWithTheEnvelope) {
  fake::SignedService service(server_);
  EXPECT_EQ(service.BaseUrl(), server_.BaseUrl());
  // The arguments are the inner route, its parameters as JSON text and the time in seconds.
  // Partner id and key are left at their defaults.
  const std::string doc = fake::SignedService::MakeRequest("system/time", "{\"sn\":\"test\"}", 1700000000);

  auto res = PostEnvelope("/system/time", doc);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // The client strips the first and last character of the reply text before parsing it.
  ASSERT_GE(res->body.size(), 2u);
  EXPECT_EQ(res->body.front(), '[');
  EXPECT_EQ(res->body.back(), ']');
  // Dropping one character at each end turns [{...}] into the plain object. The size check above
  // keeps the subtraction from wrapping round on a shorter body.
  Json envelope = Parse(res->body.substr(1, res->body.size() - 2));
  ASSERT_TRUE(envelope);
  EXPECT_EQ(cJSON_GetObjectItem(envelope.get(), "code")->valueint, 0);
  const cJSON* body = cJSON_GetObjectItem(envelope.get(), "body");
  ASSERT_TRUE(cJSON_IsObject(body));
  EXPECT_TRUE(cJSON_IsNumber(cJSON_GetObjectItem(body, "time_stamp")));
  const cJSON* date = cJSON_GetObjectItem(body, "date");
  ASSERT_TRUE(cJSON_IsString(date));
  int y, mo, d, h, mi, s;
  // Six converted fields mean that the date carries the time of day down to the seconds.
  EXPECT_EQ(std::sscanf(date->valuestring, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s), 6);

  auto calls = service.Calls("system/time");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].http.path, "/system/time");
  EXPECT_EQ(calls[0].time, "1700000000");
  EXPECT_EQ(calls[0].pid, "qbnv");
  EXPECT_EQ(calls[0].version, "1.0");
  // The recorded inner text is the decoded body: an array with one object that holds the route as
  // "r" and the parameters as "params".
  EXPECT_EQ(calls[0].innerText, "[{\"r\":\"system/time\",\"params\":{\"sn\":\"test\"}}]");
  EXPECT_EQ(calls[0].Param("sn"), "test");
  EXPECT_EQ(service.RejectedCount(), 0);
}

// A request still being answered when the service goes (a client's job outliving its test): the
// service's end waits for the answer, and the server turns away what comes after.
TEST_F(SignedServiceTest, EndingTheServiceWaitsForTheRequestItIsAnswering) {
  auto service = std::make_unique<fake::SignedService>(server_);
  std::mutex mu;
  std::condition_variable cv;
  // Both flags are guarded by mu. The handler sets the first to report that it is running and
  // waits for the second.
  bool entered = false, release = false;
  service->AddRoute("slow/route", [&](const fake::ServiceCall&) {
    std::unique_lock<std::mutex> lock(mu);
    entered = true;
    cv.notify_all();
    // Waiting gives up the mutex, which lets the test see the first flag and later set the second
    // one.
    cv.wait(lock, [&] { return release; });
    return fake::ServiceReply::Ok("{}");
  });
  int status = 0;
  std::thread client([&] {
    auto res = PostEnvelope("/slow/route", fake::SignedService::MakeRequest("slow/route", "{}", 1700000000));
    status = res ? res->status : -1;
  });
  {
    std::unique_lock<std::mutex> lock(mu);
    // The test goes on only once the handler is running, since ending the service earlier would
    // not show the wait. The limit of 30 seconds turns a request that never arrives into a
    // failure.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return entered; }));
  }
  std::atomic<bool> ended{false};
  // The destructor is expected to block, so it runs on a thread of its own and reports its return
  // through the atomic flag.
  std::thread ender([&] {
    service.reset();
    ended = true;
  });
  // Gives a destructor that does not wait the time to return and be noticed by the next check.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(ended.load()) << "the service went while its handler ran";
  {
    std::lock_guard<std::mutex> lock(mu);
    release = true;
  }
  cv.notify_all();
  ender.join();
  // The status is a plain int written by the client's thread. It may be read only after this join.
  client.join();
  EXPECT_TRUE(ended.load());
  EXPECT_EQ(status, 200);
  // The HTTP server outlives the service, so a correctly signed request still gets a reply, but no
  // route is left to take it.
  auto after = PostEnvelope("/slow/route", fake::SignedService::MakeRequest("slow/route", "{}", 1700000000));
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 404);
}

TEST_F(SignedServiceTest, RejectsABadSignature) {
  fake::SignedService service(server_);
  const std::string good = fake::SignedService::MakeRequest("system/time", "{\"sn\":\"test\"}", 1700000000);
  Json doc = Parse(good);
  const std::string body = cJSON_GetObjectItem(doc.get(), "body")->valuestring;
  const std::string sign = cJSON_GetObjectItem(cJSON_GetObjectItem(doc.get(), "head"), "sign")->valuestring;

  // Alters the first occurrence of a text in a valid document and leaves the rest as it was,
  // signature included. The check catches a text that is not there, which would otherwise reach
  // replace with an invalid position.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return s.replace(at, from.size(), to);
  };
  std::string changedBody = body;
  // Picks whichever of A and B is not there already, so the body always changes and stays within
  // the Base64 alphabet.
  changedBody[3] = changedBody[3] == 'A' ? 'B' : 'A';
  std::string upperSign = sign;
  // The cast to unsigned char is needed because toupper is undefined for negative values. The sign
  // has to match in case too, so the upper-case form is refused.
  for (char& c : upperSign) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // In each row something the signature depends on no longer fits it: the body, the time, the sign
  // itself, the key or the partner id.
  struct Case {
    const char* what;
    std::string doc;
  } cases[] = {
      {"one byte of the body changed", replace(body, changedBody)},
      {"time changed", replace("1700000000", "1700000001")},
      {"sign in upper case", replace(sign, upperSign)},
      {"signed with another key", fake::SignedService::MakeRequest("system/time", "{\"sn\":\"test\"}", 1700000000,
                                                                   "qbnv", std::string(32, '0'))},
      {"another partner id", fake::SignedService::MakeRequest("system/time", "{\"sn\":\"test\"}", 1700000000, "abcd")},
  };
  int rejected = 0;
  for (const Case& c : cases) {
    auto res = PostEnvelope("/system/time", c.doc);
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, 403) << c.what;
    Json envelope = Parse(res->body.substr(1, res->body.size() - 2));
    ASSERT_TRUE(envelope) << c.what;
    EXPECT_EQ(cJSON_GetObjectItem(envelope.get(), "code")->valueint, 403) << c.what;
    // The count rises by one per row, so a request that was refused but not counted shows up at
    // its own row.
    EXPECT_EQ(service.RejectedCount(), ++rejected) << c.what;
  }
  // Refused requests are kept out of the calls of their route. A test that counts calls therefore
  // sees accepted ones.
  EXPECT_EQ(service.CallCount("system/time"), 0);

  // These cannot be read as an envelope at all. They get 400 instead of 403 and a counter of their
  // own, which ends at 4 while the signature refusals stay separate.
  for (const char* junk : {"", "not json", "{\"head\":{}}", "[1]"}) {
    auto res = PostEnvelope("/system/time", junk);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << junk;
  }
  EXPECT_EQ(service.MalformedCount(), 4);
}

TEST_F(SignedServiceTest, RoutesByInnerRouteWithScriptsAndOptions) {
  fake::SignedService::Options options;
  options.pid = "test";
  options.key = "0123456789abcdef0123456789abcdef";
  // The mount is given with a slash at its end, and the base address comes back without it.
  options.mount = "/api/";
  fake::SignedService service(server_, options);
  EXPECT_EQ(service.BaseUrl(), server_.BaseUrl() + "/api");

  service.AddRoute("user/info", [](const fake::ServiceCall& call) {
    return fake::ServiceReply::Ok("{\"who\":\"" + call.Param("token") + "\"}");
  });
  // This route has no handler. The script alone answers it, first with code 91007 and then with
  // "done" for good, which is why the third call below equals the second.
  service.Script("m/score/sync", {fake::ServiceReply::Error(91007, "busy"), fake::ServiceReply::Ok("\"done\"")});

  auto post = [&](const std::string& path, const std::string& route, const std::string& params) {
    // Signs with the partner id and key from the options. With the defaults this service would
    // refuse the request.
    auto res = PostEnvelope(path, fake::SignedService::MakeRequest(route, params, 42, options.pid, options.key));
    EXPECT_TRUE(res);
    // A failed connection becomes status 0 with empty text, so the comparison fails instead of
    // reading an empty result.
    return res ? std::make_pair(res->status, res->body) : std::make_pair(0, std::string());
  };
  EXPECT_EQ(post("/api/user/info", "user/info", "{\"token\":\"t1\",\"n\":3.5,\"sn\":\"x\"}"),
            std::make_pair(200, std::string("[{\"code\":0,\"msg\":\"\",\"body\":{\"who\":\"t1\"}}]")));
  // A service error still has an envelope, but without a body member.
  EXPECT_EQ(post("/api/m/score/sync", "m/score/sync", "{}").second, "[{\"code\":91007,\"msg\":\"busy\"}]");
  EXPECT_EQ(post("/api/m/score/sync", "m/score/sync", "{}").second, "[{\"code\":0,\"msg\":\"\",\"body\":\"done\"}]");
  EXPECT_EQ(post("/api/m/score/sync", "m/score/sync", "{}").second, "[{\"code\":0,\"msg\":\"\",\"body\":\"done\"}]");
  // The signature is right but the inner route is unknown, which is answered with the HTTP status
  // 404 and not with an envelope code.
  EXPECT_EQ(post("/api/no/such", "no/such", "{}").first, 404);
  // A fixed address (the updater's form) is routed by the inner route.
  EXPECT_EQ(post("/api/", "user/info", "{\"token\":\"t2\"}").second,
            "[{\"code\":0,\"msg\":\"\",\"body\":{\"who\":\"t2\"}}]");
  // Outside the mount the service does not answer.
  EXPECT_EQ(post("/user/info", "user/info", "{}").first, 404);

  auto calls = service.Calls("user/info");
  // Two of the three posts for user/info count: the one to its own path and the one to the mount's
  // root. The one outside the mount never reached the service.
  ASSERT_EQ(calls.size(), 2u);
  // Names keep the order in which the client sent them, so a test can compare the request's
  // layout.
  EXPECT_EQ(calls[0].ParamNames(), (std::vector<std::string>{"token", "n", "sn"}));
  // A number is handed out as text: 3.5 was sent without quotes.
  EXPECT_EQ(calls[0].Param("n"), "3.5");
  EXPECT_FALSE(calls[0].HasParam("system"));
  EXPECT_EQ(calls[1].http.path, "/api/");
  EXPECT_EQ(service.CallCount("m/score/sync"), 3);
}

TEST_F(SignedServiceTest, TimeWrittenAsTextIsSignedAsWritten) {
  fake::SignedService service(server_);
  const std::string inner = "[{\"r\":\"client/mobile-update\",\"params\":{\"client_version\":7,\"os_type\":\"4\",\"sn\":\"test\"}}]";
  const std::string body = secret::Base64Encode(inner);
  const std::string time = "1700000000";
  // The envelope is written by hand so that the time stands in quotes. The signature covers the
  // partner id, that text of the time, the Base64 body and the key.
  const std::string doc = "{\"head\":{\"version\":\"1.0\",\"sign\":\"" +
                          fake::SignedService::Sign("qbnv", time, body, fake::kDefaultSignKey) +
                          "\",\"pid\":\"qbnv\",\"time\":\"" + time + "\"},\"body\":\"" + body + "\"}";
  service.AddRoute("client/mobile-update",
                   [](const fake::ServiceCall& call) { return fake::ServiceReply::Ok(call.Param("client_version")); });
  // The address is not the inner route's path. The service finds the handler by the route inside
  // the body.
  auto res = PostEnvelope("/update", doc);
  ASSERT_TRUE(res);
  // The handler receives the version as the text 7 and returns it as JSON text, so it appears in
  // the body as a number without quotes.
  EXPECT_EQ(res->body, "[{\"code\":0,\"msg\":\"\",\"body\":7}]");
}

TEST(ServiceReplyText, OptionalMembersAndRawText) {
  struct Case {
    fake::ServiceReply reply;
    const char* text;
  } cases[] = {
      {fake::ServiceReply{}, "[{\"code\":0}]"},
      {fake::ServiceReply::Error(5, ""), "[{\"code\":5,\"msg\":\"\"}]"},
      {fake::ServiceReply::Error(7, "错误 \"x\""), "[{\"code\":7,\"msg\":\"错误 \\\"x\\\"\"}]"},
      {fake::ServiceReply::Ok("[1,2]"), "[{\"code\":0,\"msg\":\"\",\"body\":[1,2]}]"},
      {fake::ServiceReply::Raw(200, "garbage"), "garbage"},
  };
  // The members depend on how the reply was made: a default one has just its code, an error adds
  // the message even when it is empty, Ok adds message and body, and a raw reply goes out with no
  // envelope. Quotes in a message are escaped, other characters stay UTF-8.
  for (const Case& c : cases) EXPECT_EQ(fake::SignedService::EnvelopeText(c.reply), c.text);
}

// ---- object store -----------------------------------------------------------------------------

httplib::MultipartFormDataItems UploadForm(const std::string& key, const std::string& status,
                                           const std::string& content) {
  // The order counts: tests find the fields by position, and the file is the part at index 6. An
  // empty status stands for a client that names none, which the store answers with 204.
  return {{"key", key, "", ""},
          {"OSSAccessKeyId", "id", "", ""},
          {"policy", "cG9saWN5", "", ""},
          {"signature", "c2ln", "", ""},
          {"callback", "Y2I=", "", ""},
          {"success_action_status", status, "", ""},
          {"file", content, "rec.mp3", "audio/mpeg"},
          {"submit", "Upload to OSS", "", ""}};
}

TEST_F(FakeTest, ObjectStoreStoresFormUploads) {
  fake::ObjectStore store(server_);
  auto client = Client();
  // The length is given because the bytes contain a zero. Without it the string would end after
  // "ID3".
  const std::string bytes("ID3\0\x01\x02", 6);

  auto res = client.Post("/oss", UploadForm("user/1/rec.mp3", "200", bytes));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  auto object = store.Object("user/1/rec.mp3");
  ASSERT_TRUE(object);
  EXPECT_EQ(object->content, bytes);
  EXPECT_EQ(object->filename, "rec.mp3");
  // Eight parts are sent and the file is not listed among the fields, which leaves seven.
  ASSERT_EQ(object->fields.size(), 7u);
  EXPECT_EQ(object->fields[0].name, "key");
  EXPECT_EQ(object->fields[5].name, "success_action_status");
  EXPECT_EQ(object->fields[6].name, "submit");  // order as sent, file left out

  EXPECT_EQ(client.Post("/oss", UploadForm("k204", "", "x"))->status, 204);

  // Scripted refusal, then a missing field: nothing is stored.
  store.Script({fake::Reply::Text(403, "<Error>AccessDenied</Error>")});
  EXPECT_EQ(client.Post("/oss", UploadForm("denied", "200", "x"))->status, 403);
  // Ends the scripted refusal. Otherwise the 403 would repeat and hide the 400 expected next.
  store.Script({});
  auto form = UploadForm("nofile", "200", "x");
  // Takes out the file part, so that the form names a key but has no content.
  form.erase(form.begin() + 6);
  EXPECT_EQ(client.Post("/oss", form)->status, 400);
  EXPECT_EQ(client.Post("/oss", "plain", "text/plain")->status, 400);

  // The keys come back sorted, not in the order of upload: k204 was stored second. The refused and
  // incomplete uploads have left nothing.
  EXPECT_EQ(store.Keys(), (std::vector<std::string>{"k204", "user/1/rec.mp3"}));
  // All five posts count, whether stored or not: rec.mp3, k204, the denied one, the form without a
  // file and the plain text.
  EXPECT_EQ(store.UploadCount(), 5);
  EXPECT_EQ(store.UploadUrl(), server_.BaseUrl() + "/oss");
}

TEST_F(FakeTest, ObjectStoreChecksPolicySignatureWhenAsked) {
  fake::ObjectStore store(server_, "/upload");
  store.RequireCredentials("AKID", "s3cret");
  const std::string policy = "eyJleHBpcmF0aW9uIjoiMjAzMC0wMS0wMVQwMDowMDowMFoifQ==";
  // base64(HMAC-SHA1("s3cret", policy)), computed independently.
  const std::string signature = "enEplCtvPOuNx6qYYa22VGHlU04=";
  EXPECT_EQ(store.SignPolicy(policy), signature);

  // The arguments are the access key id, the policy and the signature. The form asks for no
  // success status, so an accepted upload gets 204.
  auto form = [&](const std::string& id, const std::string& pol, const std::string& sig) {
    return httplib::MultipartFormDataItems{{"key", "k", "", ""},      {"OSSAccessKeyId", id, "", ""},
                                           {"policy", pol, "", ""},   {"signature", sig, "", ""},
                                           {"file", "data", "f", ""}};
  };
  auto client = Client();
  EXPECT_EQ(client.Post("/upload", form("AKID", signature, policy))->status, 403);  // swapped fields
  // The policy and signature belong together here, and the id alone is wrong.
  EXPECT_EQ(client.Post("/upload", form("OTHER", policy, signature))->status, 403);
  EXPECT_TRUE(store.Keys().empty());
  EXPECT_EQ(client.Post("/upload", form("AKID", policy, signature))->status, 204);
  EXPECT_TRUE(store.Object("k"));
}

// Scored mode: the upload and the word a mark names go to the scorer on a thread; the poll
// answers "not yet" until it returns, then its code, score and the address of its XML; a mark of
// an unknown upload or material gets 10001 and scores nothing.
TEST_F(SignedServiceTest, OnlineScoreServiceScoresTheUploadOfAMark) {
  fake::SignedService service(server_);
  fake::ObjectStore store(server_);
  fake::WordRoutes words(service);
  fake::OnlineScoreService online(service, server_);
  // From here on an upload is answered with 200 and a JSON body that holds an upload id. The marks
  // below refer to the recording by that id.
  store.AnswerUploadIds();
  std::mutex gate;
  // The test takes the gate before any mark is sent. The scorer blocks on it, which holds the job
  // in its unfinished state for as long as the checks need it.
  std::unique_lock<std::mutex> held(gate);
  // The score depends on the audio and the XML on the word, so the finished reply shows that both
  // reached the scorer.
  online.UseScorer(store, words, [&gate](const fake::MarkJob& job) {
    std::lock_guard<std::mutex> wait(gate);
    return fake::MarkScore{0, job.audio == "OggS..." ? 4.25 : 0.0, "<xml_result word=\"" + job.word + "\"/>"};
  });
  auto client = Client();
  auto up = client.Post("/oss", UploadForm("u/rec.wav.ogg", "", "OggS..."));
  ASSERT_TRUE(up);
  EXPECT_EQ(up->status, 200);
  EXPECT_EQ(up->body, R"({"upload_file_id":"F1","cdn":")" + store.UploadUrl() + R"(/u/rec.wav.ogg"})");
  EXPECT_EQ(store.ObjectByUploadId("F1")->key, "u/rec.wav.ogg");
  // One upload was made, so the next id in the row is still unknown.
  EXPECT_FALSE(store.ObjectByUploadId("F2"));

  // Returns the envelope's code and the sequence id. A missing code reads as -1, and a refusal
  // without a sequence id as the empty string.
  auto mark = [&](const std::string& params) {
    auto res = PostEnvelope("/audio/mark", fake::SignedService::MakeRequest("audio/mark", params, 1700000000));
    EXPECT_TRUE(res);
    Json envelope = Parse(res ? res->body.substr(1, res->body.size() - 2) : "");
    const cJSON* code = cJSON_GetObjectItem(envelope.get(), "code");
    const cJSON* seq = cJSON_GetObjectItem(cJSON_GetObjectItem(envelope.get(), "body"), "seq_id");
    return std::make_pair(code ? code->valueint : -1, cJSON_IsString(seq) ? std::string(seq->valuestring) : "");
  };
  const struct {
    const char* what;
    const char* params;
  } refused[] = {
      {"unknown upload", R"({"upload_file_id":"F9","material_id":"5101","type":"read_word"})"},
      {"material of no word", R"({"upload_file_id":"F1","material_id":"42","type":"read_word"})"},
      {"no material", R"({"upload_file_id":"F1","type":"read_word"})"},
  };
  for (const auto& c : refused) EXPECT_EQ(mark(c.params), std::make_pair(10001, std::string())) << c.what;

  // The first accepted mark is number 1: the three refusals above have used up no sequence number.
  EXPECT_EQ(mark(R"({"upload_file_id":"F1","material_id":"5101","type":"read_word"})"),
            std::make_pair(0, std::string("seq-1")));
  auto poll = [&] { return client.Get("/point?seq_id=seq-1")->body; };
  // The gate is still held, so the scorer cannot have returned and the poll has to say that the
  // score is not there yet.
  EXPECT_EQ(poll(), R"({"code":1,"data":""})");
  EXPECT_EQ(client.Get("/xml/seq-1.xml")->status, 404);
  // Lets the waiting scorer go on.
  held.unlock();
  std::string done;
  // Polls until the code turns 0, for at most 500 rounds of 10 ms, about five seconds plus the
  // requests. If the score never comes, the comparison below fails with the last reply.
  for (int i = 0; i < 500 && (done = poll()).find(R"("code":0)") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::string xmlUrl = online.PollHost() + "xml/seq-1.xml";
  EXPECT_EQ(done, fake::OnlineScoreService::FinishedReply(0, 4.25, xmlUrl));
  auto xml = client.Get("/xml/seq-1.xml");
  EXPECT_EQ(xml->body, "<xml_result word=\"apple\"/>");
  EXPECT_EQ(xml->get_header_value("Content-Type"), "text/xml; charset=utf-8");
  const auto jobs = online.ScoredJobs();
  // The refused marks have started no job.
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].job.word, "apple");
  // The name is that of the form's file part. The object's key ends in rec.wav.ogg instead.
  EXPECT_EQ(jobs[0].job.filename, "rec.mp3");
  EXPECT_EQ(jobs[0].job.type, "read_word");
  EXPECT_TRUE(jobs[0].finished);
  EXPECT_TRUE(jobs[0].job.paper.empty());

  // A material given with its text and engine paper (a dubbing sentence) is scored against them;
  // a word keeps its word, a material the service was not given stays refused.
  online.UseMaterials({{93101, {"Good morning, Tom.", "PPR-93101"}}});
  EXPECT_EQ(mark(R"({"upload_file_id":"F1","material_id":"93101","type":"read_sentence"})"),
            std::make_pair(0, std::string("seq-2")));
  // Adding materials does not open the service to others: id 42 is neither a word's nor in the
  // given map.
  EXPECT_EQ(mark(R"({"upload_file_id":"F1","material_id":"42","type":"read_word"})"),
            std::make_pair(10001, std::string()));
  // The job is in the list as soon as its mark is accepted, so back() is the sentence, and the
  // loop waits for its finished flag.
  for (int i = 0; i < 500 && !online.ScoredJobs().back().finished; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const fake::MarkJob sentence = online.ScoredJobs().back().job;
  EXPECT_EQ(sentence.text, "Good morning, Tom.");
  EXPECT_EQ(sentence.paper, "PPR-93101");
  EXPECT_EQ(sentence.type, "read_sentence");
  // A given material brings its text and paper in place of a word, the reverse of the first job,
  // whose paper is empty.
  EXPECT_TRUE(sentence.word.empty());
}

// ---- file host --------------------------------------------------------------------------------

TEST_F(FakeTest, FileHostServesBlobsWithScriptedStatus) {
  fake::FileHost host(server_);
  std::string zip(4096, '\0');
  // Since 7 is odd, i * 7 runs through all 256 byte values before it repeats. The blob thus holds
  // zeros and bytes above 127, which a transfer as text could damage.
  for (size_t i = 0; i < zip.size(); ++i) zip[i] = static_cast<char>(i * 7);
  // The path is given without its leading slash, and the address has one. Later calls may name the
  // file in the same short form.
  const std::string url = host.AddFile("pkg/paper.zip", zip);
  EXPECT_EQ(url, server_.BaseUrl() + "/pkg/paper.zip");
  // A file can be present and still be answered with a status of the test's choice.
  host.AddFile("/gone.zip", "x", fake::FileOptions{404});

  auto client = Client();
  auto res = client.Get("/pkg/paper.zip");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, zip);
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/octet-stream");
  auto head = client.Head("/pkg/paper.zip");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->get_header_value("Content-Length"), "4096");
  EXPECT_TRUE(head->body.empty());
  EXPECT_EQ(client.Get("/gone.zip")->status, 404);
  // One GET and one HEAD were sent for this file, and the HEAD does not count as a download.
  EXPECT_EQ(host.DownloadCount("pkg/paper.zip"), 1);

  host.RemoveFile("pkg/paper.zip");
  EXPECT_EQ(client.Get("/pkg/paper.zip")->status, 404);
}

TEST_F(FakeTest, FileHostAnswersRangesWith206Or416UnlessTheyAreIgnored) {
  fake::FileHost host(server_);
  host.AddFile("/f.bin", "0123456789");
  fake::FileOptions ignoring;
  // Plays a host without support for ranges: the client asks for a part and gets 200 with the
  // whole file.
  ignoring.ignoreRange = true;
  host.AddFile("/plain.bin", "0123456789", ignoring);
  // Both ends of a range are included, so 2-3 is two bytes. An end past the file is cut to its
  // last byte, 0-99 becoming 0-9 of 10. A start at the file's size has nothing to give and gets
  // 416. An empty contentRange means that the header is absent.
  struct Case {
    const char* path;
    const char* range;
    int status;
    const char* body;
    const char* contentRange;
  } cases[] = {
      {"/f.bin", "bytes=4-", 206, "456789", "bytes 4-9/10"},
      {"/f.bin", "bytes=2-3", 206, "23", "bytes 2-3/10"},
      {"/f.bin", "bytes=0-99", 206, "0123456789", "bytes 0-9/10"},
      {"/f.bin", "bytes=10-", 416, "", "bytes */10"},
      {"/plain.bin", "bytes=4-", 200, "0123456789", ""},
  };
  auto client = Client();
  for (const Case& c : cases) {
    auto res = client.Get(c.path, httplib::Headers{{"Range", c.range}});
    ASSERT_TRUE(res) << c.range;
    EXPECT_EQ(res->status, c.status) << c.path << " " << c.range;
    EXPECT_EQ(res->body, c.body) << c.path << " " << c.range;
    EXPECT_EQ(res->get_header_value("Content-Range"), c.contentRange) << c.path << " " << c.range;
  }
}

}  // namespace

// ---- the demo school's word homework ----------------------------------------------------------

namespace {

class DemoWordHomeworkTest : public SignedServiceTest {
 protected:
  void SetUp() override {
    // The base class starts the server, which the objects created next are built on.
    SignedServiceTest::SetUp();
    service_ = std::make_unique<fake::SignedService>(server_);
    words_ = std::make_unique<fake::WordRoutes>(*service_);
    homework_ = std::make_unique<fake::DemoWordHomework>(
        *service_, *words_, [](const fake::ServiceCall& call) { return call.Param("token").rfind("tok-", 0) == 0; },
        [this](const std::string& token, const std::string& id, const std::function<void(cJSON*)>& edit) {
          // The homework passes a function that edits its list entry. It is applied to a freshly
          // made entry, and the result is kept as text for the test to inspect.
          Json item = Parse(fake::DemoWordHomework::Entry(1000).json);
          edit(item.get());
          char* text = cJSON_PrintUnformatted(item.get());
          relisted_.emplace_back(token + " " + id, text);
          // The string in relisted_ is a copy, so cJSON's buffer has to be released here.
          cJSON_free(text);
        });
  }
  // The reply's code and body of a route called with these parameters.
  std::pair<int, Json> Call(const std::string& route, const std::string& params) {
    // The route serves as the path and as the inner route at once.
    auto res = PostEnvelope("/" + route, fake::SignedService::MakeRequest(route, params, 1700000000));
    // Without a usable reply the code is -1, which no check here expects, and the body is null.
    if (!res || res->body.size() < 2) return {-1, Json(nullptr, &cJSON_Delete)};
    Json envelope = Parse(res->body.substr(1, res->body.size() - 2));
    const int code = cJSON_GetObjectItem(envelope.get(), "code")->valueint;
    const cJSON* body = cJSON_GetObjectItem(envelope.get(), "body");
    // The body belongs to the envelope, which is freed on return, so the caller gets a deep copy.
    return {code, Json(body != nullptr ? cJSON_Duplicate(body, true) : nullptr, &cJSON_Delete)};
  }
  // A sync of answers (question id, score rate) by a student.
  std::pair<int, Json> Sync(const std::string& token, const std::vector<std::pair<int, double>>& answers) {
    // The list is put together by hand: a comma goes in once there is more than the opening
    // bracket. The word id is the question id without its last digit, so 1011 belongs to word 101.
    std::string detail = "[";
    for (const auto& [question, rate] : answers) {
      detail += (detail.size() > 1 ? "," : "") + std::string("{\"question_id\":") + std::to_string(question) +
                ",\"word_id\":" + std::to_string(question / 10) + ",\"score_rate\":" + std::to_string(rate) + "}";
    }
    // All syncs carry the sequence id S1 and a time of 40, so several calls by one student speak
    // of the same attempt.
    return Call("g/homework/score-sync", "{\"token\":\"" + token +
                                             "\",\"homework_id\":7004,\"seq_id\":\"S1\",\"use_time\":40,"
                                             "\"type\":6,\"detail\":" + detail + "]}");
  }
  // Gives -1 for a missing or non-numeric member, which cannot be mistaken for a rate between 0
  // and 1.
  static double Number(const Json& body, const char* name) {
    const cJSON* item = cJSON_GetObjectItem(body.get(), name);
    return cJSON_IsNumber(item) ? item->valuedouble : -1;
  }

  // The order of these members matters: they are destroyed from the last to the first, so the
  // homework goes before the word routes and the service it was built on.
  std::unique_ptr<fake::SignedService> service_;
  std::unique_ptr<fake::WordRoutes> words_;
  std::unique_ptr<fake::DemoWordHomework> homework_;
  std::vector<std::pair<std::string, std::string>> relisted_;
};

TEST_F(DemoWordHomeworkTest, TheStructureNamesTheKindsOfItsQuestions) {
  auto [code, body] = Call("m/homework/struct", R"({"token":"tok-1","id":7004})");
  ASSERT_EQ(code, 0);
  const cJSON* questions = cJSON_GetObjectItem(body.get(), "word_question");
  // Three words with two kinds of question each.
  ASSERT_EQ(cJSON_GetArraySize(questions), 6);
  // A kind at a time: the three meaning choices, then the three spoken words.
  EXPECT_STREQ(cJSON_GetObjectItem(cJSON_GetArrayItem(questions, 0), "type_name")->valuestring, "词义选择");
  // The id joins the word and a digit for the kind: 1011 is the meaning choice of word 101, and
  // 1014 below is the same word spoken.
  EXPECT_EQ(cJSON_GetObjectItem(cJSON_GetArrayItem(questions, 0), "id")->valueint, 1011);
  EXPECT_STREQ(cJSON_GetObjectItem(cJSON_GetArrayItem(questions, 3), "type_name")->valuestring, "单词跟读");
  EXPECT_EQ(cJSON_GetObjectItem(cJSON_GetArrayItem(questions, 3), "id")->valueint, 1014);
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(body.get(), "word")), 3);
  // Every word and question carries the word's transcription, never the word's spelling.
  for (const char* list : {"word", "word_question"}) {
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(e, cJSON_GetObjectItem(body.get(), list)) {
      const std::string word = cJSON_GetObjectItem(e, "content")->valuestring;
      const std::string phonics = cJSON_GetObjectItem(e, "phonics")->valuestring;
      EXPECT_NE(phonics.find('/'), std::string::npos) << word << ": " << phonics;
      EXPECT_EQ(phonics.find(word), std::string::npos) << word << ": " << phonics;
    }
  }
  EXPECT_EQ(Call("m/homework/struct", R"({"token":"tok-1","id":7001})").first, 10404);
  EXPECT_EQ(Call("m/homework/struct", R"({"token":"stranger","id":7004})").first, 20004);
  // This request has no token at all. The login check sees an empty one and refuses it like a
  // stranger's.
  EXPECT_EQ(Call("g/homework/score-detail", R"({"homework_id":7004})").first, 20004);
}

// The answers a student synchronises make the attempt the detail gives back; the homework is
// listed anew with its point once they complete it; a drop takes the attempt away.
TEST_F(DemoWordHomeworkTest, AnswersMakeTheAttemptItsDetailAndTheListedPoint) {
  // Three of the six questions are answered, at rates 1, 0 and 1. Completion is 3/6, and the score
  // is 2/6 because unanswered questions count as zero.
  auto [code, half] = Sync("tok-1", {{1011, 1}, {1021, 0}, {1031, 1}});
  ASSERT_EQ(code, 0);
  EXPECT_DOUBLE_EQ(Number(half, "complete_rate"), 0.5);
  EXPECT_NEAR(Number(half, "score_rate"), 2.0 / 6, 1e-9);
  EXPECT_TRUE(relisted_.empty()) << "an unfinished homework keeps its entry";
  // The rest, with banana's meaning answered again: the later answer holds.
  auto [code2, full] = Sync("tok-1", {{1021, 1}, {1014, 1}, {1024, 0}, {1034, 0.5}});
  ASSERT_EQ(code2, 0);
  EXPECT_DOUBLE_EQ(Number(full, "complete_rate"), 1.0);
  // Question 1021 now counts 1 instead of 0, so the sum is 1 + 1 + 1 + 1 + 0 + 0.5 = 4.5 of 6.
  EXPECT_NEAR(Number(full, "score_rate"), 4.5 / 6, 1e-9);
  const cJSON* time = cJSON_GetObjectItem(full.get(), "update_time");
  ASSERT_TRUE(cJSON_IsString(time));
  EXPECT_EQ(std::string(time->valuestring).size(), 16u) << time->valuestring;
  // One entry after two syncs: the list was changed by the sync that completed the homework.
  ASSERT_EQ(relisted_.size(), 1u);
  EXPECT_EQ(relisted_[0].first, "tok-1 7004") << "the student's own entry";
  Json item = Parse(relisted_[0].second);
  EXPECT_EQ(cJSON_GetObjectItem(item.get(), "status")->valueint, 1);
  EXPECT_EQ(cJSON_GetObjectItem(item.get(), "complete")->valueint, 100);
  // The listed point is the score rate in percent: 4.5 / 6 = 0.75 gives 75.
  EXPECT_NEAR(cJSON_GetObjectItem(item.get(), "point")->valuedouble, 75, 1e-9);

  auto [detailCode, detail] = Call("g/homework/score-detail", R"({"token":"tok-1","homework_id":7004})");
  ASSERT_EQ(detailCode, 0);
  const cJSON* attempts = cJSON_GetObjectItem(detail.get(), "details");
  // Both syncs named S1 and were merged into one attempt.
  ASSERT_EQ(cJSON_GetArraySize(attempts), 1);
  const cJSON* attempt = cJSON_GetArrayItem(attempts, 0);
  EXPECT_STREQ(cJSON_GetObjectItem(attempt, "seq_id")->valuestring, "S1");
  // The later sync's time replaces the earlier one: two syncs of 40 do not add up to 80.
  EXPECT_EQ(cJSON_GetObjectItem(attempt, "use_time")->valueint, 40);
  // Seven answers were sent, but the two for question 1021 share one place.
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(attempt, "word")), 6);
  // Another student has no attempt.
  auto [otherCode, other] = Call("g/homework/score-detail", R"({"token":"tok-2","homework_id":7004})");
  ASSERT_EQ(otherCode, 0);
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(other.get(), "details")), 0);

  // The attempt to remove is named by its sequence id.
  ASSERT_EQ(Call("g/homework/score-drop", R"({"token":"tok-1","homework_id":7004,"seq_id":"S1"})").first, 0);
  auto [afterCode, after] = Call("g/homework/score-detail", R"({"token":"tok-1","homework_id":7004})");
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(after.get(), "details")), 0);
  // An answer list that is none is refused.
  EXPECT_NE(Call("g/homework/score-sync", R"({"token":"tok-1","homework_id":7004,"detail":"x"})").first, 0);
}


// ---- the word routes' students --------------------------------------------------------------

// Each student grasps, reports and collects words of their own (another student's progress and
// notebook stay empty); a word added to the notebook is dated by the service's clock; Save and
// Restore carry a student's progress into a new service, and a state of the wrong kinds restores
// nothing of it.
TEST_F(DemoWordHomeworkTest, EveryStudentHasTheirOwnWordProgressAndNotebook) {
  long long clock = 1780000000;  // 2026-05-28 (local time)
  // These routes are put on the service that already carries the fixture's own word routes, so the
  // test relies on the later registration answering. The clock is captured by reference, and
  // moving the variable moves the service's time.
  auto words = std::make_unique<fake::WordRoutes>(*service_, "", [&clock] { return clock; });
  // Fetches the unit's list as a student sees it and returns the word as "grasp point collect": "1
  // 91 0" is grasped with 91 points and not in the notebook.
  auto word = [&](const std::string& token, int id) {
    auto [code, body] = Call("g/set/word-list", "{\"token\":\"" + token + "\",\"unit_id\":1}");
    EXPECT_EQ(code, 0);
    const cJSON* c = nullptr;
    cJSON_ArrayForEach(c, cJSON_GetObjectItem(body.get(), "data")) {
      const cJSON* w = nullptr;
      cJSON_ArrayForEach(w, cJSON_GetObjectItem(c, "words")) {
        if (cJSON_GetObjectItem(w, "id")->valueint != id) continue;
        return std::to_string(cJSON_GetObjectItem(w, "grasp")->valueint) + " " +
               std::to_string(static_cast<int>(cJSON_GetObjectItem(w, "point")->valuedouble)) + " " +
               std::to_string(cJSON_GetObjectItem(w, "collect")->valueint);
      }
    }
    return std::string("none");
  };
  ASSERT_EQ(Call("g/word/score-report", R"({"token":"tok-1","word_id":102,"point":91,"audio_file_url":"u"})").first, 0);
  // Marking a word as mastered grasps it without a point, hence "1 0 0" for 103 below, while the
  // reported 91 points also count 102 as grasped.
  ASSERT_EQ(Call("g/word/master", R"({"token":"tok-1","word_ids":[103],"unit_id":1})").first, 0);
  // The notebook works with material ids: 5101 is the material of word 101, whose collect flag is
  // then set.
  ASSERT_EQ(Call("g/word/add-new", R"({"token":"tok-1","material_id":[5101],"add_new":0})").first, 0);
  EXPECT_EQ(word("tok-1", 102), "1 91 0");
  EXPECT_EQ(word("tok-1", 103), "1 0 0");
  EXPECT_EQ(word("tok-1", 101), "0 0 1");
  for (int id : {101, 102, 103}) EXPECT_EQ(word("tok-2", id), "0 0 0") << id;
  // An empty word list changes nothing and is a way of asking for the rate.
  auto [rateCode, rate] = Call("g/word/master", R"({"token":"tok-2","word_ids":[],"unit_id":1})");
  EXPECT_DOUBLE_EQ(cJSON_GetObjectItem(rate.get(), "rate")->valuedouble, 0.0) << "nothing grasped by tok-2";
  auto [inCode, in] = Call("g/word/is-in-notebook", R"({"token":"tok-2","material_ids":[5101]})");
  EXPECT_EQ(cJSON_GetObjectItem(cJSON_GetArrayItem(cJSON_GetObjectItem(in.get(), "data"), 0), "is_in")->valueint, 0);
  auto notebook = [&](const std::string& token) {
    return Call("g/word/new-notebook", "{\"token\":\"" + token + "\",\"offset\":0,\"limit\":10}").second;
  };
  // The temporary tree lives until the end of the statement, long enough to read the count. The
  // next line keeps its tree because several members are read from it.
  EXPECT_EQ(cJSON_GetObjectItem(notebook("tok-2").get(), "count")->valueint, 0);
  Json own = notebook("tok-1");
  ASSERT_EQ(cJSON_GetObjectItem(own.get(), "count")->valueint, 1);
  const std::time_t added = static_cast<std::time_t>(clock);
  std::tm local{};
  // The expected date is made from the same clock in local time, so the test holds in any time
  // zone.
  localtime_r(&added, &local);
  char today[32];
  std::strftime(today, sizeof today, "%Y-%m-%d %H:%M:%S", &local);
  EXPECT_STREQ(cJSON_GetObjectItem(cJSON_GetArrayItem(cJSON_GetObjectItem(own.get(), "data"), 0), "create")->valuestring,
               today);

  // Save hands over a tree that the caller has to free. It does not depend on the service, which
  // is ended before the tree is used.
  Json saved(words->Save("tok-1"), &cJSON_Delete);
  ASSERT_TRUE(saved);
  EXPECT_EQ(words->Save("tok-3"), nullptr) << "a student who did nothing has nothing to keep";
  words.reset();
  // A day passes between saving and restoring. If the entry were dated at the restart, its date
  // would differ from the one remembered above.
  clock += 86400;
  words = std::make_unique<fake::WordRoutes>(*service_, "", [&clock] { return clock; });
  // Restore only reads the tree, which stays with its owner.
  words->Restore("tok-1", saved.get());
  EXPECT_EQ(word("tok-1", 102), "1 91 0");
  EXPECT_EQ(word("tok-1", 101), "0 0 1");
  EXPECT_EQ(word("tok-2", 102), "0 0 0");
  Json kept = notebook("tok-1");
  EXPECT_STREQ(cJSON_GetObjectItem(cJSON_GetArrayItem(cJSON_GetObjectItem(kept.get(), "data"), 0), "create")->valuestring,
               today) << "the day it was added, not the day of the restart";
  // Entries of unknown words or of the wrong kinds are left out.
  Json odd = Parse(R"({"words":[{"id":"102","grasp":1},{"id":999,"grasp":1},{"id":104,"point":"x","grasp":1}],
                      "notebook":[{"material_id":1},{"material_id":5102,"added":"y"}],"extra":1})");
  // Entry by entry: the id "102" is text and is dropped, 999 is no known word, and 104 keeps its
  // grasp but loses the point that is no number. Of the notebook, material 1 is unknown, while
  // 5102 stays although its date is unusable.
  words->Restore("tok-4", odd.get());
  EXPECT_EQ(word("tok-4", 102), "0 0 1") << "its progress dropped, its word kept in the notebook";
  EXPECT_EQ(word("tok-4", 104), "1 0 0");
  EXPECT_EQ(cJSON_GetObjectItem(notebook("tok-4").get(), "count")->valueint, 1);
  // A student without a saved state comes as null and starts with no progress.
  words->Restore("tok-5", nullptr);
  EXPECT_EQ(word("tok-5", 101), "0 0 0");
}

}  // namespace
