// The download object against the loopback file host: whole and resumed files, progress,
// refused statuses and schemes, the process-wide stop switch and registry, the cancel flag, a
// stalled body, and fetching text with extra headers.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "client/server/curl_downloader.h"
#include "platform/win/file.h"
#include "platform/win/testutil/scratch.h"
#include "tools/fakeservice/file_host.h"

namespace {

class CurlDownloaderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.Start()); }
  fake::HttpServer server_;
  fake::FileHost host_{server_};
  testutil::ScratchDir scratch_{"/tmp/vek-cdl-XXXXXX"};
  std::string path_ = scratch_.path() + "/f.bin";
};

TEST_F(CurlDownloaderTest, WholeFileWithProgressReplacesTheOldContent) {
  const std::string body(200000, 'a');
  std::string url = host_.AddFile("/f.bin", body);
  testutil::WriteText(path_, "old bytes");
  CurlDownloader d;
  EXPECT_EQ(d.GetResultCode(), 93);  // nothing ran yet
  double last = 0;
  int calls = 0;
  ASSERT_TRUE(d.DownloadFile(url.c_str(), path_.c_str(), false, [&](double p) {
    last = p;
    ++calls;
  }));
  EXPECT_EQ(testutil::ReadText(path_), body);
  EXPECT_DOUBLE_EQ(last, 100);
  EXPECT_EQ(d.GetResultCode(), 0);

  // An empty body has no total: the progress function is never called.
  std::string empty = host_.AddFile("/empty.bin", "");
  calls = 0;
  ASSERT_TRUE(d.DownloadFile(empty.c_str(), path_.c_str(), false, [&](double) { ++calls; }));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(testutil::ReadText(path_), "");
}

TEST_F(CurlDownloaderTest, ResumeAsksForTheRestAndAppends) {
  std::string body;
  for (int i = 0; i < 5000; ++i) body += static_cast<char>('a' + i % 26);
  std::string url = host_.AddFile("/r.bin", body);  // the server answers ranges with 206
  testutil::WriteText(path_, body.substr(0, 1000));
  CurlDownloader d;
  double last = 0;
  ASSERT_TRUE(d.DownloadFile(url.c_str(), path_.c_str(), true, [&](double p) { last = p; }));
  EXPECT_EQ(testutil::ReadText(path_), body);
  EXPECT_DOUBLE_EQ(last, 100);  // of the whole file, not of the rest
  auto requests = server_.Requests("GET", "/r.bin");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Header("Range"), "bytes=1000-");

  // The same handle, not resuming, asks for the whole file again.
  ASSERT_TRUE(d.DownloadFile(url.c_str(), path_.c_str(), false, nullptr));
  EXPECT_EQ(server_.Requests("GET", "/r.bin").back().Header("Range"), "");
  EXPECT_EQ(testutil::ReadText(path_), body);
}

TEST_F(CurlDownloaderTest, RefusedStatusesSchemesAndPaths) {
  CurlDownloader d;
  EXPECT_FALSE(d.DownloadFile(server_.Url("/missing").c_str(), path_.c_str(), false, nullptr));
  EXPECT_EQ(d.GetHttpStatus(), 404);

  testutil::WriteText(scratch_.path() + "/local.txt", "local");
  std::string fileUrl = "file://" + scratch_.path() + "/local.txt";
  EXPECT_FALSE(d.DownloadFile(fileUrl.c_str(), path_.c_str(), false, nullptr));
  EXPECT_EQ(d.Get(fileUrl.c_str(), {}), "");

  // A redirect may not leave http(s) either.
  server_.AddRoute("GET", "/to-file", [&](const fake::Request&) {
    fake::Reply r;
    r.status = 302;
    r.headers.emplace_back("Location", fileUrl);
    return r;
  });
  EXPECT_FALSE(d.DownloadFile(server_.Url("/to-file").c_str(), path_.c_str(), false, nullptr));
  EXPECT_NE(testutil::ReadText(path_), "local");

  // A 3xx without a place to go is no file either.
  server_.AddRoute("GET", "/moved", [](const fake::Request&) { return fake::Reply::Text(304, ""); });
  EXPECT_FALSE(d.DownloadFile(server_.Url("/moved").c_str(), path_.c_str(), false, nullptr));

  std::string ok = host_.AddFile("/ok.bin", "ok");
  EXPECT_FALSE(d.DownloadFile(ok.c_str(), (scratch_.path() + "/no/such/folder/f").c_str(), false, nullptr));
}

TEST_F(CurlDownloaderTest, StopSwitchFailsWithoutARequestAndRegistryCountsLiveObjects) {
  std::size_t before = CurlDownloader::LiveCount();
  {
    CurlDownloader a, b;
    EXPECT_EQ(CurlDownloader::LiveCount(), before + 2);
    std::string url = host_.AddFile("/s.bin", "s");
    CurlDownloader::StopAll(true);
    EXPECT_FALSE(a.DownloadFile(url.c_str(), path_.c_str(), false, nullptr));
    EXPECT_EQ(a.GetResultCode(), 28);
    EXPECT_EQ(b.Get(url.c_str(), {}), "");
    EXPECT_EQ(b.GetResultCode(), 28);
    EXPECT_EQ(host_.DownloadCount("/s.bin"), 0);
    CurlDownloader::StopAll(false);
    EXPECT_TRUE(a.DownloadFile(url.c_str(), path_.c_str(), false, nullptr));
  }
  EXPECT_EQ(CurlDownloader::LiveCount(), before);
}

TEST_F(CurlDownloaderTest, CancelEndsTheTransferUntilReset) {
  fake::FileOptions slow;
  slow.bytesPerSecond = 20000;
  std::string url = host_.AddFile("/slow.bin", std::string(400000, 'b'), slow);
  CurlDownloader d;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    d.Stop();
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(d.DownloadFile(url.c_str(), path_.c_str(), false, nullptr));
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));  // not the 20 s body
  EXPECT_TRUE(d.Stopped());
  std::string quick = host_.AddFile("/q.bin", "q");
  EXPECT_FALSE(d.DownloadFile(quick.c_str(), path_.c_str(), false, nullptr));  // still cancelled
  d.Reset();
  EXPECT_TRUE(d.DownloadFile(quick.c_str(), path_.c_str(), false, nullptr));
}

TEST_F(CurlDownloaderTest, StalledBodyFails) {
  fake::FileOptions trickle;
  trickle.bytesPerSecond = 40;
  std::string url = host_.AddFile("/stall.bin", std::string(100000, 'c'), trickle);
  CurlDownloader d;
  d.SetLowSpeed(1000, 1);  // the defaults (1 byte/s for 10 s) scaled down for the test
  EXPECT_FALSE(d.DownloadFile(url.c_str(), path_.c_str(), false, nullptr));
  EXPECT_EQ(d.GetResultCode(), 28);
}

TEST_F(CurlDownloaderTest, GetSendsTheExtraHeadersAndReturnsTheBody) {
  server_.AddRoute("GET", "/echo", [](const fake::Request& r) {
    return fake::Reply::Text(200, "token=" + r.Header("X-Token"));
  });
  CurlDownloader d;
  EXPECT_EQ(d.Get(server_.Url("/echo").c_str(), {"X-Token: abc"}), "token=abc");
  EXPECT_EQ(d.GetResultCode(), 0);
  EXPECT_EQ(d.Get(server_.Url("/echo").c_str(), {}), "token=");  // headers do not linger
}

}  // namespace
