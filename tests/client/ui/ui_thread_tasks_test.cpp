// Work reaching the UI loop from elsewhere: the client core's task window with its delayed tasks
// (pumped by the same loop), and browser events handed over from the browser engine's thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "client/core/message_window.h"
#include "client/ui/main_message_loop.h"
#include "platform/cef/engine.h"
#include "platform/cef/headless_engine.h"
#include "platform/win/clock.h"

namespace {

// Ends a loop that would otherwise wait for ever when the behaviour under test is broken.
class Watchdog {
 public:
  explicit Watchdog(CMainMessageLoopWin& loop) : loop_(loop) {
    thread_ = std::thread([this] {
      for (int i = 0; i < 500 && !stop_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!stop_) {
        fired_ = true;
        loop_.PostClosure([] { PostQuitMessage(99); });
      }
    });
  }
  ~Watchdog() {
    stop_ = true;
    thread_.join();
  }
  bool fired() const { return fired_; }

 private:
  CMainMessageLoopWin& loop_;
  std::atomic<bool> stop_{false}, fired_{false};
  std::thread thread_;
};

TEST(UiThreadTasks, DelayedTaskOfTheTaskWindowRunsInTheUiLoopAfterItsDelayAcrossTheTickWrap) {
  win::ManualClock clock(0x100000000ull - 100);  // scheduled 100 ms before the 32-bit tick wraps
  win::SetClock(&clock);
  {
    CMainMessageLoopWin loop;
    CMessageWindow tasks;
    std::atomic<bool> ran{false};
    std::atomic<bool> ranEarly{false};
    std::thread::id ranOn;
    tasks.PostDelayedTask(nullptr, 300, [&] {
      ran = true;
      ranOn = std::this_thread::get_id();
      PostQuitMessage(0);
    });
    std::thread mover([&] {
      clock.Advance(150);  // 50 ms past the wrap: 150 ms still to wait
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ranEarly = ran.load();
      clock.Advance(149);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ranEarly = ranEarly || ran.load();
      clock.Advance(1);
    });
    int code;
    {
      Watchdog dog(loop);
      code = loop.Run();
    }
    mover.join();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(ran.load());
    EXPECT_FALSE(ranEarly.load());
    EXPECT_EQ(ranOn, std::this_thread::get_id());
  }
  win::SetClock(nullptr);
}

// A browser client that, as the client's browser controls do, carries every event over to the
// UI thread and drops it there when its owner has gone.
class HoppingClient : public CefClient, public CefLoadHandler, public CefDisplayHandler {
 public:
  struct Owner {
    std::vector<std::string> events;
  };
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }

  void OnLoadEnd(CefRefPtr<CefBrowser> b, CefRefPtr<CefFrame> f, int status) override {
    if (!browser_) browser_ = b;
    Hop("end " + f->GetURL().ToString());
  }
  void OnTitleChange(CefRefPtr<CefBrowser>, const CefString& title) override { Hop("title " + title.ToString()); }

  void Hop(std::string event) {
    offUiThread_ = offUiThread_ || !CMainMessageLoopWin::Get()->RunsTasksOnCurrentThread();
    CMainMessageLoopWin::Get()->PostClosure([this, event = std::move(event)] {
      if (owner_) owner_->events.push_back(event);
    });
  }
  void Attach(Owner* o) { owner_ = o; }
  void DetachOwner() { owner_ = nullptr; }
  CefRefPtr<CefBrowser> browser() const { return browser_; }
  void Forget() { browser_ = nullptr; }
  bool offUiThread() const { return offUiThread_; }

 private:
  Owner* owner_ = nullptr;  // UI thread only
  CefRefPtr<CefBrowser> browser_;
  std::atomic<bool> offUiThread_{false};
  IMPLEMENT_REFCOUNTING(HoppingClient);
};

TEST(UiThreadTasks, BrowserEventsReachTheUiThreadAndThoseQueuedAfterTheOwnerLeftAreDropped) {
  auto engine = std::make_unique<cef::HeadlessEngine>();
  cef::HeadlessEngine* headless = engine.get();
  ASSERT_TRUE(cef::InstallEngine(std::move(engine)));
  ASSERT_TRUE(CefInitialize(CefMainArgs(), CefSettings(), nullptr, nullptr));
  {
    CMainMessageLoopWin loop;
    CefRefPtr<HoppingClient> client = new HoppingClient();
    HoppingClient::Owner owner;
    client->Attach(&owner);
    headless->SetPage("file:///opt/vek/web/a.html", "A");
    CefWindowInfo info;
    info.SetAsWindowless(nullptr, false);
    ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, client, "file:///opt/vek/web/a.html", CefBrowserSettings(),
                                              nullptr));
    ASSERT_TRUE(headless->Flush());  // the events are now queued for the UI thread, which is not running yet
    loop.PostClosure([&] {
      EXPECT_EQ(owner.events, (std::vector<std::string>{"title A", "end file:///opt/vek/web/a.html"}));
      // The owner goes away while a later event is already on its way to the UI thread.
      headless->SetTitle(client->browser()->GetIdentifier(), "B");
      client->DetachOwner();
      loop.PostClosure([] { PostQuitMessage(0); });
    });
    {
      Watchdog dog(loop);
      EXPECT_EQ(loop.Run(), 0);
    }
    EXPECT_EQ(owner.events.size(), 2u) << "the title change queued after the owner left was dropped";
    EXPECT_TRUE(client->offUiThread()) << "the engine calls its handlers on its own thread";
    client->Forget();
  }
  CefShutdown();
}

}  // namespace
