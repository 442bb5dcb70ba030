// The headless engine behind the layer: asynchronous browsers, loads, closing, pop-ups, keys,
// windowless frames, cookies and start-up.
#include <filesystem>

#include "tests/platform/cef/testutil/cef_fixture.h"
#include "tests/platform/win/testutil/scratch.h"
#include "platform/win/window.h"

namespace cef::test {
namespace {

// Drives the headless engine through the CEF interfaces and checks what clients, page-side
// handlers and callers get to see. Loads, resizes and closes are carried out on the engine's own
// thread, so a test waits for a named event or calls Flush before it looks at their results.
// Engine settings such as manual loads or a prepared failure shape what happens next, and State
// gives back what the engine has recorded for a browser. The tests without the fixture do their
// own start-up or install their own hooks.
std::vector<std::string> Tail(const std::vector<std::string>& v, size_t from) {
  // A start past the end is cut to the size, which gives an empty list instead of an iterator
  // beyond end().
  return std::vector<std::string>(v.begin() + static_cast<std::ptrdiff_t>(std::min(from, v.size())), v.end());
}

TEST_F(BrowserLayerTest, BrowserArrivesAsynchronouslyOnTheEngineThread) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  // Set before the browser is created, because the title is reported during the load, between its
  // start and its end.
  engine_->SetPage(kLocalPage, "Practice");
  CefWindowInfo info;
  info.SetAsWindowless(nullptr, false);
  // True means only that the request was accepted; the browser itself arrives later through the
  // client.
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, client, kLocalPage, CefBrowserSettings(), nullptr));
  ASSERT_TRUE(client->WaitFor(std::string("end ") + kLocalPage + " 200"));
  // Comparing the whole list fixes the order and also rules out additional events.
  EXPECT_EQ(client->Events(), (std::vector<std::string>{"created", std::string("start ") + kLocalPage,
                                                        "title Practice", std::string("end ") + kLocalPage + " 200"}));
  std::lock_guard<std::mutex> lock(client->mu);
  for (auto t : client->threads) EXPECT_NE(t, std::this_thread::get_id());
}

TEST_F(BrowserLayerTest, ScriptsAreRecordedInOrderForTheMainFrame) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  int id = OpenBrowser(client, kLocalPage);
  CefRefPtr<CefFrame> main = client->Browser()->GetMainFrame();
  main->ExecuteJavaScript("a()", "", 0);
  main->ExecuteJavaScript("b('听')", "", 0);
  // There is no Flush before this read: a script has to be on record by the time ExecuteJavaScript
  // returns.
  auto s = engine_->State(id).scripts;
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].code, "a()");
  EXPECT_EQ(s[1].code, "b('听')");
  EXPECT_EQ(s[1].frameId, main->GetIdentifier());
}

TEST_F(BrowserLayerTest, ManualLoadsEndWhenToldAndANewLoadAbortsThePendingOne) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  int id = OpenBrowser(client, kLocalPage);
  // From here on a load stays pending until FinishLoad ends it. It is switched on after
  // OpenBrowser so that the first page still loads by itself.
  engine_->SetManualLoads(true);
  engine_->SetLoadFailure("https://down.example.com/", ERR_INTERNET_DISCONNECTED, "net::ERR_INTERNET_DISCONNECTED");
  // Remembers how many events opening the page produced, so that the comparison at the end covers
  // only what follows.
  size_t mark = client->Events().size();
  CefRefPtr<CefFrame> main = client->Browser()->GetMainFrame();
  main->LoadURL("https://svc.example.com/a");
  main->LoadURL("https://svc.example.com/b");
  ASSERT_TRUE(engine_->Flush());
  // The second address replaces the first instead of queuing behind it, so one load is pending.
  // The first ends with error -3, which is CEF's ERR_ABORTED.
  EXPECT_EQ(engine_->State(id).pendingLoads, 1);
  EXPECT_TRUE(client->Browser()->IsLoading());
  // A 404 is still a completed load: it is reported as an end with that status, not as an error.
  EXPECT_TRUE(engine_->FinishLoad(id, 404));
  EXPECT_FALSE(client->Browser()->IsLoading());
  main->LoadURL("https://down.example.com/");
  ASSERT_TRUE(engine_->Flush());
  // Manual loading does not hold back a prepared failure. It is reported as a lone error event,
  // with no start before it and nothing left to finish.
  EXPECT_FALSE(engine_->FinishLoad(id)) << "a failed load is over at once";
  EXPECT_EQ(Tail(client->Events(), mark),
            (std::vector<std::string>{"start https://svc.example.com/a", "error https://svc.example.com/a -3",
                                      "start https://svc.example.com/b", "title https://svc.example.com/b",
                                      "end https://svc.example.com/b 404", "error https://down.example.com/ -106"}));
}

TEST_F(BrowserLayerTest, NothingReachesTheClientAfterTheBrowserClosed) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  int id = OpenBrowser(client, kLocalPage);
  CefRefPtr<CefBrowser> b = client->Browser();
  // This load and the requests after the close compete with the engine thread. The test therefore
  // leaves open which events come in between and fixes only that "closed" is the last one.
  b->GetMainFrame()->LoadURL("https://svc.example.com/late");
  b->GetHost()->CloseBrowser(true);
  b->GetMainFrame();  // still answers, without a frame once closed
  b->Reload();
  b->GetHost()->WasResized();
  ASSERT_TRUE(client->WaitFor("closed"));
  // Requests made after the close, and a page event that arrives for the closed browser.
  b->Reload();
  b->SendProcessMessage(PID_BROWSER, CefProcessMessage::Create("late"));
  // The id is still a valid argument after the close, but there is no page left to call from.
  EXPECT_EQ(engine_->CallFunction(id, 0, "PlayRecord", {}).outcome, PageCall::kNoContext);
  ASSERT_TRUE(engine_->Flush());
  std::vector<std::string> ev = client->Events();
  EXPECT_EQ(ev.back(), "closed");
  // The reference held here keeps the browser object usable after the close; it merely has no main
  // frame any more.
  EXPECT_EQ(b->GetMainFrame(), nullptr);
  EXPECT_FALSE(engine_->State(id).exists);
}

TEST_F(BrowserLayerTest, PendingEventsOfAClosingBrowserAreDropped) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  int id = OpenBrowser(client, kLocalPage);
  engine_->SetManualLoads(true);
  client->Browser()->GetMainFrame()->LoadURL("https://svc.example.com/slow");
  ASSERT_TRUE(engine_->Flush());
  client->Browser()->GetHost()->CloseBrowser(false);
  ASSERT_TRUE(client->WaitFor("closed"));
  // The pending load went away with its browser, so there is nothing to finish, and no abort event
  // may follow "closed".
  EXPECT_FALSE(engine_->FinishLoad(id));
  EXPECT_EQ(client->Events().back(), "closed");
}

TEST_F(BrowserLayerTest, ShutdownClosesBrowsersAndLaterRequestsAreIgnored) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  OpenBrowser(client, kLocalPage);
  CefRefPtr<CefBrowser> b = client->Browser();
  CefShutdown();
  // Read without waiting: CefShutdown has to close the remaining browsers before it returns.
  EXPECT_EQ(client->Events().back(), "closed");
  // A caller may still hold a browser after the shutdown. These calls must simply return, with no
  // engine left to serve them.
  b->GetMainFrame();
  b->Reload();
  b->GetHost()->CloseBrowser(true);
  CefWindowInfo info;
  // New requests are turned down through their return values, false here and null for the cookie
  // manager.
  EXPECT_FALSE(CefBrowserHost::CreateBrowser(info, client, "about:blank", CefBrowserSettings(), nullptr));
  EXPECT_EQ(CefCookieManager::GetGlobalManager(), nullptr);
}

TEST_F(BrowserLayerTest, PopupIsOpenedOnlyWhenTheClientLetsIt) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  int id = OpenBrowser(client, kLocalPage);
  client->cancelPopups = true;
  EXPECT_EQ(engine_->OpenPopup(id, "https://news.example.com/"), 0);
  // A pop-up the client cancels must leave no browser behind, so the opener's id is still the only
  // one.
  EXPECT_EQ(engine_->BrowserIds(), std::vector<int>{id});
  client->cancelPopups = false;
  int popup = engine_->OpenPopup(id, "https://news.example.com/", "w");
  ASSERT_NE(popup, 0);
  // A pop-up that is let through is a browser with its own id, and it remembers which browser
  // opened it.
  EXPECT_EQ(engine_->State(popup).popupOf, id);
  EXPECT_EQ(engine_->State(popup).url, "https://news.example.com/");
}

TEST_F(BrowserLayerTest, KeyHandledBeforeThePageDoesNotReachIt) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  int id = OpenBrowser(client, kLocalPage);
  // 0x74 is the virtual key code of F5. The client is asked before the page, and a key it takes
  // goes no further.
  client->swallowKey = 0x74;
  CefKeyEvent f5;
  f5.windows_key_code = 0x74;
  CefKeyEvent a;
  a.windows_key_code = 'A';
  engine_->SetEditableFocus(id, true);
  EXPECT_FALSE(engine_->PressKey(id, f5).toPage);
  EXPECT_TRUE(engine_->PressKey(id, a).toPage);
  // 65 is the code of 'A'. The editable focus set above has to reach the client's handler together
  // with the key.
  EXPECT_TRUE(client->WaitFor("prekey 65 editable=1"));
}

TEST_F(BrowserLayerTest, DevToolsOpenOnceWithTheirWindowAndCloseWithTheInspectedBrowser) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  int id = OpenBrowser(client, kLocalPage);
  CefRefPtr<RecordingClient> tools = new RecordingClient();
  CefWindowInfo info;
  info.SetAsPopup(nullptr, "DevTools");
  client->Browser()->GetHost()->ShowDevTools(info, tools, CefBrowserSettings(), CefPoint());
  // The second request comes when the first may not have been carried out yet. It must not open
  // another set of tools, so two browsers exist in the end: the page and its tools.
  client->Browser()->GetHost()->ShowDevTools(info, tools, CefBrowserSettings(), CefPoint());
  ASSERT_TRUE(tools->WaitFor("created"));
  ASSERT_TRUE(engine_->Flush());
  int devtools = engine_->State(id).devTools;
  ASSERT_NE(devtools, 0);
  EXPECT_EQ(engine_->BrowserIds().size(), 2u);
  // Kept in a local variable because the window handle is needed after the tools browser is gone.
  auto st = engine_->State(devtools);
  EXPECT_EQ(st.windowName, "DevTools");
  EXPECT_TRUE(IsWindow(st.window));
  client->Browser()->GetHost()->CloseBrowser(true);
  ASSERT_TRUE(client->WaitFor("closed"));
  EXPECT_TRUE(tools->WaitFor("closed"));
  // The closed event does not prove that the window is gone already, so the queued work is
  // finished before the handle is tested.
  ASSERT_TRUE(engine_->Flush());
  EXPECT_FALSE(IsWindow(st.window));
}

TEST_F(BrowserLayerTest, WindowedBrowserGetsAChildWindowOfItsFrameUntilItCloses) {
  WNDCLASS wc;
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "BrowserLayerTestFrame";
  RegisterClass(&wc);
  HWND frame = CreateWindowEx(0, "BrowserLayerTestFrame", "frame", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  CefRefPtr<RecordingClient> client = new RecordingClient();
  CefWindowInfo info;
  RECT r{0, 0, 1, 1};
  info.SetAsChild(frame, r);
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, client, kLocalPage, CefBrowserSettings(), nullptr));
  ASSERT_TRUE(client->WaitFor(std::string("end ") + kLocalPage + " 200"));
  // The engine creates this window itself. The caller supplies only the parent and the rectangle
  // in CefWindowInfo.
  HWND child = client->Browser()->GetHost()->GetWindowHandle();
  ASSERT_TRUE(IsWindow(child));
  EXPECT_EQ(GetParent(child), frame);
  EXPECT_TRUE(GetWindowLongPtr(child, GWL_STYLE) & WS_CHILD);
  client->Browser()->GetHost()->CloseBrowser(true);
  ASSERT_TRUE(client->WaitFor("closed"));
  // As with the tools window, the child is looked at only once the engine has finished its queued
  // work.
  ASSERT_TRUE(engine_->Flush());
  EXPECT_FALSE(IsWindow(child));

  DestroyWindow(frame);
  CefRefPtr<RecordingClient> orphan = new RecordingClient();
  // The same handle value is used again after DestroyWindow, so it no longer names a window. The
  // request must fail at once instead of creating a browser without a parent.
  info.SetAsChild(frame, r);
  EXPECT_FALSE(CefBrowserHost::CreateBrowser(info, orphan, kLocalPage, CefBrowserSettings(), nullptr))
      << "a parent that is no window";
}

TEST_F(BrowserLayerTest, WindowlessViewIsPaintedWholeThenByDirtyRectangles) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  int id = OpenBrowser(client, kLocalPage);
  CefRefPtr<CefBrowserHost> host = client->Browser()->GetHost();
  // The engine learns the view's size from the client on a resize, so before that there is no
  // buffer to paint into.
  EXPECT_FALSE(engine_->Paint(id, CefRect(0, 0, 1, 1), 0xFFFF0000)) << "no view before the first resize";

  host->WasResized();  // no view rectangle: nothing painted
  ASSERT_TRUE(engine_->Flush());
  EXPECT_TRUE(client->frames.empty());

  client->view = CefRect(0, 0, 4, 3);
  host->WasResized();
  ASSERT_TRUE(engine_->Flush());
  ASSERT_EQ(client->frames.size(), 1u);
  EXPECT_EQ(client->frames[0].dirty, (CefRenderHandler::RectList{CefRect(0, 0, 4, 3)}));
  // 4 x 3 pixels with 4 bytes each make 48 bytes, with no padding at the end of a row.
  EXPECT_EQ(client->frames[0].pixels.size(), 4u * 3 * 4);

  // The rectangle runs from x = 1 to x = 6, but the view ends at 4, so a width of 3 remains. The
  // frame is there when Paint returns, which is why no Flush follows.
  ASSERT_TRUE(engine_->Paint(id, CefRect(1, 1, 5, 1), 0xFF102030));  // clipped to the view
  ASSERT_EQ(client->frames.size(), 2u);
  EXPECT_EQ(client->frames[1].dirty, (CefRenderHandler::RectList{CefRect(1, 1, 3, 1)}));
  const auto& px = client->frames[1].pixels;
  // Byte offset of the pixel at x = 2, y = 1 in a view 4 wide: (1 * 4 + 2) * 4 = 24. The bytes lie
  // in the order blue, green, red, alpha, so 0xFF102030 is stored as 30 20 10 FF.
  size_t at = (1 * 4 + 2) * 4;
  EXPECT_EQ(std::vector<uint8_t>(px.begin() + at, px.begin() + at + 4), (std::vector<uint8_t>{0x30, 0x20, 0x10, 0xFF}));
  // A pixel outside the dirty rectangle keeps the white of the first full paint.
  EXPECT_EQ(engine_->State(id).PixelAt(0, 0), 0xFFFFFFFFu);

  // The new size changes the length of a row, so the pixels held so far no longer fit, and the
  // whole view is painted again.
  client->view = CefRect(0, 0, 6, 2);
  host->WasResized();
  ASSERT_TRUE(engine_->Flush());
  ASSERT_EQ(client->frames.size(), 3u);
  EXPECT_EQ(client->frames[2].dirty, (CefRenderHandler::RectList{CefRect(0, 0, 6, 2)}));
  EXPECT_EQ(client->frames[2].width, 6);
}

TEST_F(BrowserLayerTest, WindowlessPageReportsCursorChangesAndDragStartsToTheRenderHandler) {
  struct Client : RecordingClient {
    void OnCursorChange(CefRefPtr<CefBrowser>, CefCursorHandle c) override { cursor = c; }
    // The answer comes from a flag, so one browser can show both a refused and an accepted drag.
    bool StartDragging(CefRefPtr<CefBrowser>, CefRefPtr<CefDragData>, uint32_t, int, int) override { return allow; }
    CefCursorHandle cursor = nullptr;
    bool allow = false;
  };
  CefRefPtr<Client> client = new Client();
  int id = OpenBrowser(client, kLocalPage);
  int hand = 0;
  engine_->ChangeCursor(id, &hand);
  // The handle is passed through untouched, so the address of a local int can stand in for a
  // cursor.
  EXPECT_EQ(client->cursor, &hand);
  EXPECT_FALSE(engine_->StartDragFromPage(id, CefDragData::Create(), DRAG_OPERATION_COPY, 1, 1));
  client->allow = true;
  EXPECT_TRUE(engine_->StartDragFromPage(id, CefDragData::Create(), DRAG_OPERATION_COPY, 1, 1));
}

TEST_F(BrowserLayerTest, ContextMenuAndDragFollowTheClientsHandlers) {
  struct Client : RecordingClient, CefContextMenuHandler, CefDragHandler {
    // Null until the flag is set. The same client first leaves the engine to its own behaviour and
    // later takes over, so the getters have to be asked anew for each menu or drag.
    CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() override { return withHandlers ? this : nullptr; }
    CefRefPtr<CefDragHandler> GetDragHandler() override { return withHandlers ? this : nullptr; }
    void OnBeforeContextMenu(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefContextMenuParams>,
                             CefRefPtr<CefMenuModel> model) override {
      model->Clear();
    }
    bool OnDragEnter(CefRefPtr<CefBrowser>, CefRefPtr<CefDragData>, uint32_t mask) override {
      // In CEF, returning true here cancels the drag. This client does so whenever links are among
      // the allowed operations.
      return (mask & DRAG_OPERATION_LINK) != 0;
    }
    bool withHandlers = false;
  };
  CefRefPtr<Client> client = new Client();
  int id = OpenBrowser(client, kLocalPage);
  CefRefPtr<CefDragData> link = CefDragData::Create();
  link->SetLinkURL("https://x.example.com/");
  EXPECT_EQ(engine_->OpenContextMenu(id), 5) << "the engine's own menu";
  EXPECT_FALSE(engine_->DragEnter(id, link, DRAG_OPERATION_LINK | DRAG_OPERATION_COPY));
  client->withHandlers = true;
  EXPECT_EQ(engine_->OpenContextMenu(id), 0) << "an emptied menu is not shown";
  EXPECT_TRUE(engine_->DragEnter(id, link, DRAG_OPERATION_LINK | DRAG_OPERATION_COPY));
  // Without the link bit in the mask the handler answers false, although the data still carries a
  // link.
  EXPECT_FALSE(engine_->DragEnter(id, link, DRAG_OPERATION_COPY));
}

TEST_F(BrowserLayerTest, InputSentToTheHostIsSeenByThePage) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  int id = OpenBrowser(client, kLocalPage);
  CefRefPtr<CefBrowserHost> host = client->Browser()->GetHost();
  CefMouseEvent m;
  m.x = 3;
  m.y = 4;
  m.modifiers = EVENTFLAG_LEFT_MOUSE_BUTTON;
  // The argument true means button up, so the page must see a release of the right button.
  host->SendMouseClickEvent(m, CefBrowserHost::MBT_RIGHT, true, 1);
  host->SendMouseMoveEvent(m, true);
  // The horizontal distance comes first and the vertical one second.
  host->SendMouseWheelEvent(m, 120, 0);
  host->SendFocusEvent(true);
  host->SendCaptureLostEvent();
  // Read without a Flush: input has to be on record, in the order sent, when the host's call
  // returns.
  auto in = engine_->State(id).input;
  ASSERT_EQ(in.size(), 5u);
  EXPECT_EQ(in[0].kind, HeadlessEngine::InputEvent::kMouseClick);
  EXPECT_EQ(in[0].button, MBT_RIGHT);
  EXPECT_TRUE(in[0].mouseUp);
  EXPECT_EQ(in[0].mouse.x, 3);
  EXPECT_TRUE(in[1].mouseLeave);
  EXPECT_EQ(in[2].deltaX, 120);
  EXPECT_TRUE(in[3].focus);
  EXPECT_EQ(in[4].kind, HeadlessEngine::InputEvent::kCaptureLost);
}

TEST_F(BrowserLayerTest, MessagesToThePageSideReachItsHandler) {
  struct Page : BindingApp {
    Page() : BindingApp({}) {}
    bool OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefProcessId source, CefRefPtr<CefProcessMessage> m) override {
      // The suffix is added only for PID_BROWSER, so the comparison at the end checks the sender
      // as well as the name.
      got = m->GetName().ToString() + (source == PID_BROWSER ? " from browser" : "");
      return true;
    }
    std::string got;
  };
  CefRefPtr<Page> page = new Page();
  SetPageSideApp(page);
  CefRefPtr<RecordingClient> client = new RecordingClient();
  OpenBrowser(client, kLocalPage);
  // The process id given here is the receiver; the handler on the page side is given the sender
  // instead.
  EXPECT_TRUE(client->Browser()->SendProcessMessage(PID_RENDERER, CefProcessMessage::Create("get_dom")));
  // The handler writes its string while the engine works through its queue, so the test reads it
  // only afterwards.
  ASSERT_TRUE(engine_->Flush());
  EXPECT_EQ(page->got, "get_dom from browser");
}

TEST_F(BrowserLayerTest, DocumentVisitSeesTitleAndBaseUrl) {
  struct Visitor : CefDOMVisitor {
    // The strings are copied out because a CEF document may be used only during the visit.
    void Visit(CefRefPtr<CefDOMDocument> d) override { seen = d->GetTitle().ToString() + "|" + d->GetBaseURL().ToString(); }
    std::string seen;
    IMPLEMENT_REFCOUNTING(Visitor);
  };
  engine_->SetPage(kLocalPage, "Index");
  CefRefPtr<RecordingClient> client = new RecordingClient();
  OpenBrowser(client, kLocalPage);
  CefRefPtr<Visitor> v = new Visitor();
  // The visit is queued like other page work, and its result is there only after the Flush.
  client->Browser()->GetMainFrame()->VisitDOM(v);
  ASSERT_TRUE(engine_->Flush());
  EXPECT_EQ(v->seen, std::string("Index|") + kLocalPage);
}

TEST_F(BrowserLayerTest, CookiesAreStoredByNameDomainAndPathAndVisitedInOrder) {
  struct Visitor : CefCookieVisitor {
    // Setting del removes the cookie just visited, and returning true goes on to the next one.
    bool Visit(const CefCookie& c, int i, int total, bool& del) override {
      seen.push_back(c.name.ToString() + "=" + c.value.ToString() + " " + std::to_string(i) + "/" +
                     std::to_string(total));
      del = c.name.ToString() == "drop";
      return true;
    }
    std::vector<std::string> seen;
    IMPLEMENT_REFCOUNTING(Visitor);
  };
  struct Done : CefSetCookieCallback {
    // Collects the answers in the order they come, so they can be matched with the requests one by
    // one.
    void OnComplete(bool ok) override { results.push_back(ok); }
    std::vector<bool> results;
    IMPLEMENT_REFCOUNTING(Done);
  };
  CefRefPtr<CefCookieManager> mgr = CefCookieManager::GetGlobalManager();
  ASSERT_NE(mgr, nullptr);
  CefRefPtr<Done> done = new Done();
  CefCookie c;
  c.name = "sid";
  c.value = "1";
  EXPECT_TRUE(mgr->SetCookie("https://svc.example.com/", c, done));
  c.value = "2";
  // Name, domain and path are the same as before, so this replaces the value instead of adding a
  // second cookie.
  mgr->SetCookie("https://svc.example.com/", c, done);
  c.name = "drop";
  // The value is still "2" from the request before, which is why the visitor sees drop=2.
  mgr->SetCookie("https://svc.example.com/", c, done);
  // An address that cannot be parsed is reported as false through the callback and stores nothing.
  mgr->SetCookie("not a url", c, done);
  CefRefPtr<Visitor> v = new Visitor();
  EXPECT_TRUE(mgr->VisitAllCookies(v));
  ASSERT_TRUE(engine_->Flush());
  EXPECT_EQ(done->results, (std::vector<bool>{true, true, true, false}));
  // The total stays at 2 throughout the visit, although the visitor asks for the second cookie to
  // be deleted.
  EXPECT_EQ(v->seen, (std::vector<std::string>{"sid=2 0/2", "drop=2 1/2"}));
  auto left = engine_->Cookies();
  ASSERT_EQ(left.size(), 1u);
  // The cookie was set without a domain, so it takes the host of the address it was set for.
  EXPECT_EQ(left[0].domain.ToString(), "svc.example.com");
}

TEST(BrowserLayerStart, ApplicationAdjustsTheGlobalCommandLineAndIsToldWhenReady) {
  struct App : CefApp, CefBrowserProcessHandler {
    void OnBeforeCommandLineProcessing(const CefString& type, CefRefPtr<CefCommandLine> cl) override {
      // The initial "unset" tells a call with an empty process type, as the browser process gets,
      // from no call at all.
      typeSeen = type.ToString();
      cl->AppendSwitch("no-proxy-server");
      // Switch names count the same with and without the leading dashes, both when they are added
      // here and when they are looked up below.
      cl->AppendSwitch("--disable-gpu");
      cl->AppendSwitchWithValue("--renderer-process-limit", "1");
    }
    CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }
    void OnContextInitialized() override { ready = true; }
    std::string typeSeen = "unset";
    bool ready = false;
    IMPLEMENT_REFCOUNTING(App);
  };
  CefRefPtr<App> app = new App();
  const char* argv[] = {"Vek", "--lang=zh-CN", "page.html"};
  CefMainArgs args(3, argv);
  // -1 tells the caller that this is the browser process, which has to go on with its own
  // start-up.
  EXPECT_EQ(CefExecuteProcess(args, app, nullptr), -1);
  ASSERT_TRUE(CefInitialize(args, CefSettings(), app, nullptr));
  EXPECT_FALSE(CefInitialize(args, CefSettings(), app, nullptr)) << "already running";
  // Checked without waiting: the application has to be told before CefInitialize returns.
  EXPECT_TRUE(app->ready);
  EXPECT_EQ(app->typeSeen, "");
  // The global line combines the switches from argv, such as lang, with those the application
  // added.
  CefRefPtr<CefCommandLine> cl = CefCommandLine::GetGlobalCommandLine();
  EXPECT_TRUE(cl->HasSwitch("disable-gpu"));
  EXPECT_TRUE(cl->HasSwitch("--no-proxy-server"));
  EXPECT_EQ(cl->GetSwitchValue("renderer-process-limit").ToString(), "1");
  EXPECT_EQ(cl->GetSwitchValue("lang").ToString(), "zh-CN");
  CefShutdown();
  CefShutdown();  // a second shutdown does nothing
}

TEST(BrowserLayerStart, ProcessTypeComesFromTheTypeSwitch) {
  // The name has to match in full, so --typed is not the type switch. A quoted program path counts
  // as one word despite its blanks, and the switch after it is still found.
  struct Case {
    std::string line;
    bool hasType;
    std::string type;
  } cases[] = {
      {"Vek.exe", false, ""},
      {"Vek.exe --type=renderer --lang=en", true, "renderer"},
      {"\"C:\\Program Files\\Vek\\Vek.exe\" --type=gpu-process", true, "gpu-process"},
      {"Vek.exe -- --type=renderer", false, ""},  // after "--" it is an argument
      {"Vek.exe --typed=renderer", false, ""},
  };
  for (const auto& c : cases) {
    CefRefPtr<CefCommandLine> cl = CefCommandLine::CreateCommandLine();
    cl->InitFromString(c.line);
    EXPECT_EQ(cl->HasSwitch("type"), c.hasType) << c.line;
    EXPECT_EQ(cl->GetSwitchValue("type").ToString(), c.type) << c.line;
  }
  const char* argv[] = {"Vek", "--type=renderer"};
  // With a type switch the process is a child: the call does its work and returns an exit code of
  // zero or more, here 0.
  EXPECT_EQ(CefExecuteProcess(CefMainArgs(2, argv), nullptr, nullptr), 0);
}

// The client hands local pages over as paths (backslashes, any letter case): the engine gets
// the file's URL; URLs pass as they are.
TEST_F(BrowserLayerTest, APathIsLoadedAsItsFileUrl) {
  testutil::ScratchDir dir("/tmp/cef-path-XXXXXX");
  std::filesystem::create_directories(dir / "Paper/A b");
  testutil::WriteText(dir / "Paper/A b/read.html", "<p>x</p>");
  struct Case {
    std::string given, loaded;
  } cases[] = {
      {dir.path() + "\\paper\\A b\\READ.html", "file://" + dir.path() + "/Paper/A%20b/read.html"},
      {dir.path() + "/Paper/A b/read.html", "file://" + dir.path() + "/Paper/A%20b/read.html"},
      {"https://svc.example.com/a b", "https://svc.example.com/a b"},
      {"about:blank", "about:blank"},
  };
  for (const Case& c : cases) EXPECT_EQ(NavigableUrl(c.given), c.loaded) << c.given;
  CefRefPtr<RecordingClient> client = new RecordingClient();
  int id = OpenBrowser(client, kLocalPage);
  // Goes through the frame as well, to show that LoadURL itself converts the path and that events
  // and the load record carry the resulting URL.
  client->Browser()->GetMainFrame()->LoadURL(cases[0].given);
  ASSERT_TRUE(client->WaitFor("start " + cases[0].loaded));
  EXPECT_EQ(engine_->State(id).loads.back(), cases[0].loaded);
}

TEST(OpenExternally, OnlyHttpAndHttpsLinksAreHandedToTheOpenerAsOneArgument) {
  std::vector<std::vector<std::string>> started;
  // Replaces the real opener, so no program is started. It records the argument list and reports
  // success.
  SetExternalOpener([&](const std::vector<std::string>& argv) {
    started.push_back(argv);
    return true;
  });
  std::vector<std::string> logged;
  SetLogSink([&](cef_log_severity_t, const std::string& t) { logged.push_back(t); });
  // The scheme is compared without regard to case, and an accepted link is passed on exactly as it
  // was given. Blanks, line breaks and a missing host each lead to a refusal even for https.
  struct Case {
    std::string url;
    bool opened;
  } cases[] = {
      {"https://www.example.com/help?q=1&x=2", true},
      {"HTTP://www.example.com/", true},
      {"https://example.com/a;rm -rf ~", false},  // blanks never reach the opener
      {"https://example.com/$(id)`id`", true},     // no shell: passed as it is, in one argument
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com/", false},
      {"https:///nohost", false},
      {"https://example.com/\nx", false},
      {"", false},
  };
  for (const auto& c : cases) {
    size_t before = started.size();
    EXPECT_EQ(OpenExternally(c.url), c.opened) << c.url;
    if (c.opened) {
      ASSERT_EQ(started.size(), before + 1);
      // Exactly two entries, the program and the link, so nothing in the link can turn into a
      // further argument.
      EXPECT_EQ(started.back(), (std::vector<std::string>{"xdg-open", c.url}));
    } else {
      // A refusal has to come before the opener is called, not from its result.
      EXPECT_EQ(started.size(), before) << c.url;
    }
  }
  // Seven of the ten links are refused, and each leaves one line in the log; the three that are
  // opened leave none.
  EXPECT_EQ(logged.size(), 7u);
  // Both hooks are global and capture this test's local vectors by reference, so they must be
  // removed before those vectors go out of scope.
  SetExternalOpener(nullptr);
  SetLogSink(nullptr);
}

}  // namespace
}  // namespace cef::test
