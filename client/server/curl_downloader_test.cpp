// File downloads with a stop flag of their own: progress, truncation or resume, HTTP errors,
// and a stop raised during the transfer.
#include <gtest/gtest.h>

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

TEST_F(CurlDownloaderTest, ProgressTruncateResumeAndErrors) {
  const std::string body(200000, 'a');
  std::string url = host_.AddFile("/f.bin", body);
  testutil::WriteText(path_, "old bytes");
  CurlDownloader d;
  double last = 0;
  ASSERT_TRUE(d.Download(url.c_str(), path_.c_str(), false, [&](double p) { last = p; }));
  EXPECT_EQ(testutil::ReadText(path_), body);  // emptied first
  EXPECT_DOUBLE_EQ(last, 100);

  testutil::WriteText(path_, body.substr(0, 1000));
  ASSERT_TRUE(d.Download(url.c_str(), path_.c_str(), true, nullptr));
  EXPECT_EQ(testutil::ReadText(path_), body);  // continued from its size

  EXPECT_FALSE(d.Download(server_.Url("/missing").c_str(), path_.c_str(), false, nullptr));
  EXPECT_FALSE(d.Download(url.c_str(), (scratch_.path() + "/no/such/folder/f").c_str(), false, nullptr));
}

TEST_F(CurlDownloaderTest, StopEndsTheTransferUntilReset) {
  fake::FileOptions slow;
  slow.bytesPerSecond = 20000;
  std::string url = host_.AddFile("/slow.bin", std::string(400000, 'b'), slow);
  CurlDownloader d;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    d.Stop();
  });
  EXPECT_FALSE(d.Download(url.c_str(), path_.c_str(), false, nullptr));
  stopper.join();
  EXPECT_TRUE(d.Stopped());
  std::string quick = host_.AddFile("/q.bin", "q");
  EXPECT_FALSE(d.Download(quick.c_str(), path_.c_str(), false, nullptr));  // still stopped
  d.Reset();
  EXPECT_TRUE(d.Download(quick.c_str(), path_.c_str(), false, nullptr));
  CurlDownloader::StopAll(true);
  EXPECT_FALSE(d.Download(quick.c_str(), path_.c_str(), false, nullptr));
  CurlDownloader::StopAll(false);
}

}  // namespace
