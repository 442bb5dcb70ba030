// The browser layer over WebKitGTK on a private X server: pages shown in a frame, the bridge and
// its origin rule, scripts from the application, pop-ups, a killed page process, off-screen
// frames and cookies.
#include <gtest/gtest.h>
#include <signal.h>


#include "tests/platform/cef/testutil/cef_fixture.h"
#include "platform/webkit/webkit_engine.h"
#include "tests/platform/dui/testutil/kit.h"
#include "tests/platform/gtk/testutil/desktop.h"
#include "tests/platform/gtk/testutil/desktop_environment.h"
#include "tests/platform/gtk/testutil/processes.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

::testing::Environment* const gDesktop = ::testing::AddGlobalTestEnvironment(new testutil::DesktopEnvironment);

using cef::test::RecordingClient;

// Answers Echo(text, number, text) with "a|b|c"; throws for Fail().
class EchoHandler : public CefV8Handler {
 public:
  // Returns true on both paths. A failure is reported through the exception string, which the page
  // sees as a rejected Promise, and not through the return value.
  bool Execute(const CefString& name, CefRefPtr<CefV8Value>, const CefV8ValueList& args, CefRefPtr<CefV8Value>& retval,
               CefString& exception) override {
    // Counted before the name is looked at, so a count of 0 proves that neither Echo nor Fail
    // reached the handler.
    ++calls;
    if (name.ToString() == "Fail") {
      exception = "no such record";
      return true;
    }
    // The arguments 'rec-1', 42 and '听说课堂' become "rec-1|42|听说课堂". The bar depends on the text
    // gathered so far, so an empty first argument leaves no bar behind it.
    std::string out;
    for (const auto& a : args) {
      if (!out.empty()) out += "|";
      if (a->IsString()) out += a->GetStringValue().ToString();
      else if (a->IsInt()) out += std::to_string(a->GetIntValue());
      else if (a->IsDouble()) out += std::to_string(a->GetDoubleValue());
    }
    retval = CefV8Value::CreateString(out);
    return true;
  }
  int calls = 0;
  IMPLEMENT_REFCOUNTING(EchoHandler);
};

// Plays both the application and its render process handler. One EchoHandler serves both bound
// names, which lets a test read a single call count through app->handler.
class EchoApp : public CefApp, public CefRenderProcessHandler {
 public:
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }
  // Puts Echo and Fail on the global object of each script context it is told about; the handler
  // tells them apart by name.
  void OnContextCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefV8Context> context) override {
    for (const char* n : {"Echo", "Fail"})
      context->GetGlobal()->SetValue(n, CefV8Value::CreateFunction(n, handler), V8_PROPERTY_ATTRIBUTE_NONE);
  }
  CefRefPtr<EchoHandler> handler = new EchoHandler();
  IMPLEMENT_REFCOUNTING(EchoApp);
};

// Adds page process terminations to the events that RecordingClient gathers, and lets tests search
// those events as text lines such as "title ..." or "end <url> 200".
class Client : public RecordingClient, public CefRequestHandler {
 public:
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser>, cef_termination_status_t status) override {
    Add("terminated " + std::to_string(status));
  }
  // Compares the whole line; use SeenPrefix where the end of the line is not known beforehand.
  bool Seen(const std::string& line) {
    for (const auto& e : Events())
      if (e == line) return true;
    return false;
  }
  bool SeenPrefix(const std::string& prefix) {
    for (const auto& e : Events())
      if (e.rfind(prefix, 0) == 0) return true;
    return false;
  }
};

// Process ids of the page processes this test started (under the sandbox, their parent is
// bubblewrap, itself a child of this process).
std::vector<pid_t> PageProcesses() {
  std::vector<pid_t> out;
  // Linux keeps only 15 characters of a command name, which is why the name compared here lacks
  // its final s.
  for (pid_t pid : testutil::ProcessTree(getpid()))
    if (testutil::CommandName(pid).rfind("WebKitWebProces", 0) == 0) out.push_back(pid);
  return out;
}

// Starts the engine for each test with a recording log sink and a recording opener. A test writes
// its page with Page, shows it with OpenInFrame and then pumps messages until the client has seen
// the expected line.
struct WebKitTest : ::testing::Test {
  // Pages in this directory belong to the allowed bridge origin; those in the second directory do
  // not, which the refusal test relies on.
  testutil::ScratchDir web{"/tmp/vekwebXXXXXX"};
  testutil::ScratchDir elsewhere{"/tmp/vekforeignXXXXXX"};
  CefRefPtr<EchoApp> app = new EchoApp();
  std::vector<std::string> log;
  // Each entry is the argument list of one command the engine wanted to run, program name first.
  std::vector<std::vector<std::string>> opened;
  std::unique_ptr<duitest::TestFrame> frame;

  // The application, origins and sinks are set before CefInitialize, so they are in place when the
  // engine starts.
  void SetUp() override {
    cef::SetPageSideApp(app);
    cef::SetBridgeOrigins({web.path(), {}});
    cef::SetLogSink([this](cef_log_severity_t, const std::string& text) { log.push_back(text); });
    // Reports success without starting a program, so a pop-up test never opens a real browser on
    // the machine.
    cef::SetExternalOpener([this](const std::vector<std::string>& argv) {
      opened.push_back(argv);
      return true;
    });
    ASSERT_TRUE(CefInitialize(CefMainArgs(), CefSettings(), nullptr, nullptr));
    // Without this check the tests could run against another engine and their results would say
    // nothing about WebKit.
    ASSERT_NE(dynamic_cast<cef::WebKitEngine*>(cef::CurrentEngine()), nullptr) << "the desktop display brings WebKit";
  }
  // The engine is shut down while the frame window still exists, and the short pump lets remaining
  // messages run. The sinks go last: their lambdas hold this fixture, so they must not outlive it,
  // yet may still be called during shutdown.
  void TearDown() override {
    CefShutdown();
    // A test may have ended before a frame was made, or the window may already be gone, so both
    // are checked.
    if (frame && ::IsWindow(frame->GetHWND())) ::DestroyWindow(frame->GetHWND());
    testutil::PumpFor(50);
    cef::SetLogSink(nullptr);
    cef::SetExternalOpener(nullptr);
    cef::SetBridgeOrigins({});
  }
  // Writes a complete page with the given body and returns its file URL. The margin is zero and
  // the background #3366cc, so that pixel checks find the same colour wherever the page is
  // painted.
  std::string Page(const testutil::ScratchDir& dir, const std::string& name, const std::string& body) {
    testutil::WriteText(dir / name, "<!doctype html><html><head><meta charset='utf-8'><title>start</title></head>"
                                    "<body style='margin:0;background:#3366cc'>" + body + "</body></html>");
    return "file://" + (dir / name);
  }
  // A frame on the desktop with a browser laid over the part (40, 50, 360, 250) of it.
  int OpenInFrame(CefRefPtr<Client> client, const std::string& url) {
    frame = std::make_unique<duitest::TestFrame>(R"(<Window size="400,300"><Control bkcolor="#FFEEEEEE"/></Window>)");
    EXPECT_NE(frame->Create(nullptr, "", WS_POPUP, 0, 50, 40, 10, 10), nullptr);
    frame->ShowWindow(true);
    CefWindowInfo info;
    // The rectangle is given by its edges, so the browser covers 320 by 200 pixels at (40, 50).
    info.SetAsChild(frame->GetHWND(), RECT{40, 50, 360, 250});
    EXPECT_TRUE(CefBrowserHost::CreateBrowser(info, client, url, CefBrowserSettings(), nullptr));
    // Waits up to 20 seconds for the page's load to end with status 200, so callers can run
    // scripts in it right away.
    EXPECT_TRUE(testutil::PumpUntil([&] { return client->Seen("end " + url + " 200"); }, 20000)) << url;
    CefRefPtr<CefBrowser> b = client->Browser();
    // Returns 0 when no browser was made, which callers assert against before they use
    // client->Browser().
    return b ? b->GetIdentifier() : 0;
  }
  bool LogHas(const std::string& part) {
    for (const auto& l : log)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

TEST_F(WebKitTest, PageInAFrameCallsABoundFunctionAndGetsTheAnswerAsynchronously) {
  CefRefPtr<Client> client = new Client();
  const std::string url = Page(web, "bridge.html",
                               "<script>Echo('rec-1', 42, '听说课堂').then(function (r) { document.title = 'answer ' + r; },"
                               " function (e) { document.title = 'rejected ' + e; });</script>");
  ASSERT_NE(OpenInFrame(client, url), 0);
  // The page cannot report to the test directly, so it writes the outcome into its title, and the
  // client records the title change.
  EXPECT_TRUE(testutil::PumpUntil([&] { return client->Seen("title answer rec-1|42|听说课堂"); }))
      << "title heard: " << client->Events().back();

  // The view lies over its part of the frame's desktop window.
  RECT rc{};
  testutil::ScreenRectOf(vekgtk::WindowWidget(frame->GetHWND()), &rc);
  // Painting follows the load with some delay, so a new screenshot is taken on each try. Point
  // (200, 150) lies inside the browser's rectangle and must show the page colour; (20, 20) lies
  // outside and must show the frame's #EEEEEE.
  EXPECT_TRUE(testutil::PumpUntil([&] {
    testutil::Screenshot shot(rc.left, rc.top, 400, 300);
    return shot.Rgb(200, 150) == 0x3366CC && shot.Rgb(20, 20) == 0xEEEEEE;
  })) << "page colour inside the browser's rectangle, the frame's outside it";

  // A handler's exception rejects the page's Promise.
  client->Browser()->GetMainFrame()->ExecuteJavaScript(
      "Fail().then(function () { document.title = 'kept'; }, function (e) { document.title = 'failed: ' + e.message; });",
      "", 0);
  EXPECT_TRUE(testutil::PumpUntil([&] { return client->Seen("title failed: no such record"); }));
}

// Echo is still callable from the foreign page, but its Promise is rejected with "refused". The
// test also wants the refusal in the log with function name and origin.
TEST_F(WebKitTest, CallsFromAPageOfAnotherOriginAreRefusedAndLogged) {
  CefRefPtr<Client> client = new Client();
  const std::string url = Page(elsewhere, "foreign.html",
                               "<script>Echo('x', 1, '中').then(function () { document.title = 'ran'; },"
                               " function (e) { document.title = 'rejected ' + e.message; });</script>");
  ASSERT_NE(OpenInFrame(client, url), 0);
  EXPECT_TRUE(testutil::PumpUntil([&] { return client->Seen("title rejected refused"); }));
  // The title shows only what the page was told; the count shows that the handler did not run.
  EXPECT_EQ(app->handler->calls, 0);
  EXPECT_TRUE(LogHas("bound function call refused: Echo from file://" + elsewhere.path()));

  // Posting to the handler directly, without the page script's key, is refused as well.
  client->Browser()->GetMainFrame()->ExecuteJavaScript(
      "window.webkit.messageHandlers.vekBridge.postMessage({n: 'guess', f: 'Echo', a: []})"
      ".catch(function (e) { document.title = 'keyless ' + e.message; });",
      "", 0);
  EXPECT_TRUE(testutil::PumpUntil([&] { return client->Seen("title keyless refused"); }));
  EXPECT_EQ(app->handler->calls, 0);
}

// Four stages use one browser in turn. The kill comes after the script and pop-up checks, since
// those need a living page process.
TEST_F(WebKitTest, ScriptsOfTheApplicationPopUpsAndALostPageProcess) {
  CefRefPtr<Client> client = new Client();
  const std::string url = Page(web, "plain.html", "<p>plain</p>");
  ASSERT_NE(OpenInFrame(client, url), 0);

  client->Browser()->GetMainFrame()->ExecuteJavaScript("document.title = '由应用设置';", "", 0);
  EXPECT_TRUE(testutil::PumpUntil([&] { return client->Seen("title 由应用设置"); }));

  client->Browser()->GetMainFrame()->ExecuteJavaScript("window.open('https://www.example.com/help?x=1');", "", 0);
  // An assertion, because the next line reads opened[0].
  ASSERT_TRUE(testutil::PumpUntil([&] { return !opened.empty(); }));
  EXPECT_EQ(opened[0], (std::vector<std::string>{"xdg-open", "https://www.example.com/help?x=1"}));
  EXPECT_TRUE(client->Seen("popup https://www.example.com/help?x=1"));

  client->Browser()->GetMainFrame()->ExecuteJavaScript("window.open('file:///etc/passwd');", "", 0);
  // The client hears of this pop-up too, although it must not be passed on to the opener.
  EXPECT_TRUE(testutil::PumpUntil([&] { return client->Seen("popup file:///etc/passwd"); }));
  // Nothing announces that an address was not opened, so a wrongly started opener gets 100 ms to
  // show up before the count is checked.
  testutil::PumpFor(100);
  EXPECT_EQ(opened.size(), 1u) << "only http and https leave for the user's browser";

  std::vector<pid_t> pages = PageProcesses();
  ASSERT_FALSE(pages.empty()) << "no page process found";
  // SIGKILL cannot be caught, so the page process ends without a chance to say goodbye and the
  // engine has to notice the loss itself.
  for (pid_t p : pages) kill(p, SIGKILL);
  EXPECT_TRUE(testutil::PumpUntil([&] { return client->SeenPrefix("terminated"); }));
  // The loss by SIGKILL is reported with the crash status.
  EXPECT_TRUE(client->Seen("terminated " + std::to_string(TS_PROCESS_CRASHED)));

  // The browser still loads afterwards.
  const std::string again = Page(web, "again.html", "<p>again</p>");
  // The same browser object is used again, so a lost page process must not make it unusable.
  client->Browser()->GetMainFrame()->LoadURL(again);
  EXPECT_TRUE(testutil::PumpUntil([&] { return client->Seen("end " + again + " 200"); }, 20000));
}

TEST_F(WebKitTest, LoadErrorsReachTheLoadHandler) {
  CefRefPtr<Client> client = new Client();
  const std::string url = Page(web, "first.html", "");
  ASSERT_NE(OpenInFrame(client, url), 0);
  const std::string missing = "file://" + (web / "missing.html");
  client->Browser()->GetMainFrame()->LoadURL(missing);
  // The error line goes on after the address, so only its beginning is compared.
  EXPECT_TRUE(testutil::PumpUntil([&] { return client->SeenPrefix("error " + missing); }));
}

// Covers a browser without a window, whose pictures arrive as pixel buffers, and then a cookie
// written and read back through the global manager.
TEST_F(WebKitTest, WindowlessBrowserPaintsSnapshotsAndCookiesRoundTrip) {
  CefRefPtr<Client> client = new Client();
  client->windowless = true;
  // The page is laid out in this rectangle, and the snapshot must have the same 160 by 90 size.
  client->view = CefRect(0, 0, 160, 90);
  const std::string url = Page(web, "offscreen.html", "");
  CefWindowInfo info;
  info.SetAsWindowless(nullptr, false);
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, client, url, CefBrowserSettings(), nullptr));
  ASSERT_TRUE(testutil::PumpUntil([&] {
    // mu guards the recorded frames. The lock is held to the end of the check because f and p
    // point into that list.
    std::lock_guard<std::mutex> lock(client->mu);
    if (client->frames.empty()) return false;
    const auto& f = client->frames.back();
    if (f.width != 160 || f.height != 90) return false;
    // Four bytes a pixel: the middle, column 80 of row 45, starts at byte (45 * 160 + 80) * 4 =
    // 29120. Page colour #3366cc is therefore read as CC, 66, 33.
    const uint8_t* p = &f.pixels[(45 * 160 + 80) * 4];
    return p[0] == 0xCC && p[1] == 0x66 && p[2] == 0x33;  // B, G, R
  }, 20000)) << "a snapshot of the page reaches the render handler";

  class SetDone : public CefSetCookieCallback {
   public:
    void OnComplete(bool ok) override { result = ok ? 1 : 0; }
    // -1 means no answer yet, which keeps a reported failure (0) apart from a callback still to
    // come.
    int result = -1;
    IMPLEMENT_REFCOUNTING(SetDone);
  };
  CefRefPtr<SetDone> done = new SetDone();
  CefCookie c;
  c.name = "session";
  c.value = "abc";
  ASSERT_TRUE(CefCookieManager::GetGlobalManager()->SetCookie("https://svc.example.com/", c, done));
  ASSERT_TRUE(testutil::PumpUntil([&] { return done->result != -1; }));
  EXPECT_EQ(done->result, 1);

  class Collect : public CefCookieVisitor {
   public:
    // Returning true asks for the next cookie; false would end the visit after the first.
    bool Visit(const CefCookie& cookie, int, int, bool&) override {
      seen.push_back(cookie.name.ToString() + "=" + cookie.value.ToString() + "@" + cookie.domain.ToString());
      return true;
    }
    std::vector<std::string> seen;
    IMPLEMENT_REFCOUNTING(Collect);
  };
  CefRefPtr<Collect> visitor = new Collect();
  ASSERT_TRUE(CefCookieManager::GetGlobalManager()->VisitAllCookies(visitor));
  EXPECT_TRUE(testutil::PumpUntil([&] { return !visitor->seen.empty(); }));
  // The domain was left unset, so the cookie takes the host of the address. The exact list also
  // demands that no other cookie is stored.
  EXPECT_EQ(visitor->seen, (std::vector<std::string>{"session=abc@svc.example.com"}));
}

}  // namespace
