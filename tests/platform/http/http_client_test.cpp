// The one HTTP client against the loopback fakes: POST and GET, downloads with progress, resume
// and restart, refused statuses, schemes and paths, time-outs and stalls, TLS and where its
// redirects may go, the abort of one client and the process-wide stop switch.
#include "platform/http/http_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/win/testutil/scratch.h"
#include "tools/fakeservice/file_host.h"
#include "tools/fakeservice/http_server.h"

namespace {

std::string Bytes(std::size_t n) {
  std::string s;
  s.reserve(n);
  for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i * 7 % 26));
  return s;
}

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.Start()); }
  std::string Path(const char* name) const { return scratch_ / name; }

  fake::HttpServer server_;
  fake::FileHost host_{server_};
  testutil::ScratchDir scratch_{"/tmp/up1_http_XXXXXX"};
};

}  // namespace

TEST_F(HttpClientTest, PostSendsBodyAndHeadersAndReturnsTheAnswerOfAnyStatus) {
  server_.AddRoute("POST", "/api", [](const fake::Request& r) {
    return fake::Reply::Text(r.Header("X-Test") == "1" ? 200 : 400, "got " + r.body);
  });
  server_.AddRoute("POST", "/moved", [](const fake::Request&) {
    fake::Reply r = fake::Reply::Text(302, "");
    r.headers.emplace_back("Location", "/api");
    return r;
  });
  server_.AddRoute("GET", "/hello", [](const fake::Request&) { return fake::Reply::Text(500, "broken"); });
  HttpClient client;
  EXPECT_EQ(client.LastError(), 90) << "a client that never ran reads as failed";
  EXPECT_EQ(client.Post(server_.Url("/api"), "{\"a\":1}", {"X-Test: 1"}), "got {\"a\":1}");
  EXPECT_EQ(client.LastError(), 0);
  EXPECT_EQ(client.Post(server_.Url("/moved"), "kept", {"X-Test: 1"}), "got kept") << "a 302 keeps the POST and its body";
  EXPECT_EQ(server_.CallCount("POST", "/api"), 2);
  EXPECT_EQ(client.Get(server_.Url("/hello")), "broken");
  EXPECT_EQ(client.LastError(), 0) << "the status is not the client's business";
  EXPECT_EQ(server_.Requests("GET", "/hello").back().Header("User-Agent"), "libcurl-agent/1.0");
}

TEST_F(HttpClientTest, DownloadReportsProgressOnlyWhileTheTotalIsKnown) {
  const std::string body = Bytes(300000);
  const std::string url = host_.AddFile("/pkg.exe", body);
  server_.AddRoute("GET", "/chunked", [body](const fake::Request&) {
    fake::Reply r = fake::Reply::Text(200, body);
    r.chunked = true;
    return r;
  });
  HttpClient client;
  std::vector<double> seen;
  ASSERT_TRUE(client.DownloadFile(url, Path("pkg.exe"), false, [&](double p) { seen.push_back(p); }));
  EXPECT_EQ(testutil::ReadText(Path("pkg.exe")), body);
  ASSERT_FALSE(seen.empty());
  EXPECT_DOUBLE_EQ(seen.back(), 100);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

  seen.clear();
  ASSERT_TRUE(client.DownloadFile(server_.Url("/chunked"), Path("chunked.exe"), false, [&](double p) { seen.push_back(p); }));
  EXPECT_EQ(testutil::ReadText(Path("chunked.exe")), body);
  EXPECT_TRUE(seen.empty()) << "no Content-Length, no percentage";
  EXPECT_TRUE(client.DownloadFile(url, Path("quiet.exe"), false)) << "no progress callback";
}

TEST_F(HttpClientTest, ResumeAppendsTheRestOrRestartsWhenTheServerIgnoresTheRange) {
  const std::string body = Bytes(5000);
  fake::FileOptions trickle;  // slow enough for the percentage to be seen on its way
  trickle.bytesPerSecond = 20000;
  const std::string ranged = host_.AddFile("/r.bin", body, trickle);
  fake::FileOptions ignoring = trickle;
  ignoring.ignoreRange = true;
  const std::string plain = host_.AddFile("/plain.bin", body, ignoring);
  struct Case {
    const char* name;
    std::string url;
    std::string partial;
    bool resume;
    const char* range;  // what the client asks for
    double from;        // the percentage the transfer starts at: the whole file's
  } cases[] = {
      {"resume of a 1000-byte partial", ranged, body.substr(0, 1000), true, "bytes=1000-", 20},
      {"server answering 200 to the range", plain, std::string(1000, 'x'), true, "bytes=1000-", 0},
      {"no resume truncates", ranged, std::string(9000, 'y'), false, "", 0},
      {"resume of an empty file asks for all", ranged, "", true, "", 0},
  };
  for (const Case& c : cases) {
    testutil::WriteText(Path("part.bin"), c.partial);
    HttpClient client;
    std::vector<double> seen;
    ASSERT_TRUE(client.DownloadFile(c.url, Path("part.bin"), c.resume, [&](double p) { seen.push_back(p); })) << c.name;
    EXPECT_EQ(testutil::ReadText(Path("part.bin")), body) << c.name;
    const auto requests = server_.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().Header("Range"), c.range) << c.name;
    ASSERT_FALSE(seen.empty()) << c.name;
    EXPECT_GE(seen.front(), c.from) << c.name << ": the percentage runs over the whole file";
    EXPECT_LT(seen.front(), c.from + 50) << c.name;
    EXPECT_DOUBLE_EQ(seen.back(), 100) << c.name;
  }
}

TEST_F(HttpClientTest, WholeDownloadReplacesTheOldContentAndAnEmptyBodyHasNoProgress) {
  const std::string body(200000, 'a');
  const std::string url = host_.AddFile("/f.bin", body);
  testutil::WriteText(Path("f.bin"), "old bytes");
  HttpClient client;
  double last = 0;
  ASSERT_TRUE(client.DownloadFile(url, Path("f.bin"), false, [&](double p) { last = p; }));
  EXPECT_EQ(testutil::ReadText(Path("f.bin")), body);
  EXPECT_DOUBLE_EQ(last, 100);
  EXPECT_EQ(client.LastError(), 0);

  // An empty body has no total: the progress function is never called.
  const std::string empty = host_.AddFile("/empty.bin", "");
  int calls = 0;
  ASSERT_TRUE(client.DownloadFile(empty, Path("f.bin"), false, [&](double) { ++calls; }));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(testutil::ReadText(Path("f.bin")), "");
}

TEST_F(HttpClientTest, FailuresKeepErrorPagesOutOfTheFileAndStallsEndAtTheTimeOut) {
  host_.AddFile("/gone.exe", "x", fake::FileOptions{404});
  HttpClient client;
  EXPECT_FALSE(client.DownloadFile(server_.Url("/gone.exe"), Path("gone.exe"), false));
  EXPECT_EQ(client.LastError(), 22);
  EXPECT_EQ(client.HttpStatus(), 404);
  EXPECT_EQ(testutil::ReadText(Path("gone.exe")), "");

  // A 3xx without a place to go is no file either.
  server_.AddRoute("GET", "/moved", [](const fake::Request&) { return fake::Reply::Text(304, ""); });
  EXPECT_FALSE(client.DownloadFile(server_.Url("/moved"), Path("moved.exe"), false));
  EXPECT_EQ(client.LastError(), 22);

  testutil::WriteText(Path("whole.bin"), Bytes(100));
  host_.AddFile("/small.bin", Bytes(100));
  EXPECT_FALSE(client.DownloadFile(server_.Url("/small.bin"), Path("whole.bin"), true)) << "416: nothing to add";
  EXPECT_EQ(testutil::ReadText(Path("whole.bin")), Bytes(100)) << "the file is left as it was";

  // A connection cut mid-body fails (18, partial file); a resume then asks for the rest.
  const std::string whole = Bytes(20000);
  fake::FileOptions cut;
  cut.breakAfter = 8000;
  host_.AddFile("/cut.bin", whole, cut);
  EXPECT_FALSE(client.DownloadFile(server_.Url("/cut.bin"), Path("cut.bin"), false));
  EXPECT_EQ(client.LastError(), 18);
  EXPECT_EQ(testutil::ReadText(Path("cut.bin")), whole.substr(0, 8000));
  host_.AddFile("/cut.bin", whole);
  EXPECT_TRUE(client.DownloadFile(server_.Url("/cut.bin"), Path("cut.bin"), true));
  EXPECT_EQ(server_.Requests("GET", "/cut.bin").back().Header("Range"), "bytes=8000-");
  EXPECT_EQ(testutil::ReadText(Path("cut.bin")), whole);

  fake::FileOptions slow;
  slow.bytesPerSecond = 1;
  host_.AddFile("/stall.bin", Bytes(1000), slow);
  client.SetTimeout(2);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.DownloadFile(server_.Url("/stall.bin"), Path("stall.bin"), false));
  EXPECT_EQ(client.LastError(), 28);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(1500));
  EXPECT_LT(took, std::chrono::seconds(15));

  EXPECT_FALSE(client.DownloadFile(server_.Url("/x"), "/nonexistent-dir/x/y.bin", false));
  EXPECT_EQ(client.LastError(), 28) << "a file that cannot be made keeps the last code";

  // A body that trickles below the low-speed limit ends as a time-out.
  fake::FileOptions trickle;
  trickle.bytesPerSecond = 40;
  host_.AddFile("/trickle.bin", Bytes(100000), trickle);
  HttpClient stalled;
  stalled.SetLowSpeed(1000, 1);  // the defaults (1 byte/s for 10 s) scaled down for the test
  EXPECT_FALSE(stalled.DownloadFile(server_.Url("/trickle.bin"), Path("trickle.bin"), false));
  EXPECT_EQ(stalled.LastError(), 28);
}

TEST_F(HttpClientTest, GetSendsTheExtraHeadersOfThisRequestOnly) {
  server_.AddRoute("GET", "/echo", [](const fake::Request& r) { return fake::Reply::Text(200, "token=" + r.Header("X-Token")); });
  HttpClient client;
  EXPECT_EQ(client.Get(server_.Url("/echo"), {"X-Token: abc"}), "token=abc");
  EXPECT_EQ(client.LastError(), 0);
  EXPECT_EQ(client.Get(server_.Url("/echo")), "token=") << "headers do not linger";
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreSpokenAlsoOnRedirects) {
  testutil::WriteText(Path("local.txt"), "local secret");
  server_.AddRoute("GET", "/to-ftp", [](const fake::Request&) {
    fake::Reply r = fake::Reply::Text(302, "");
    r.headers.emplace_back("Location", "ftp://127.0.0.1/x");
    return r;
  });
  const std::string fileUrl = "file://" + Path("local.txt");
  server_.AddRoute("GET", "/to-file", [fileUrl](const fake::Request&) {
    fake::Reply r = fake::Reply::Text(302, "");
    r.headers.emplace_back("Location", fileUrl);
    return r;
  });
  HttpClient client;
  EXPECT_EQ(client.Get(fileUrl), "");
  EXPECT_EQ(client.LastError(), 1);
  EXPECT_FALSE(client.DownloadFile(fileUrl, Path("copy.txt"), false));
  EXPECT_EQ(client.LastError(), 1);
  EXPECT_EQ(client.Get(server_.Url("/to-ftp")), "");
  EXPECT_EQ(client.LastError(), 1) << "the redirect to ftp is refused";
  EXPECT_FALSE(client.DownloadFile(server_.Url("/to-file"), Path("copy.txt"), false));
  EXPECT_NE(testutil::ReadText(Path("copy.txt")), "local secret") << "nor is the one to a local file";
}

// A request that began on https follows its redirects to https only; a plain-http one may go to
// either.
TEST_F(HttpClientTest, RedirectsOfAnHttpsRequestStayOnHttps) {
  fake::HttpServer tls;
  tls.UseTls({"127.0.0.1"});
  ASSERT_TRUE(tls.Start());
  HttpClient::SetCaFile(tls.CertificateFile());
  auto moveTo = [](const std::string& where) {
    return [where](const fake::Request&) {
      fake::Reply r = fake::Reply::Text(302, "");
      r.headers.emplace_back("Location", where);
      return r;
    };
  };
  server_.AddRoute("GET", "/plain", [](const fake::Request&) { return fake::Reply::Text(200, "plain answer"); });
  tls.AddRoute("GET", "/secure", [](const fake::Request&) { return fake::Reply::Text(200, "secure answer"); });
  tls.AddRoute("GET", "/down", moveTo(server_.Url("/plain")));
  tls.AddRoute("GET", "/across", moveTo(tls.Url("/secure")));
  server_.AddRoute("GET", "/up", moveTo(tls.Url("/secure")));
  server_.AddRoute("GET", "/along", moveTo(server_.Url("/plain")));
  host_.AddFile("/pkg.bin", "package bytes");
  tls.AddRoute("GET", "/pkg-down", moveTo(server_.Url("/pkg.bin")));
  struct Case {
    const char* name;
    std::string url;
    const char* answer;  // "" when the redirect is refused
  } cases[] = {
      {"https to http", tls.Url("/down"), ""},
      {"https to https", tls.Url("/across"), "secure answer"},
      {"http to https", server_.Url("/up"), "secure answer"},
      {"http to http", server_.Url("/along"), "plain answer"},
  };
  HttpClient client;
  for (const Case& c : cases) {
    EXPECT_EQ(client.Get(c.url), c.answer) << c.name;
    EXPECT_EQ(client.LastError(), *c.answer ? 0 : 1) << c.name;
  }
  EXPECT_EQ(server_.CallCount("GET", "/plain"), 1) << "the refused redirect reached no plain-http server";
  EXPECT_FALSE(client.DownloadFile(tls.Url("/pkg-down"), Path("pkg.bin"), false));
  EXPECT_EQ(client.LastError(), 1);
  EXPECT_EQ(server_.CallCount("GET", "/pkg.bin"), 0);
  HttpClient::SetCaFile("");
}

TEST(HttpClientTlsTest, HttpsIsCheckedAgainstTheConfiguredCaFile) {
  fake::HttpServer server;
  server.UseTls();
  ASSERT_TRUE(server.Start());
  server.AddRoute("GET", "/secure", [](const fake::Request&) { return fake::Reply::Text(200, "over tls"); });
  HttpClient client;
  HttpClient::SetCaFile("");
  EXPECT_EQ(client.Get(server.Url("/secure")), "");
  EXPECT_EQ(client.LastError(), 60) << "an unknown certificate is refused";
  HttpClient::SetCaFile(server.CertificateFile());
  EXPECT_EQ(client.Get(server.Url("/secure")), "over tls");
  EXPECT_EQ(client.LastError(), 0);
  HttpClient::SetCaFile("");
}

TEST_F(HttpClientTest, AbortEndsThisClientsTransferAndLeavesOthersAlone) {
  fake::FileOptions slow;
  slow.bytesPerSecond = 2000;
  const std::string url = host_.AddFile("/trickle.bin", Bytes(200000), slow);
  server_.AddRoute("GET", "/hello", [](const fake::Request&) { return fake::Reply::Text(200, "hi"); });
  HttpClient aborted, other;
  std::atomic<bool> started{false};
  bool ok = true;
  std::chrono::steady_clock::time_point ended;
  std::thread worker([&] {
    ok = aborted.DownloadFile(url, Path("trickle.bin"), false, [&](double) { started = true; });
    ended = std::chrono::steady_clock::now();
  });
  for (int i = 0; i < 1000 && !started; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(started);
  const auto at = std::chrono::steady_clock::now();
  aborted.Abort();
  worker.join();
  EXPECT_FALSE(ok);
  EXPECT_EQ(aborted.LastError(), 28);
  EXPECT_LT(ended - at, std::chrono::milliseconds(1000));
  EXPECT_EQ(aborted.Get(server_.Url("/hello")), "") << "a later transfer on it fails at once";
  EXPECT_EQ(aborted.LastError(), 28);
  testutil::WriteText(Path("kept.bin"), "kept");
  EXPECT_FALSE(aborted.DownloadFile(server_.Url("/hello"), Path("kept.bin"), false));
  EXPECT_EQ(testutil::ReadText(Path("kept.bin")), "kept") << "a refused download leaves the file alone";
  EXPECT_TRUE(aborted.Aborted());
  EXPECT_EQ(other.Get(server_.Url("/hello")), "hi");
  EXPECT_EQ(other.LastError(), 0);
  aborted.Reset();
  EXPECT_EQ(aborted.Get(server_.Url("/hello")), "hi") << "until Reset";
}

// While the stop switch is set no client of the process transfers.
TEST_F(HttpClientTest, StopAllEndsATricklingDownloadAndEveryLaterRequestUntilLifted) {
  fake::FileOptions slow;
  slow.bytesPerSecond = 2000;
  const std::string url = host_.AddFile("/trickle.bin", Bytes(200000), slow);
  server_.AddRoute("POST", "/api", [](const fake::Request&) { return fake::Reply::Text(200, "answer"); });
  HttpClient downloader;
  std::atomic<bool> started{false}, done{false};
  std::atomic<bool> ok{true};
  std::chrono::steady_clock::time_point ended;
  std::thread worker([&] {
    ok = downloader.DownloadFile(url, Path("trickle.bin"), false, [&](double) { started = true; });
    ended = std::chrono::steady_clock::now();
    done = true;
  });
  for (int i = 0; i < 1000 && !started; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(started);
  const auto aborted = std::chrono::steady_clock::now();
  HttpClient::StopAll(true);
  worker.join();
  EXPECT_FALSE(ok);
  EXPECT_EQ(downloader.LastError(), 28);
  EXPECT_LT(ended - aborted, std::chrono::milliseconds(1000));

  HttpClient later;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(later.Post(server_.Url("/api"), "{}"), "");
  EXPECT_EQ(later.LastError(), 28);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500)) << "nothing is sent";
  EXPECT_EQ(server_.CallCount("POST", "/api"), 0);
  HttpClient::StopAll(false);
  EXPECT_EQ(later.Post(server_.Url("/api"), "{}"), "answer");
}

TEST_F(HttpClientTest, LiveObjectsAreCounted) {
  const std::size_t before = HttpClient::LiveCount();
  {
    HttpClient a, b;
    EXPECT_EQ(HttpClient::LiveCount(), before + 2);
  }
  EXPECT_EQ(HttpClient::LiveCount(), before);
}

// Send: the request's own shape (the client's service requests, the telemetry sender, the advert
// link check and the network probes ask for these).
TEST_F(HttpClientTest, SendPostsAFormInOrderWithItsFileAndNeverSendsAMissingFile) {
  server_.AddRoute("POST", "/form", [](const fake::Request& r) {
    std::string names;
    for (const fake::FormField& f : r.form) names += f.name + "=" + (f.filename.empty() ? f.content : f.filename) + ";";
    return fake::Reply::Text(r.HasHeader("Expect") ? 417 : 200, names);
  });
  testutil::WriteText(Path("log.zip"), Bytes(50000));
  HttpClient client;
  HttpRequest request;
  request.url = server_.Url("/form");
  request.form = {{"key", "dumps/a.zip", false}, {"file", Path("log.zip"), true}, {"submit", "Submit", false}};
  request.headers = {"Expect:"};
  long long lastUp = 0, upTotal = 0;
  request.uploadProgress = [&](long long total, long long now) {
    upTotal = total;
    lastUp = now;
  };
  HttpResponse response = client.Send(request);
  ASSERT_TRUE(response.ok()) << response.error;
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "key=dumps/a.zip;file=log.zip;submit=Submit;");
  EXPECT_GT(upTotal, 50000);
  EXPECT_EQ(lastUp, upTotal) << "the upload reports its end";

  request.form[1].value = Path("missing.zip");
  response = client.Send(request);
  EXPECT_FALSE(response.ok()) << "a file that cannot be read fails the post";
  EXPECT_EQ(response.status, 0);
  EXPECT_EQ(server_.CallCount("POST", "/form"), 1) << "and nothing is sent";
}

TEST_F(HttpClientTest, SendKeepsTheAnswerWithinItsLimit) {
  server_.AddRoute("GET", "/page", [](const fake::Request&) { return fake::Reply::Text(200, Bytes(100000)); });
  struct Case {
    const char* what;
    std::size_t limit;
    bool discard;
    bool ok;
    std::size_t kept;
  };
  const Case cases[] = {
      {"no limit: the whole answer", std::numeric_limits<std::size_t>::max(), false, true, 100000},
      {"a limit it fits", 100000, false, true, 100000},
      {"a longer answer ends the transfer", 1000, false, false, 0},
      {"limit 0: the status alone", 0, false, false, 0},
      {"discarded: read whole, none kept", 0, true, true, 0},
  };
  HttpClient client;
  for (const Case& c : cases) {
    HttpRequest request;
    request.url = server_.Url("/page");
    request.bodyLimit = c.limit;
    request.discardBody = c.discard;
    const HttpResponse response = client.Send(request);
    EXPECT_EQ(response.ok(), c.ok) << c.what;
    EXPECT_EQ(response.truncated, !c.ok) << c.what;
    EXPECT_EQ(response.status, 200) << c.what;
    EXPECT_EQ(response.body.size(), c.kept) << c.what;
    if (!c.ok) EXPECT_EQ(response.error, 23) << c.what;
  }
}

TEST_F(HttpClientTest, SendFollowsRedirectsAndObeysTheStopSwitchOnlyWhenAsked) {
  server_.AddRoute("GET", "/moved", [](const fake::Request&) {
    fake::Reply r = fake::Reply::Text(302, "");
    r.headers.emplace_back("Location", "/hello");
    return r;
  });
  server_.AddRoute("GET", "/hello", [](const fake::Request& r) { return fake::Reply::Text(200, r.Header("Cookie")); });
  HttpClient client;
  HttpRequest request;
  request.url = server_.Url("/moved");
  EXPECT_EQ(client.Send(request).status, 302) << "by default a redirect is the answer";
  request.followRedirects = true;
  EXPECT_EQ(client.Send(request).status, 200);

  HttpClient::StopAll(true);
  HttpResponse response = client.Send(request);
  EXPECT_TRUE(response.ok()) << "a request that is not stoppable runs on";
  request.stoppable = true;
  response = client.Send(request);
  EXPECT_EQ(response.error, 28);
  HttpClient::StopAll(false);
  EXPECT_TRUE(client.Send(request).ok());

  // Cookies from the request's file, and a host that resolves nowhere reached through connectTo.
  testutil::WriteText(Path("cookies.txt"), "127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\tabc\n");
  HttpRequest pinned;
  pinned.url = "http://127.0.0.1:" + std::to_string(server_.Port()) + "/hello";
  pinned.cookieFile = Path("cookies.txt");
  EXPECT_EQ(client.Send(pinned).body, "sid=abc");
  pinned.url = "http://nowhere.invalid:" + std::to_string(server_.Port()) + "/hello";
  pinned.cookieFile.clear();
  EXPECT_FALSE(client.Send(pinned).ok());
  pinned.connectTo = {"::127.0.0.1:" + std::to_string(server_.Port())};
  response = client.Send(pinned);
  EXPECT_TRUE(response.ok()) << response.error;
  EXPECT_EQ(response.status, 200);
}

TEST_F(HttpClientTest, SendEndsATricklingDownloadWhenItsCallerCancels) {
  fake::FileOptions slow;
  slow.bytesPerSecond = 2000;
  const std::string url = host_.AddFile("/trickle.bin", Bytes(200000), slow);
  std::FILE* file = std::fopen(Path("trickle.bin").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::atomic<bool> cancel{false};
  long long seen = 0, total = 0;
  HttpRequest request;
  request.url = url;
  request.file = file;
  request.cancelled = [&] { return cancel.load(); };
  request.downloadProgress = [&](long long t, long long now) {
    total = t;
    seen = now;
  };
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    cancel = true;
  });
  HttpClient client;
  const auto start = std::chrono::steady_clock::now();
  const HttpResponse response = client.Send(request);
  canceller.join();
  std::fclose(file);
  EXPECT_FALSE(response.ok());
  EXPECT_NE(response.error, 28) << "a cancel is the caller's, not a stop";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "the whole file takes 100 s";
  EXPECT_EQ(total, 200000);
  EXPECT_GT(seen, 0);
  EXPECT_LT(seen, 200000);
}
