// The advert window over the headless browser engine and a loopback web server: the record's
// page loads and reports one exposure, a click opens the link, reports the click and closes the
// window, an address that does not answer shows nothing, and the reports reach the statistics
// endpoint fake at the session's close.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "advert/bannerly/advert_form.h"
#include "dailylog/write_log.h"
#include "platform/cef/cef_app.h"
#include "platform/cef/headless_engine.h"
#include "platform/win/codepage.h"
#include "platform/win/copydata.h"
#include "tests/platform/win/testutil/scratch.h"
#include "telemetry/tlm/session.h"
#include "telemetry/tlm/upload.h"
#include "tools/fakeservice/stats_endpoint.h"

namespace {

class AdvertFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    web_.AddRoute("GET", "/ad.html", [](const fake::Request&) { return fake::Reply::Text(200, "<html>ad</html>"); });
    web_.AddRoute("GET", "/link", [](const fake::Request&) { return fake::Reply::Text(200, "landing"); });
    ASSERT_TRUE(web_.Start());
    ASSERT_TRUE(stats_.Start());
    tlm::UploadSettings settings;
    settings.endpoint = stats_.BaseUrl();
    settings.mask = 0x5A;
    settings.offlinePath = dir_.path() + "/tlm.log";
    settings.cookiePath = dir_.path() + "/post.cookie";
    tlm::SetSettingsForTest(settings);
    {
      vek::MutexLock g(tlm::StateLock());
      tlm::State() = tlm::SessionState();
    }
    std::filesystem::create_directories(dir_.path() + "/log");
    daily_log::SetLogFolder(dir_.path() + "/log");
    auto engine = std::make_unique<cef::HeadlessEngine>();
    engine_ = engine.get();
    ASSERT_TRUE(cef::InstallEngine(std::move(engine)));
    cef::SetLogSink([](cef_log_severity_t, const std::string&) {});
    InstallAdvertPageSide();
    ASSERT_TRUE(CefInitialize(CefMainArgs(), CefSettings(), nullptr, nullptr));
    form_ = std::make_unique<CAdvertForm>();
    form_->openLink = [this](const std::string& url) {
      opened_.push_back(url);
      return true;
    };
    form_->now = [] { return std::string("2026-12-19 10:00:00"); };
    ASSERT_NE(hwnd_ = form_->Create(), nullptr);
    GetWindowRect(hwnd_, &startRect_);
    ASSERT_TRUE(Pump([&] { return !engine_->BrowserIds().empty(); }));
    id_ = engine_->BrowserIds().front();
  }
  void TearDown() override {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    Pump([] { return false; }, 50);
    form_.reset();
    CefShutdown();
    cef::SetLogSink(nullptr);
    cef::SetBridgeOrigins({});
    daily_log::SetLogFolder("");
    stats_.Stop();
    web_.Stop();
  }
  bool Pump(const std::function<bool()>& done, int ms = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      MSG msg;
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
          quit_ = true;
          continue;
        }
        DispatchMessage(&msg);
      }
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= until) return false;
      WaitMessageTimeout(10);
    }
  }
  void Send(const std::string& record) {
    const std::u16string wide = win::Utf8ToUtf16(record) + u'\0';
    COPYDATASTRUCT cds{};
    cds.lpData = const_cast<char16_t*>(wide.data());
    cds.cbData = static_cast<DWORD>(wide.size() * 2);
    SendMessage(hwnd_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
  }
  static std::string Record(const std::string& url, const std::string& link, const std::string& id) {
    return url + ";" + link + ";" + id + ";app1;x;res1;5.2.1;x;chan1;x;x;ser1;x;Vek;x;stu001;x;machine-1;x;x;x";
  }
  std::string Log() {
    std::string text;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path() + "/log")) text += testutil::ReadText(e.path());
    return text;
  }
  // The labels of the events of every document the endpoint accepted.
  std::vector<std::string> Labels() {
    std::vector<std::string> labels;
    for (const std::string& d : stats_.Accepted()) {
      for (std::size_t at = 0; (at = d.find("\"label\":\"", at)) != std::string::npos; at += 9) {
        labels.push_back(d.substr(at + 9, d.find('"', at + 9) - at - 9));
      }
    }
    return labels;
  }

  testutil::ScratchDir dir_{"/tmp/vek-bannerly-XXXXXX"};
  fake::HttpServer web_;
  fake::StatsEndpoint stats_;
  cef::HeadlessEngine* engine_ = nullptr;
  std::unique_ptr<CAdvertForm> form_;
  HWND hwnd_ = nullptr;
  RECT startRect_{};  // where the window was made
  int id_ = 0;
  bool quit_ = false;
  std::vector<std::string> opened_;
};

TEST_F(AdvertFormTest, TheWindowRollsInToTheWorkAreasBottomRight) {
  EXPECT_EQ(FindWindow(nullptr, "VEKBannerly"), hwnd_);
  ASSERT_TRUE(Pump([&] { return form_->RolledIn(); }, 5000)) << "in place within the roll-in";
  RECT rc{};
  GetWindowRect(hwnd_, &rc);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetMonitorInfo(MonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY), &info));
  EXPECT_EQ(startRect_.top, info.rcWork.bottom) << "made just below the work area";
  EXPECT_EQ(rc.right, info.rcWork.right);
  EXPECT_EQ(rc.bottom, info.rcWork.bottom);
  EXPECT_EQ(rc.right - rc.left, 280);
  EXPECT_EQ(rc.bottom - rc.top, 220);
  EXPECT_EQ(engine_->OpenContextMenu(id_), 0) << "no context menu";
}

TEST_F(AdvertFormTest, TheAdvertLoadsOnceReportsOneExposureAndAClickOpensTheLinkAndCloses) {
  const std::string ad = web_.Url("/ad.html"), link = web_.Url("/link");
  Send(Record(ad, link, "42"));
  ASSERT_TRUE(Pump([&] { return form_->Exposures() == 1; }));
  EXPECT_EQ(engine_->State(id_).url, ad);
  EXPECT_EQ(form_->AdvertTag(), 42);
  ASSERT_FALSE(engine_->State(id_).scripts.empty()) << "the click hook";
  EXPECT_NE(engine_->State(id_).scripts.back().code.find("bannerlyClick"), std::string::npos);
  Pump([] { return false; }, 200);
  EXPECT_EQ(form_->Exposures(), 1);

  const cef::PageCall call = engine_->CallFunction(id_, 0, "bannerlyClick", {});
  EXPECT_EQ(call.outcome, cef::PageCall::kRan) << "the advert's origin may call the hook";
  ASSERT_TRUE(Pump([&] { return !IsWindow(hwnd_); })) << "the window closes after the click";
  EXPECT_EQ(opened_, std::vector<std::string>{link});
  EXPECT_TRUE(quit_) << "the program ends with the window";
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Event_Advertising", "Tarvel.0-Event_Advertising"}));
  const std::string doc = stats_.Accepted().back();
  EXPECT_NE(doc.find("\"actionid\":\"2:曝光\""), std::string::npos);
  EXPECT_NE(doc.find("\"advertContentid\":\"42\""), std::string::npos);
  EXPECT_NE(doc.find("\"deviceid\":\"machine-1\""), std::string::npos);
}

TEST_F(AdvertFormTest, AnAdvertThatDoesNotAnswerIsNotShownAndAnInvalidLinkStillReportsTheClick) {
  Send(Record(web_.Url("/missing"), web_.Url("/gone"), "x"));
  ASSERT_TRUE(Pump([&] { return Log().find("invalid advert url: " + web_.Url("/missing")) != std::string::npos; }));
  EXPECT_EQ(engine_->State(id_).loads, std::vector<std::string>{"about:blank"}) << "nothing shown";
  EXPECT_EQ(form_->Exposures(), 0);
  EXPECT_EQ(engine_->CallFunction(id_, 0, "bannerlyClick", {}).outcome, cef::PageCall::kRefused)
      << "about:blank may not call the hook";

  Send(Record(web_.Url("/ad.html"), web_.Url("/gone"), "x"));
  ASSERT_TRUE(Pump([&] { return form_->Exposures() == 1; }));
  EXPECT_EQ(form_->AdvertTag(), 0) << "a non-numeric advert id";
  engine_->CallFunction(id_, 0, "bannerlyClick", {});
  ASSERT_TRUE(Pump([&] { return !IsWindow(hwnd_); }));
  EXPECT_TRUE(opened_.empty());
  EXPECT_NE(Log().find("invalid advert link: "), std::string::npos);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Event_Advertising", "Tarvel.0-Event_Advertising"}));
}

TEST_F(AdvertFormTest, AnotherPageCannotCallTheHook) {
  Send(Record(web_.Url("/ad.html"), web_.Url("/link"), "1"));
  ASSERT_TRUE(Pump([&] { return form_->Exposures() == 1; }));
  const int64_t frame = engine_->LoadSubFrame(id_, "other", "http://elsewhere.example/frame.html");
  EXPECT_EQ(engine_->CallFunction(id_, frame, "bannerlyClick", {}).outcome, cef::PageCall::kRefused);
  Pump([] { return false; }, 200);
  EXPECT_TRUE(IsWindow(hwnd_));
  EXPECT_EQ(form_->Exposures(), 1) << "a frame's load is no exposure";
}

}  // namespace
