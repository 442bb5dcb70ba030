/*
 * Runs browser-layer tests against an in-process engine and records what happens as comparable
 * text lines. BrowserLayerTest installs the engine and the page-side app, then initializes;
 * OpenBrowser starts a page and blocks until its load line appears. On each new context BindingApp
 * puts native functions on the global object, and a page call to one reaches PackingHandler, which
 * sends a process message that arrives in RecordingClient. Handlers may run on threads other than
 * the test's, so recorded state is guarded by a mutex and tests wait on lines instead of sleeping.
 */
#pragma once
// Test fixture of the browser layer: a running headless engine, a client that records what its
// handlers hear, and a page-side application that binds native functions which pack their
// arguments into a process message to the browser side.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/cef/engine.h"
#include "platform/cef/headless_engine.h"

namespace cef::test {

// Records handler calls as text lines, with the thread each ran on.
class RecordingClient : public CefClient,
                        public CefLifeSpanHandler,
                        public CefLoadHandler,
                        public CefDisplayHandler,
                        public CefKeyboardHandler,
                        public CefRenderHandler {
 public:
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() override { return this; }
  // Read when the engine asks for the handler, so windowless has to be set before the browser is
  // created; otherwise there is no view and no painting.
  CefRefPtr<CefRenderHandler> GetRenderHandler() override { return windowless ? this : nullptr; }

  // The browser is stored before the line is added, so a test woken by "created" already finds it
  // through Browser(). The inner scope releases mu first because Add takes the same non-recursive
  // mutex.
  void OnAfterCreated(CefRefPtr<CefBrowser> b) override {
    {
      std::lock_guard<std::mutex> lock(mu);
      browser = b;
    }
    Add("created");
  }
  void OnBeforeClose(CefRefPtr<CefBrowser>) override {
    {
      std::lock_guard<std::mutex> lock(mu);
      closedBrowser = browser;  // kept for the test's later requests, released with the client
      browser = nullptr;        // the browser holds this client: no cycle once it closed
    }
    Add("closed");
  }
  bool OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& url, const CefString&,
                     cef_window_open_disposition_t, bool, const CefPopupFeatures&, CefWindowInfo&,
                     CefRefPtr<CefClient>&, CefBrowserSettings&, bool*) override {
    Add("popup " + url.ToString());
    // Returning true cancels the popup; the line above is recorded in both cases.
    return cancelPopups;
  }
  void OnLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> f) override {
    Add("start " + f->GetURL().ToString());
  }
  void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> f, int status) override {
    Add("end " + f->GetURL().ToString() + " " + std::to_string(status));
  }
  void OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, ErrorCode code, const CefString&,
                   const CefString& url) override {
    Add("error " + url.ToString() + " " + std::to_string(code));
  }
  void OnTitleChange(CefRefPtr<CefBrowser>, const CefString& title) override { Add("title " + title.ToString()); }
  bool OnPreKeyEvent(CefRefPtr<CefBrowser>, const CefKeyEvent& e, CefEventHandle, bool*) override {
    Add("prekey " + std::to_string(e.windows_key_code) + " editable=" + std::to_string(e.focus_on_editable_field));
    // Returning true consumes the key. The default swallowKey of -1 matches no ordinary key code,
    // so keys pass through unless a test picks one.
    return e.windows_key_code == swallowKey;
  }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefProcessId source,
                                CefRefPtr<CefProcessMessage> message) override {
    {
      // Stored before its line is added, so whoever waits for the "message ..." line can read the
      // message itself from messages.
      std::lock_guard<std::mutex> lock(mu);
      messages.push_back(message);
    }
    Add("message " + message->GetName().ToString() + (source == PID_RENDERER ? " from page" : " from browser"));
    return true;
  }

  // Windowless view.
  bool GetViewRect(CefRefPtr<CefBrowser>, CefRect& rect) override {
    std::lock_guard<std::mutex> lock(mu);
    rect = view;
    // An empty view reports that no rectangle is available, so a test that needs frames has to
    // give view a size.
    return !view.IsEmpty();
  }
  void OnPaint(CefRefPtr<CefBrowser>, cef_paint_element_type_t, const RectList& dirty, const void* buffer, int w,
               int h) override {
    std::lock_guard<std::mutex> lock(mu);
    Frame f;
    f.dirty = dirty;
    f.width = w;
    f.height = h;
    const auto* p = static_cast<const uint8_t*>(buffer);
    // The engine's buffer is valid just for the duration of this call, so the pixels are copied.
    // There are four bytes per pixel, and w is widened first so the product is computed in size_t:
    // 800 by 600 gives 1920000 bytes.
    f.pixels.assign(p, p + static_cast<size_t>(w) * h * 4);
    frames.push_back(std::move(f));
    // Wakes waiters on cv, but WaitFor looks at events alone; waiting for a frame takes a
    // predicate of its own over frames.
    cv.notify_all();
  }

  // Takes mu itself, so a caller must not hold it. Both vectors grow together under one lock,
  // which keeps threads[i] the thread that recorded events[i].
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> lock(mu);
    events.push_back(line);
    threads.push_back(std::this_thread::get_id());
    cv.notify_all();
  }
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(mu);
    return events;
  }
  // Waits (bounded) until a line equal to `line` has been recorded.
  bool WaitFor(const std::string& line, int ms = 5000) {
    std::unique_lock<std::mutex> lock(mu);
    // The predicate is tested before sleeping, so a line recorded earlier satisfies the wait at
    // once. For the same reason a repeated line cannot be awaited a second time this way. A
    // timeout gives false.
    return cv.wait_for(lock, std::chrono::milliseconds(ms), [&] {
      for (const auto& e : events)
        if (e == line) return true;
      return false;
    });
  }
  CefRefPtr<CefBrowser> Browser() {
    std::lock_guard<std::mutex> lock(mu);
    // After closing, this still hands out the closed browser; before creation both are null and so
    // is the result.
    return browser ? browser : closedBrowser;
  }

  struct Frame {
    RectList dirty;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
  };

  // Guards the recorded vectors, both browser pointers and view. The flags windowless,
  // cancelPopups and swallowKey are read by handlers without it, so they need their values before
  // the browser starts.
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> events;
  std::vector<std::thread::id> threads;
  std::vector<CefRefPtr<CefProcessMessage>> messages;
  std::vector<Frame> frames;
  CefRefPtr<CefBrowser> browser;
  CefRefPtr<CefBrowser> closedBrowser;
  CefRect view;
  bool windowless = false;
  bool cancelPopups = false;
  int swallowKey = -1;
  IMPLEMENT_REFCOUNTING(RecordingClient);
};

// Packs a call into a process message named like the function: each argument as the first kind
// that fits of string, integer, double, boolean, else its (empty) string value.
class PackingHandler : public CefV8Handler {
 public:
  bool Execute(const CefString& name, CefRefPtr<CefV8Value>, const CefV8ValueList& args, CefRefPtr<CefV8Value>&,
               CefString&) override {
    CefRefPtr<CefProcessMessage> msg = CefProcessMessage::Create(name);
    CefRefPtr<CefListValue> list = msg->GetArgumentList();
    // Sized up front so the message keeps the argument count of the call, including zero.
    list->SetSize(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
      const auto& a = args[i];
      // The order matters because whole numbers also answer IsDouble: 3 is packed as an integer
      // and 3.5 falls through to double. With the tests swapped, no argument would arrive as an
      // integer.
      if (a->IsString())
        list->SetString(i, a->GetStringValue());
      else if (a->IsInt())
        list->SetInt(i, a->GetIntValue());
      else if (a->IsDouble())
        list->SetDouble(i, a->GetDoubleValue());
      else if (a->IsBool())
        list->SetBool(i, a->GetBoolValue());
      else
        list->SetString(i, a->GetStringValue());
    }
    // Written before the atomic count, so a reader that sees the first call counted also sees the
    // thread it ran on.
    executedOn = std::this_thread::get_id();
    calls++;
    CefRefPtr<CefV8Context> ctx = CefV8Context::GetCurrentContext();
    // Without a current context there is no browser to send through. Returning false reports the
    // call as not handled, though it has already been counted.
    if (!ctx) return false;
    ctx->GetBrowser()->SendProcessMessage(PID_BROWSER, msg);
    return true;
  }
  std::atomic<int> calls{0};
  std::thread::id executedOn;
  IMPLEMENT_REFCOUNTING(PackingHandler);
};

// Binds the given names on every new context.
class BindingApp : public CefApp, public CefRenderProcessHandler {
 public:
  // One handler serves all the names and tells the calls apart by the function name passed to
  // Execute.
  explicit BindingApp(std::vector<std::string> names) : names_(std::move(names)), handler(new PackingHandler()) {}
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }
  void OnContextCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefV8Context> context) override {
    CefRefPtr<CefV8Value> global = context->GetGlobal();
    for (const auto& n : names_)
      global->SetValue(n, CefV8Value::CreateFunction(n, handler), V8_PROPERTY_ATTRIBUTE_NONE);
    // Raised after the loop, so a test that sees the count go up knows the functions of that
    // context are bound.
    contexts++;
  }
  std::vector<std::string> names_;
  CefRefPtr<PackingHandler> handler;
  std::atomic<int> contexts{0};
  IMPLEMENT_REFCOUNTING(BindingApp);
};

class BrowserLayerTest : public ::testing::Test {
 protected:
  static constexpr const char* kRoot = "/opt/vek/web";
  // The local page lies under kRoot and the service page has the origin listed in SetUp, so both
  // match what SetBridgeOrigins is given.
  static constexpr const char* kLocalPage = "file:///opt/vek/web/practice/index.html";
  static constexpr const char* kServicePage = "https://svc.example.com/page?token=secret";

  void SetUp() override {
    auto engine = std::make_unique<HeadlessEngine>();
    // The raw pointer is taken before ownership moves to InstallEngine. It does not own the engine
    // and is usable just as long as the installed one lives.
    engine_ = engine.get();
    ASSERT_TRUE(InstallEngine(std::move(engine)));
    app_ = new BindingApp({"PlayRecord", "avBegin"});
    SetPageSideApp(app_);
    SetBridgeOrigins({kRoot, {"https://svc.example.com"}});
    // The sink captures this fixture and may be called from other threads, hence the separate
    // lock. It is set before CefInitialize so that start-up lines are caught too.
    SetLogSink([this](cef_log_severity_t, const std::string& text) {
      std::lock_guard<std::mutex> lock(log_mu_);
      log_.push_back(text);
    });
    CefMainArgs args;
    ASSERT_TRUE(CefInitialize(args, CefSettings(), nullptr, nullptr));
  }
  void TearDown() override {
    // Shutdown comes first, while the sink still points at a live fixture, so lines logged during
    // it are recorded. The sink must then be removed before log_ and its mutex are destroyed.
    CefShutdown();
    SetLogSink(nullptr);
    SetBridgeOrigins({});
  }

  // Creates a windowless browser on url and waits until its first load has ended.
  int OpenBrowser(CefRefPtr<RecordingClient> client, const std::string& url) {
    CefWindowInfo info;
    info.SetAsWindowless(nullptr, false);
    client->windowless = true;
    EXPECT_TRUE(CefBrowserHost::CreateBrowser(info, client, url, CefBrowserSettings(), nullptr));
    // Matches the exact line built by OnLoadEnd, address and status included, so a redirect or
    // another status fails here after the five-second timeout. Once it passes, the browser has
    // been created and its identifier can be read; 0 stands for no browser.
    EXPECT_TRUE(client->WaitFor("end " + url + " 200"));
    CefRefPtr<CefBrowser> b = client->Browser();
    return b ? b->GetIdentifier() : 0;
  }

  std::vector<std::string> Log() {
    std::lock_guard<std::mutex> lock(log_mu_);
    return log_;
  }

  HeadlessEngine* engine_ = nullptr;
  CefRefPtr<BindingApp> app_;
  std::mutex log_mu_;
  std::vector<std::string> log_;
};

}  // namespace cef::test
