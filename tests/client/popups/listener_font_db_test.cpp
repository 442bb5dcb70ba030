// The font menu, the info list and the network listener, with the local database of a scratch
// program folder, the window kit's harness on its manual clock and probe hosts on a loopback
// fake.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/client/frame/testutil/frame_test_support.h"
#include "client/core/message_window.h"
#include "client/core/program_config.h"
#include "client/core/window_messages.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/db/user_tables.h"
#include "client/server/net_check.h"
#include "client/popups/network_listener.h"
#include "client/popups/webview_font_frame.h"
#include "platform/dui/harness.h"
#include "platform/win/window.h"
#include "tools/fakeservice/http_server.h"
#include "tools/fakeservice/probe_routes.h"
#include "vek_paths.h"

using namespace DuiLib;

namespace {

// The window factory of these tests: the loading window answers at once with a set code.
class ListenerFrames : public IWindowOpeners {
 public:
  int ShowLoading(HWND, int, int) override {
    ++loadingShown;
    return loadingAnswer;
  }
  int CloseLoading(int code) override {
    closeCodes.push_back(code);
    return 0;
  }
  void CloseTransLayoutFrame() override {}
  int ShowScoreBestTips(HWND, int, double, bool) override { return 0; }
  void ShowWarning(HWND, int, const std::string&, int, int, int) override {}
  void ShowTranslationGuide(HWND) override {}
  void Shutdown(bool relogin) override { shutdowns.push_back(relogin); }
  std::atomic<int> loadingShown{0};
  int loadingAnswer = 1;
  std::vector<int> closeCodes;  // from the detection thread
  std::vector<bool> shutdowns;
};

class ListenerFontTest : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
    CMessageWindow::Instance();
  }
  void TearDown() override {
    StopNetworkListener();
    for (HWND h : windows_)
      if (::IsWindow(h)) ::DestroyWindow(h);
    if (HWND l = ::FindWindow(kNetworkListenerClass, nullptr)) ::DestroyWindow(l);
    ui_.PumpUntilIdle();
    // Detached detection threads wait on the manual clock: let them see their stop tokens.
    for (int i = 0; i < 20; ++i) {
      ui_.Advance(1000, 500);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    server_.Stop();
    DbFixture::TearDown();
  }
  void UseProbes(const std::vector<bool>& answers) {
    ASSERT_TRUE(server_.Start());
    fake::AddProbeRoutes(server_);
    fake::SetProbeScript(server_, answers);
    // Host and path as the whole URL, without a scheme.
    const std::string probe = "127.0.0.1:" + std::to_string(server_.Port()) + "/probe/net";
    config_.Update([&probe](ProgramConfig& c) { c.networkListener.hosts = {probe}; });
    config_.clientSettings.Update([](ClientSettingValues& v) { v.pc_detect_network = 1; });
  }
  // Moves the clock on until the condition holds (bounded in real time).
  template <class Pred>
  bool AdvanceUntil(Pred done, int seconds = 30) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done() && std::chrono::steady_clock::now() < until) {
      ui_.Clock().Advance(250);
      ui_.PumpUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    return done();
  }

  CUiHarness ui_;
  ListenerFrames frames_;
  // The run's, whose zoom memo the menu fills, whose client settings give the large factor and the
  // detection switch, and whose probe hosts the listener reads.
  ProgramConfigRecord config_;
  fake::HttpServer server_;
  std::vector<HWND> windows_;
};

TEST_F(ListenerFontTest, FontMenuSelectsByTheStoredScaleAndTellsItsOwner) {
  struct Case {
    const char* stored;
    const char* selected;
  } cases[] = {{"1.20", "enlarge"}, {"1.00001", "normal"}, {"1.00", "normal"}};
  std::vector<UINT> ownerGot;
  for (const Case& c : cases) {
    CConfigTable::SetValueNow("UIConfig", "WebViewFontSize", c.stored);
    auto* menu = new CWebViewFontConfigFrame(nullptr, &config_);
    windows_.push_back(menu->Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, 0));
    ui_.PumpUntilIdle();
    auto* option = static_cast<COptionUI*>(menu->PaintManager().FindControl(c.selected));
    ASSERT_NE(option, nullptr);
    EXPECT_TRUE(option->IsSelected()) << c.stored;
  }
  // A click stores the scale and posts 1273 to the owner.
  config_.clientSettings.Update([](ClientSettingValues& v) { v.webview_font_size_factor = 1.5; });
  // The owner records what it is sent.
  struct Owner : CWindowWnd {
    std::vector<UINT>* got = nullptr;
    LPCTSTR GetWindowClassName() const override { return "FontMenuOwnerProbe"; }
    LRESULT HandleMessage(UINT m, WPARAM w, LPARAM l) override {
      if (m == WM_APPLY_ZOOM) got->push_back(m);
      return CWindowWnd::HandleMessage(m, w, l);
    }
  } owner;
  owner.got = &ownerGot;
  HWND ownerHwnd = owner.Create(nullptr, "", WS_POPUP, 0, 0, 0, 0, 0);
  auto* menu = new CWebViewFontConfigFrame(ownerHwnd, &config_);
  windows_.push_back(menu->Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, 0));
  ui_.PumpUntilIdle();
  ASSERT_TRUE(ui_.Click(menu->PaintManager(), "enlarge"));
  ui_.PumpUntilIdle();
  EXPECT_EQ(ownerGot.size(), 1u);
  CString stored;
  CConfigTable::GetValue("UIConfig", "WebViewFontSize", stored);
  EXPECT_EQ(stored, "1.50");
  EXPECT_DOUBLE_EQ(config_.webViewZoom.load(), 1.5) << "the pages read the run's memo";
  ASSERT_TRUE(ui_.Click(menu->PaintManager(), "normal"));
  CConfigTable::GetValue("UIConfig", "WebViewFontSize", stored);
  EXPECT_EQ(stored, "1.00");
  EXPECT_DOUBLE_EQ(config_.webViewZoom.load(), 1.0);
  ui_.PumpUntilIdle();
  EXPECT_EQ(ownerGot.size(), 2u);
  ::DestroyWindow(ownerHwnd);
}

TEST_F(ListenerFontTest, InfoListCountsItsItems) {
  auto* list = new CWndInfoList({"a", "b", "c", "d", "e"});
  HWND hwnd = list->Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, 0);
  windows_.push_back(hwnd);
  ui_.PumpUntilIdle();
  EXPECT_EQ(std::string(list->PaintManager().FindControl("TxtTips")->GetText()),
            "5个题目内容更新失败，请检查是否最新试题内容");
  auto* items = static_cast<CListUI*>(list->PaintManager().FindControl("ListInfo"));
  EXPECT_EQ(items->GetCount(), 5);
  CMessageWindow::Post(nullptr, [list] { frametest::PostClick(list->PaintManager(), "confirm"); });
  EXPECT_EQ(list->ShowModal(), 1u);
}

TEST_F(ListenerFontTest, SwitchedOffMakesNoListener) {
  config_.clientSettings.Update([](ClientSettingValues& v) { v.pc_detect_network = 0; });
  EXPECT_FALSE(StartNetworkListener(WindowOpeners(&frames_), config_));
  EXPECT_EQ(::FindWindow(kNetworkListenerClass, nullptr), nullptr);
}

// Successes do not restore the budget: the third failure, however scattered, finds the network
// lost. The tip is shown once; after it a network that is back gives a new listener.
TEST_F(ListenerFontTest, ScatteredFailuresReachTheBudgetAndARecoveredNetworkGetsANewListener) {
  UseProbes({true, false, true, true, false, true, false, true});
  ASSERT_TRUE(StartNetworkListener(WindowOpeners(&frames_), config_));
  CWndNetworkListener* first = CWndNetworkListener::Current();
  ASSERT_NE(first, nullptr);
  HWND firstHwnd = first->GetHWND();
  EXPECT_FALSE(::IsWindowVisible(firstHwnd));
  POINT ok{};
  ASSERT_TRUE(CUiHarness::CenterOf(first->PaintManager(), "BtnOK", &ok));
  // A helper answers the tip once it shows: a second loss first (ignored), then "BtnOK".
  std::atomic<bool> clicked{false};
  std::atomic<int> probesAtTip{-1};
  std::thread helper([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!::IsWindowVisible(firstHwnd) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    probesAtTip.store(server_.CallCount("GET", "/probe/net"));
    ::PostMessage(firstHwnd, WM_NETWORK_LOST, 0, 0);
    const LPARAM at = MAKELPARAM(static_cast<WORD>(ok.x), static_cast<WORD>(ok.y));
    ::PostMessage(firstHwnd, WM_LBUTTONDOWN, 0, at);
    ::PostMessage(firstHwnd, WM_LBUTTONUP, 0, at);
    clicked.store(true);
  });
  frames_.loadingAnswer = 1;
  EXPECT_TRUE(AdvanceUntil([&] { return frames_.loadingShown.load() > 0; }));
  helper.join();
  EXPECT_TRUE(clicked.load());
  EXPECT_EQ(probesAtTip.load(), 7) << "the tip came after the third failure";
  EXPECT_EQ(frames_.loadingShown.load(), 1) << "a second loss while the tip is shown changes nothing";
  CWndNetworkListener* second = CWndNetworkListener::Current();
  EXPECT_NE(second, nullptr) << "network back: a new listener";
  EXPECT_NE(second, first);
  EXPECT_TRUE(frames_.shutdowns.empty());
  // The old thread probed once more and closed the loading window with 1.
  EXPECT_TRUE(AdvanceUntil([&] { return !frames_.closeCodes.empty(); }));
  ASSERT_FALSE(frames_.closeCodes.empty());
  EXPECT_EQ(frames_.closeCodes[0], 1);
}

TEST_F(ListenerFontTest, StillDownRestartsIntoLogin) {
  UseProbes({false});
  ASSERT_TRUE(StartNetworkListener(WindowOpeners(&frames_), config_));
  CWndNetworkListener* first = CWndNetworkListener::Current();
  HWND hwnd = first->GetHWND();
  std::thread helper([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!::IsWindowVisible(hwnd) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::PostMessage(hwnd, WM_CLOSE, 1, 0);
  });
  frames_.loadingAnswer = 0;
  EXPECT_TRUE(AdvanceUntil([&] { return !frames_.shutdowns.empty(); }));
  helper.join();
  ASSERT_EQ(frames_.shutdowns.size(), 1u);
  EXPECT_TRUE(frames_.shutdowns[0]) << "relogin";
}

// A listener destroyed while its thread waits for the acknowledgement ends that wait.
TEST_F(ListenerFontTest, StopEndsTheAcknowledgementWait) {
  UseProbes({false});
  ASSERT_TRUE(StartNetworkListener(WindowOpeners(&frames_), config_));
  HWND hwnd = CWndNetworkListener::Current()->GetHWND();
  std::shared_ptr<CWndNetworkListener::Run> run = CWndNetworkListener::Current()->GetRun();
  // Three failed probes, without letting the window take the loss.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  MSG msg;
  while (!::PeekMessage(&msg, hwnd, WM_NETWORK_LOST, WM_NETWORK_LOST, PM_REMOVE) &&
         std::chrono::steady_clock::now() < until) {
    ui_.Clock().Advance(250);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  EXPECT_EQ(server_.CallCount("GET", "/probe/net"), 3);
  ::DestroyWindow(hwnd);
  ui_.PumpUntilIdle();
  EXPECT_TRUE(run->stop.load());
  for (int i = 0; i < 40; ++i) {
    ui_.Clock().Advance(100);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(server_.CallCount("GET", "/probe/net"), 3) << "no re-check after the stop";
  EXPECT_TRUE(frames_.closeCodes.empty());
  EXPECT_EQ(run.use_count(), 1) << "the thread has ended and let go of its run";
}

}  // namespace
