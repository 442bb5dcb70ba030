// The picture cache against a loopback picture host: resized requests for the image store,
// reuse from disk, the order of listeners, listeners that go away and failed downloads.
#include "client/img_cache/img_cache_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "client/core/data_folder.h"
#include "client/core/local_files.h"
#include "client/core/program_config.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "platform/dui/control.h"
#include "platform/win/window.h"

namespace {

using DuiLib::CControlUI;

struct Served {
  const void* listener;
  int key;
  bool failed;
};

// Records every call the cache makes, then does what the listener does.
class RecordingListener : public CImgCacheQueueInterface {
 public:
  RecordingListener(const ProgramConfigRecord* config, const NetworkTest* network, std::mutex& m,
                    std::vector<Served>& served)
      : CImgCacheQueueInterface(config, network, nullptr), m_(m), served_(served) {}
  void ApplyImage(bool failed, int key, const CString& url, const CString& localPath) override {
    {
      std::lock_guard<std::mutex> lock(m_);
      served_.push_back({this, key, failed});
    }
    CImgCacheQueueInterface::ApplyImage(failed, key, url, localPath);
  }

 private:
  std::mutex& m_;
  std::vector<Served>& served_;
};

class ImgCacheTest : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    // The run's image store is the loopback host.
    config_.Update([](ProgramConfig& c) { c.hosts.imageStoreDomain = "127.0.0.1"; });
    server_.AddRoute("GET", "/img/*", [](const fake::Request& request) {
      if (request.path.find("missing") != std::string::npos) return fake::Reply::Text(404, "no");
      int delay = request.path.find("slow") != std::string::npos ? 600 : 0;
      fake::Reply reply = fake::Reply::Text(200, "PNG:" + request.path);
      reply.delayMs = delay;
      return reply;
    });
  }
  void TearDown() override {
    CImgCacheManager::Shutdown();
    CImgCacheManager::AllowRestartForTest();
    NetFixture::TearDown();
  }

  std::string Localhost(const std::string& path) const {
    return "http://localhost:" + std::to_string(server_.Port()) + path;
  }
  std::vector<fake::Request> Gets() const {
    std::vector<fake::Request> gets;
    for (const fake::Request& r : server_.Requests()) {
      if (r.method == "GET") gets.push_back(r);
    }
    return gets;
  }
  size_t ServedCount() {
    std::lock_guard<std::mutex> lock(m_);
    return served_.size();
  }
  // Pumps the UI thread's messages until pred holds (bounded).
  template <typename Pred>
  bool PumpUntil(Pred pred, int ms = 8000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    MSG msg;
    for (;;) {
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
      if (pred()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  void PumpFor(int ms) {
    PumpUntil([] { return false; }, ms);
  }

  ProgramConfigRecord config_;
  std::mutex m_;
  std::vector<Served> served_;
};

TEST_F(ImgCacheTest, StorePicturesAreAskedForAtTheControlsSize) {
  RecordingListener listener(&config_, &network_, m_, served_);
  struct Case {
    std::string url;
    int width, height;
    std::string path;   // as the host sees it
    std::string query;  // x-oss-process
  } cases[] = {
      {server_.Url("/img/cover.png@!thumb"), 120, 90, "/img/cover.png", "image/resize,m_fill,w_120,h_90"},
      {server_.Url("/img/plain.jpg"), 64, 48, "/img/plain.jpg", "image/resize,m_fill,w_64,h_48"},
      {server_.Url("/img/zero.png"), 0, 90, "/img/zero.png", ""},
      {Localhost("/img/other.png@!thumb"), 120, 90, "/img/other.png@!thumb", ""},
  };
  std::vector<std::unique_ptr<CControlUI>> controls;
  for (const Case& c : cases) {
    controls.push_back(std::make_unique<CControlUI>());
    listener.LoadImage(controls.back().get(), c.url.c_str(), c.width, c.height);
  }
  ASSERT_TRUE(PumpUntil([&] {
    for (auto& control : controls) {
      if (control->GetBkImage().empty()) return false;
    }
    return true;
  }));
  std::vector<fake::Request> gets = Gets();
  ASSERT_EQ(gets.size(), std::size(cases));
  for (size_t i = 0; i < gets.size(); ++i) {
    EXPECT_EQ(gets[i].path, cases[i].path) << i;
    EXPECT_EQ(gets[i].Query("x-oss-process"), cases[i].query) << i;
    std::string bytes;
    ASSERT_TRUE(win::ReadFileBytes(win::ResolvePath(controls[i]->GetBkImage()), &bytes));
    EXPECT_EQ(bytes, "PNG:" + cases[i].path);
  }

  // A picture on disk is set at once and not fetched again; a local file is set as it is.
  CControlUI again, local;
  listener.LoadImage(&again, cases[0].url.c_str(), 120, 90);
  EXPECT_EQ(again.GetBkImage(), controls[0]->GetBkImage());
  std::string file = dir_ + "/local.png";
  win::WriteFileBytes(file, "png");
  listener.LoadImage(&local, file.c_str(), 10, 10);
  EXPECT_EQ(local.GetBkImage(), file);
  PumpFor(100);
  EXPECT_EQ(Gets().size(), std::size(cases));
}

// The store is the one of the configuration the listener was made with, as it is at each load;
// a listener made without one knows only the built-in store.
TEST_F(ImgCacheTest, TheStoreIsTheHandedConfigurationsAtEachLoad) {
  ProgramConfigRecord later;  // the built-in store until the load below changes it
  RecordingListener builtIn(nullptr, &network_, m_, served_), configured(&later, &network_, m_, served_);
  CControlUI before, plain, after;
  builtIn.LoadImage(&plain, server_.Url("/img/a.png@!thumb").c_str(), 120, 90);
  configured.LoadImage(&before, server_.Url("/img/b.png@!thumb").c_str(), 120, 90);
  later.Update([](ProgramConfig& c) { c.hosts.imageStoreDomain = "127.0.0.1"; });
  configured.LoadImage(&after, server_.Url("/img/c.png@!thumb").c_str(), 120, 90);
  ASSERT_TRUE(PumpUntil([&] {
    return !plain.GetBkImage().empty() && !before.GetBkImage().empty() && !after.GetBkImage().empty();
  }));
  std::map<std::string, std::string> resized;  // the path the host saw -> x-oss-process
  for (const fake::Request& get : Gets()) resized[get.path] = get.Query("x-oss-process");
  const std::map<std::string, std::string> expected = {
      {"/img/a.png@!thumb", ""}, {"/img/b.png@!thumb", ""}, {"/img/c.png", "image/resize,m_fill,w_120,h_90"}};
  EXPECT_EQ(resized, expected);
}

TEST_F(ImgCacheTest, ListenersAreServedInTheOrderTheyFirstAsked) {
  RecordingListener first(&config_, &network_, m_, served_), second(&config_, &network_, m_, served_);
  CImgCacheManager* cache = CImgCacheManager::Instance();
  const TransferInputs up = TransferInputs::Of(&network_, &config_, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the download thread is idle now
  cache->AddRequest(3, server_.Url("/img/a3.png").c_str(), &first, up);
  cache->AddRequest(1, server_.Url("/img/b1.png").c_str(), &second, up);
  cache->AddRequest(1, server_.Url("/img/a1.png").c_str(), &first, up);
  cache->AddRequest(2, server_.Url("/img/b2.png").c_str(), &second, up);
  ASSERT_TRUE(PumpUntil([&] { return ServedCount() == 4; }));
  std::vector<std::string> paths;
  for (const fake::Request& r : Gets()) paths.push_back(r.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/img/a1.png", "/img/a3.png", "/img/b1.png", "/img/b2.png"}));
  std::lock_guard<std::mutex> lock(m_);
  EXPECT_EQ(served_[0].listener, &first);
  EXPECT_EQ(served_[1].listener, &first);
  EXPECT_EQ(served_[2].listener, &second);
  EXPECT_EQ(served_[3].key, 2);
}

// Each picture is downloaded with the transfer inputs of the listener that asked for it: a
// listener whose network test is down, or whose configuration's post switch is "0", gets a failed
// picture and nothing is asked of the host; the one beside them gets its picture.
TEST_F(ImgCacheTest, EachPictureGoesWithItsListenersTransferInputs) {
  const NetworkTest down([] { return false; });
  ProgramConfigRecord off;
  off.Update([](ProgramConfig& c) { c.PostToServer_Flag = "0"; });
  RecordingListener offline(&config_, &down, m_, served_), switchedOff(&off, &network_, m_, served_),
      online(&config_, &network_, m_, served_);
  CControlUI a, b, c;
  offline.LoadImage(&a, server_.Url("/img/down.png").c_str(), 0, 0);
  switchedOff.LoadImage(&b, server_.Url("/img/off.png").c_str(), 0, 0);
  online.LoadImage(&c, server_.Url("/img/up.png").c_str(), 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return ServedCount() == 3 && !c.GetBkImage().empty(); }));
  std::vector<std::string> paths;
  for (const fake::Request& r : Gets()) paths.push_back(r.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/img/up.png"}));
  std::lock_guard<std::mutex> lock(m_);
  for (const Served& served : served_) EXPECT_EQ(served.failed, served.listener != &online);
  EXPECT_TRUE(a.GetBkImage().empty());
  EXPECT_TRUE(b.GetBkImage().empty());
}

TEST_F(ImgCacheTest, AListenerThatWentAwayGetsNoCall) {
  auto gone = std::make_unique<RecordingListener>(&config_, &network_, m_, served_);
  RecordingListener stays(&config_, &network_, m_, served_);
  CControlUI control, other;
  gone->LoadImage(&control, server_.Url("/img/slow.png").c_str(), 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return server_.CallCount("GET", "/img/slow.png") == 1; }));
  gone.reset();  // while its picture downloads
  stays.LoadImage(&other, server_.Url("/img/next.png").c_str(), 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return !other.GetBkImage().empty(); }));
  std::lock_guard<std::mutex> lock(m_);
  ASSERT_EQ(served_.size(), 1u);
  EXPECT_EQ(served_[0].listener, &stays);
  EXPECT_TRUE(control.GetBkImage().empty());
}

TEST_F(ImgCacheTest, ControlsLetGoBeforeThePictureArrivesAreNotTouched) {
  RecordingListener listener(&config_, &network_, m_, served_);
  CControlUI control;
  listener.LoadImage(&control, server_.Url("/img/late.png").c_str(), 0, 0);
  // The picture is handed to the UI thread, but the list is rebuilt before that runs.
  for (int i = 0; i < 800 && ServedCount() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(ServedCount(), 1u);
  listener.ClearRequests();
  PumpFor(200);
  EXPECT_TRUE(control.GetBkImage().empty());
}

TEST_F(ImgCacheTest, AFailedDownloadLeavesNoFileAndIsTriedAgainLater) {
  RecordingListener listener(&config_, &network_, m_, served_);
  CControlUI control;
  control.SetBkImage("placeholder.png");
  CString url = server_.Url("/img/missing.png").c_str();
  listener.LoadImage(&control, url, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return ServedCount() == 1; }));
  PumpFor(100);
  {
    std::lock_guard<std::mutex> lock(m_);
    EXPECT_TRUE(served_[0].failed);
  }
  EXPECT_EQ(control.GetBkImage(), "placeholder.png");
  CString lower = url;
  lower.MakeLower();
  EXPECT_FALSE(LocalFiles::FileExists(DataFolder::GetImageCachePath(lower, true, ".png")));
  int attempts = server_.CallCount("GET", "/img/missing.png");
  listener.LoadImage(&control, url, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return ServedCount() == 2; }));
  EXPECT_GT(server_.CallCount("GET", "/img/missing.png"), attempts);
}

// The program's end is not held up by a picture host that does not answer; the download that
// finishes later reaches nobody.
TEST_F(ImgCacheTest, ShutdownDoesNotWaitForAHeldDownload) {
  std::atomic<bool> released{false}, answered{false};
  server_.AddRoute("GET", "/held.png", [&](const fake::Request&) {
    for (int i = 0; i < 3000 && !released; ++i) {
      if (!server_.Pause(10)) break;
    }
    answered = true;
    return fake::Reply::Text(200, "late");
  });
  RecordingListener listener(&config_, &network_, m_, served_);
  CControlUI control;
  listener.LoadImage(&control, server_.Url("/held.png").c_str(), 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return server_.CallCount("GET", "/held.png") == 1; }));
  CImgCacheManager::Shutdown();
  EXPECT_FALSE(answered.load());
  EXPECT_EQ(CImgCacheManager::Instance(), nullptr);
  listener.LoadImage(&control, server_.Url("/img/after.png").c_str(), 0, 0);  // ignored

  released = true;
  ASSERT_TRUE(PumpUntil([&] { return answered.load(); }));
  PumpFor(300);
  EXPECT_EQ(ServedCount(), 0u);
  EXPECT_TRUE(control.GetBkImage().empty());
  EXPECT_EQ(server_.CallCount("GET", "/img/after.png"), 0);
}

}  // namespace
