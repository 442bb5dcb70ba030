// The browser control and its client handler over the headless engine: queued requests and load
// numbers, completions, the child window, visibility, destruction, and the handler's answers to
// pop-ups, context menus, drags and keys.
#include "client/ui/cef_browser_ui.h"

#include "client/core/request_credentials.h"
#include "client/ui/cef_client_handler.h"
#include "tests/client/ui/testutil/browser_fixture.h"

using browsertest::BrowserFixture;
using DuiLib::CContainerUI;

namespace {

// The browser control is the only child of the layout, and the tests look it up by the name web.
constexpr char kWebLayout[] = R"(<VerticalLayout><Cef name="web"/></VerticalLayout>)";

class BrowserControlTest : public BrowserFixture {};

// The browser control with its queue of requests waiting for the browser in sight.
class QueueBrowserUI : public CCefBrowserUI {
 public:
  // Counts every kind of waiting request together, placements as well as loads, so the test
  // compares differences rather than relying on a fixed starting number.
  size_t Waiting() const { return pending_.size(); }
};

// Until the browser arrives, the paints ask for one placement of its window, not one each: a
// thousand paints add nothing to what the first left waiting, and the browser's arrival places
// the window over the control.
TEST_F(BrowserControlTest, PaintsBeforeTheBrowserQueueOnePlacement) {
  // The factory has to be replaced before OpenFrame builds the layout, since the static_cast below
  // relies on the Cef element having been created as a QueueBrowserUI.
  SetOwnControlFactory("Cef", [](DuiLib::CPaintManagerUI*) -> DuiLib::CControlUI* { return new QueueBrowserUI; });
  OnUi([&] {
    // With manual loads the first about:blank load stays open until FinishLoad, which holds back
    // the browser's arrival and keeps GetBrowser null for as long as the test needs.
    engine_->SetManualLoads(true);
    auto* frame = OpenFrame(kWebLayout);
    auto* web = static_cast<QueueBrowserUI*>(frame->pm.FindControl("web"));
    ASSERT_NE(web, nullptr);
    auto paint = [&] {
      // InvalidateRect marks the window dirty and UpdateWindow sends the paint message directly,
      // so a paint has been handled by the time the lambda returns and no message pumping is
      // needed in the loops.
      InvalidateRect(frame->GetHWND(), nullptr, FALSE);
      UpdateWindow(frame->GetHWND());
    };
    paint();
    const size_t afterOnePaint = web->Waiting();  // what the layout asked for and one placement
    for (int i = 0; i < 1000; ++i) paint();
    EXPECT_EQ(web->Waiting(), afterOnePaint);
    web->LoadUrl(PageUrl("a.html").c_str());
    for (int i = 0; i < 1000; ++i) paint();
    EXPECT_EQ(web->GetBrowser(), nullptr);
    // The load adds exactly one entry. If each paint added its own placement, the count would be
    // about two thousand higher here.
    EXPECT_EQ(web->Waiting(), afterOnePaint + 1) << "the load and still one placement";

    ASSERT_TRUE(PumpUntil([&] { return !engine_->BrowserIds().empty(); }));
    const int id = engine_->BrowserIds().front();
    ASSERT_TRUE(engine_->FinishLoad(id));  // about:blank: the browser's arrival
    ASSERT_TRUE(PumpUntil([&] { return web->GetBrowser() != nullptr; }));
    EXPECT_EQ(web->Waiting(), 0u);
    // The two loads are about:blank, which brought the browser, and a.html, which had been waiting
    // in the queue.
    EXPECT_TRUE(PumpUntil([&] { return engine_->State(id).loads.size() == 2; })) << "the load went after it";
    HWND child = web->GetBrowserWindow();
    ASSERT_TRUE(IsWindow(child));
    const RECT& pos = web->GetPos();
    RECT rc{};
    GetWindowRect(child, &rc);
    // GetWindowRect answers in screen coordinates while GetPos is relative to the frame's client
    // area, so the client origin is converted to screen coordinates and subtracted before
    // comparing.
    POINT origin{0, 0};
    ClientToScreen(frame->GetHWND(), &origin);
    EXPECT_EQ(rc.left - origin.x, pos.left);
    EXPECT_EQ(rc.top - origin.y, pos.top);
    EXPECT_EQ(rc.right - rc.left, pos.right - pos.left);
    EXPECT_EQ(rc.bottom - rc.top, pos.bottom - pos.top);

    // Painted with the browser there, the control queues nothing.
    paint();
    EXPECT_EQ(web->Waiting(), 0u);
  });
}

TEST_F(BrowserControlTest, RequestsBeforeTheBrowserKeepTheirOrderAndLoadsWaitForEachOther) {
  OnUi([&] {
    engine_->SetManualLoads(true);
    auto* frame = OpenFrame(kWebLayout);
    auto* web = static_cast<CCefBrowserUI*>(frame->pm.FindControl("web"));
    ASSERT_NE(web, nullptr);
    std::vector<std::string> done;
    // Four requests are queued with no browser to take them: load a, script, load b, script. Each
    // one must wait for those before it, so the engine should see them in exactly this order, one
    // load at a time.
    web->LoadUrl(PageUrl("a.html").c_str(), [&] { done.push_back("a"); });
    web->ExecuteJavaScript("afterA()");
    web->LoadUrl(PageUrl("b.html").c_str(), [&] { done.push_back("b"); });
    web->ExecuteJavaScript("afterB()");
    EXPECT_EQ(web->GetBrowser(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !engine_->BrowserIds().empty(); }));
    const int id = engine_->BrowserIds().front();
    ASSERT_TRUE(engine_->FinishLoad(id));  // about:blank: the browser's arrival
    // The about:blank load is not counted. The number becomes 1 when a.html goes to the engine and
    // 2 when b.html does, so it tells which requested load is under way.
    ASSERT_TRUE(PumpUntil([&] { return web->LoadNumber() == 1; }));
    // Settling before the checks gives a script or second load that was sent too early the time to
    // show up; without it the emptiness check could pass merely by being quick.
    Settle();
    auto state = engine_->State(id);
    EXPECT_EQ(state.loads, (std::vector<std::string>{"about:blank", PageUrl("a.html")}));
    EXPECT_TRUE(state.scripts.empty()) << "scripts wait for the load before them";

    // Ending a.html releases everything up to the next load: completion a runs, afterA() is
    // executed and b.html starts. Then afterB() is held back in its turn, which is why only one
    // script is expected.
    ASSERT_TRUE(engine_->FinishLoad(id));
    ASSERT_TRUE(PumpUntil([&] { return web->LoadNumber() == 2; }));
    Settle();
    EXPECT_EQ(done, (std::vector<std::string>{"a"}));
    state = engine_->State(id);
    EXPECT_EQ(state.loads.back(), PageUrl("b.html"));
    ASSERT_EQ(state.scripts.size(), 1u);
    EXPECT_EQ(state.scripts[0].code, "afterA()");
    EXPECT_EQ(state.scripts[0].scriptUrl, "");
    EXPECT_EQ(state.scripts[0].startLine, 0);

    ASSERT_TRUE(engine_->FinishLoad(id));
    ASSERT_TRUE(PumpUntil([&] { return done.size() == 2; }));
    Settle();
    EXPECT_EQ(done, (std::vector<std::string>{"a", "b"}));
    // The control is idle only now, with both loads ended and nothing left in the queue.
    EXPECT_TRUE(web->IsIdle());
    ASSERT_EQ(engine_->State(id).scripts.size(), 2u);
    EXPECT_EQ(engine_->State(id).scripts[1].code, "afterB()");
  });
}

TEST_F(BrowserControlTest, AScriptDuringALoadRunsAfterTheLoadsCompletion) {
  OnUi([&] {
    auto* web = WaitForBrowser(OpenFrame(kWebLayout));
    ASSERT_NE(web, nullptr);
    const int id = BrowserId(web);
    // Manual loads are switched on after the browser has arrived, so that only the load of p.html
    // is held open.
    engine_->SetManualLoads(true);
    // The value 99 means that the completion has not run yet. The completion overwrites it with
    // the number of scripts the engine had seen at that moment, which is 0 if the completion comes
    // before the script.
    size_t scriptsAtCompletion = 99;
    web->LoadUrl(PageUrl("p.html").c_str(), [&] { scriptsAtCompletion = engine_->State(id).scripts.size(); });
    web->ExecuteJavaScriptFormat("show(%d)", 7);
    Settle();
    EXPECT_TRUE(engine_->State(id).scripts.empty());
    ASSERT_TRUE(engine_->FinishLoad(id));
    ASSERT_TRUE(PumpUntil([&] { return scriptsAtCompletion != 99; }));
    Settle();
    EXPECT_EQ(scriptsAtCompletion, 0u) << "the completion runs first";
    ASSERT_EQ(engine_->State(id).scripts.size(), 1u);
    EXPECT_EQ(engine_->State(id).scripts[0].code, "show(7)");
  });
}

TEST_F(BrowserControlTest, FailedAndEmptyLoads) {
  OnUi([&] {
    auto* web = WaitForBrowser(OpenFrame(kWebLayout));
    ASSERT_NE(web, nullptr);
    const int id = BrowserId(web);
    // The failure is registered for this one address, so that the engine ends its load with an
    // error instead of a page.
    engine_->SetLoadFailure("https://svc.example.com/down", ERR_INTERNET_DISCONNECTED, "offline");
    bool failedDone = false;
    web->LoadUrl("https://svc.example.com/down", [&] { failedDone = true; });
    ASSERT_TRUE(PumpUntil([&] { return failedDone; })) << "a failed load still completes";
    EXPECT_TRUE(web->IsIdle());

    bool emptyDone = false;
    // The count is taken before the empty request, so the check afterwards shows that nothing at
    // all was sent to the engine.
    const size_t loads = engine_->State(id).loads.size();
    web->LoadUrl("", [&] { emptyDone = true; });
    Settle();
    EXPECT_FALSE(emptyDone);
    EXPECT_EQ(engine_->State(id).loads.size(), loads);
    // The failed load took number 1. The empty address starts no load, so it neither takes a
    // number nor runs its completion.
    EXPECT_EQ(web->LoadNumber(), 1);
  });
}

// A page on the service's test web host gets the test port only while the run's configuration has
// its test switch on; another host never does.
TEST_F(BrowserControlTest, LoadsFollowTheConfigurationsTestSwitchForTheTestPort) {
  struct Case {
    bool testVersion;
    const char* in;
    const char* loaded;
  } cases[] = {
      {true, "http://web-test.norvanevek.cn/p.html", "http://web-test.norvanevek.cn:8080/p.html"},
      {false, "http://web-test.norvanevek.cn/p.html", "http://web-test.norvanevek.cn/p.html"},
      {true, "https://svc.example.com/p.html", "https://svc.example.com/p.html"},
  };
  // The port is set once for all the cases; only the switch changes between them, so the second
  // case shows that a configured port alone does not alter the address.
  config_.Update([](ProgramConfig& config) { config.testPort = "8080"; });
  OnUi([&] {
    auto* web = WaitForBrowser(OpenFrame(kWebLayout));
    ASSERT_NE(web, nullptr);
    const int id = BrowserId(web);
    for (const Case& c : cases) {
      // The switch is changed while the same browser stays open, so the control must consult the
      // configuration at every load and not just when it is created.
      config_.Update([&c](ProgramConfig& config) { config.testVersion = c.testVersion; });
      bool done = false;
      web->LoadUrl(c.in, [&] { done = true; });
      ASSERT_TRUE(PumpUntil([&] { return done; })) << c.in;
      EXPECT_EQ(engine_->State(id).loads.back(), c.loaded) << c.in;
    }
  });
}

TEST_F(BrowserControlTest, ASubFrameEndingFirstLeavesTheLoadOpen) {
  OnUi([&] {
    auto* web = WaitForBrowser(OpenFrame(kWebLayout));
    ASSERT_NE(web, nullptr);
    const int id = BrowserId(web);
    engine_->SetManualLoads(true);
    bool done = false;
    web->LoadUrl(PageUrl("main.html").c_str(), [&] { done = true; });
    web->ExecuteJavaScript("ready()");
    Settle();
    // Turning manual loads off affects loads that start from now on. The main page's load is still
    // open, so the sub-frame can begin and end inside it.
    engine_->SetManualLoads(false);
    ASSERT_NE(engine_->LoadSubFrame(id, "ad", "https://svc.example.com/ad.html"), 0);  // ends at once
    Settle();
    EXPECT_FALSE(done);
    // The control must tell the main frame's end from a sub-frame's. Otherwise the ad's end would
    // run the completion and release ready() while main.html is still loading.
    EXPECT_FALSE(web->IsIdle());
    EXPECT_TRUE(engine_->State(id).scripts.empty());
    ASSERT_TRUE(engine_->FinishLoad(id));
    ASSERT_TRUE(PumpUntil([&] { return done; }));
    Settle();
    EXPECT_EQ(engine_->State(id).scripts.size(), 1u);
  });
}

TEST_F(BrowserControlTest, TheChildWindowFollowsTheControlAndHidesWithIt) {
  OnUi([&] {
    auto* frame = OpenFrame(R"(<VerticalLayout inset="20,30,10,10"><Cef name="web" homepage="about:blank#home"/>
      <Control name="rest" height="40"/></VerticalLayout>)");
    auto* web = WaitForBrowser(frame);
    ASSERT_NE(web, nullptr);
    HWND child = web->GetBrowserWindow();
    ASSERT_TRUE(IsWindow(child));
    EXPECT_EQ(GetParent(child), frame->GetHWND());
    // The homepage is a second load, following the about:blank that every browser here starts
    // with.
    EXPECT_TRUE(PumpUntil([&] { return engine_->State(BrowserId(web)).loads.size() == 2; })) << "homepage loaded";
    InvalidateRect(frame->GetHWND(), nullptr, FALSE);
    UpdateWindow(frame->GetHWND());
    const RECT& pos = web->GetPos();
    // Guards the comparisons below: a control that was never laid out would have an empty
    // rectangle, and matching it would prove nothing.
    ASSERT_GT(pos.right - pos.left, 1);
    RECT rc{};
    ASSERT_TRUE(PumpUntil([&] {
      GetWindowRect(child, &rc);
      POINT origin{0, 0};
      ClientToScreen(frame->GetHWND(), &origin);
      return rc.left - origin.x == pos.left && rc.top - origin.y == pos.top;
    }));
    EXPECT_EQ(rc.right - rc.left, pos.right - pos.left);
    EXPECT_EQ(rc.bottom - rc.top, pos.bottom - pos.top);

    // Without a desktop the pointer rests at (0, 0), the frame's corner: outside the inset
    // control first, inside it once the control is moved there. Hidden under the mouse, the
    // control puts the frame class's cursor back to the arrow.
    SetCursorPos(0, 0);  // where an earlier test may have left it
    HWND f = frame->GetHWND();
    // The hand is set as a marker, so that a reset to the arrow can be told from a cursor that was
    // left alone.
    SetClassLongPtr(f, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(LoadCursor(nullptr, IDC_HAND)));
    web->SetVisible(false);
    EXPECT_FALSE(IsWindowVisible(child));
    EXPECT_EQ(GetClassLongPtr(f, GCLP_HCURSOR), reinterpret_cast<ULONG_PTR>(LoadCursor(nullptr, IDC_HAND)))
        << "the mouse is not over the control";
    web->SetVisible(true);
    EXPECT_TRUE(IsWindowVisible(child));
    // The new rectangle contains (0, 0), so this time the pointer is over the control when it is
    // hidden. With the inset of 20 and 30 it was outside.
    web->SetPos(RECT{0, 0, 100, 100});
    web->SetVisible(false);
    EXPECT_EQ(GetClassLongPtr(f, GCLP_HCURSOR), reinterpret_cast<ULONG_PTR>(LoadCursor(nullptr, IDC_ARROW)));
  });
}

// In a scrolling page the browser's window covers only what the page shows of the control: cut
// at the page's edge and clear of its scroll bar, hidden once scrolled out of sight, back when
// scrolled into sight again.
TEST_F(BrowserControlTest, TheChildWindowStaysInsideItsScrollingPage) {
  OnUi([&] {
    // The page begins at 40, below the top control, and its content is 200 + 400 = 600 high, more
    // than the 300 of the frame, so it has to scroll. Unscrolled, the browser control spans 40 to
    // 240 and starts 10 from the left because of the inset.
    auto* frame = OpenFrame(R"(<VerticalLayout><Control name="top" height="40"/>
      <VerticalLayout name="page" vscrollbar="true" inset="10,0,10,0">
        <Cef name="web" height="200"/><Control height="400"/>
      </VerticalLayout><Control name="foot" height="40"/></VerticalLayout>)", 400, 300);
    auto* web = WaitForBrowser(frame);
    ASSERT_NE(web, nullptr);
    HWND child = web->GetBrowserWindow();
    auto* page = static_cast<CContainerUI*>(frame->pm.FindControl("page"));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GetVerticalScrollBar(), nullptr);
    auto placed = [&] {
      RECT rc{};
      GetWindowRect(child, &rc);
      POINT origin{0, 0};
      ClientToScreen(frame->GetHWND(), &origin);
      return RECT{rc.left - origin.x, rc.top - origin.y, rc.right - origin.x, rc.bottom - origin.y};
    };
    InvalidateRect(frame->GetHWND(), nullptr, FALSE);
    UpdateWindow(frame->GetHWND());
    const RECT bar = page->GetVerticalScrollBar()->GetPos();
    ASSERT_TRUE(PumpUntil([&] { return placed().top == 40 && placed().right == bar.left; })) << "clear of the scroll bar";
    EXPECT_EQ(placed().left, 10);
    EXPECT_EQ(placed().bottom, 240);
    EXPECT_TRUE(IsWindowVisible(child));

    // Scrolled by 150, the control spans -110 to 90. The page starts at 40, so the window keeps
    // only the part from 40 to 90.
    page->SetScrollPos(SIZE{0, 150});
    ASSERT_TRUE(PumpUntil([&] { return placed().top == 40; }));
    EXPECT_EQ(placed().bottom, 90) << "the part scrolled above the page is cut";
    // Scrolled by 300, the control ends at 240 - 300 = -60, above the page's top edge at 40, so no
    // part of it is left to show.
    page->SetScrollPos(SIZE{0, 300});
    ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(child); })) << "out of sight";
    // Making the control visible must not show the window by itself; the part in sight has to be
    // checked again, and here it is empty.
    web->SetVisible(false);
    web->SetVisible(true);
    EXPECT_FALSE(IsWindowVisible(child)) << "shown again only in sight";
    page->SetScrollPos(SIZE{0, 0});
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(child) && placed().bottom == 240; }));
    web->SetVisible(false);
    // At 10 the control is back in the page's visible area, so its own hidden state is the only
    // reason left for the window to stay hidden.
    page->SetScrollPos(SIZE{0, 10});
    // There is no event to wait for when nothing should happen, so the condition is never true and
    // the messages are simply pumped for the given 100 milliseconds.
    PumpUntil([] { return false; }, 100);
    EXPECT_FALSE(IsWindowVisible(child)) << "a hidden control's browser stays hidden when it moves";
  });
}

TEST_F(BrowserControlTest, DestructionDropsQueuedWorkAndLateEvents) {
  OnUi([&] {
    auto* frame = OpenFrame(kWebLayout);
    auto* web = WaitForBrowser(frame);
    ASSERT_NE(web, nullptr);
    const int id = BrowserId(web);
    engine_->SetManualLoads(true);
    bool done = false;
    std::string title;
    web->titleChanged = [&](const CefString& t) { title = t.ToString(); };
    // The load is held open with a script queued behind it, so the control is destroyed with both
    // a completion and a script outstanding.
    web->LoadUrl(PageUrl("x.html").c_str(), [&] { done = true; });
    web->ExecuteJavaScript("late()");
    Settle();
    // The load ends and its event is queued for the UI thread, but the control goes first.
    ASSERT_TRUE(engine_->FinishLoad(id));
    engine_->SetTitle(id, "late title");
    // The control goes away with its frame, so from here on the test uses only the engine and the
    // saved id, not the web pointer.
    CloseFrames();
    Settle();
    EXPECT_FALSE(done);
    EXPECT_EQ(title, "");
    // The engine's browser outlives the control for a while, as closing it takes further messages;
    // hence the wait instead of an immediate check.
    ASSERT_TRUE(PumpUntil([&] { return !engine_->State(id).exists; })) << "the browser is closed";
  });
}

TEST_F(BrowserControlTest, TitleChangesReachTheControl) {
  OnUi([&] {
    auto* web = WaitForBrowser(OpenFrame(kWebLayout));
    ASSERT_NE(web, nullptr);
    std::vector<std::string> titles;
    web->titleChanged = [&](const CefString& t) { titles.push_back(t.ToString()); };
    // The title is not ASCII, so the checks also show that the text survives the conversions on
    // its way to the callback and to the title field.
    engine_->SetTitle(BrowserId(web), "练习");
    ASSERT_TRUE(PumpUntil([&] { return !titles.empty(); }));
    EXPECT_EQ(titles, (std::vector<std::string>{"练习"}));
    EXPECT_EQ(web->title.ToString(), "练习");
  });
}

// ---- the client handler ------------------------------------------------------------------------

TEST_F(BrowserControlTest, PopupsOpenOutsideAndAreCancelled) {
  std::vector<std::vector<std::string>> opened;
  // The replacement records the command line and reports success, so that no program is started by
  // the test.
  cef::SetExternalOpener([&](const std::vector<std::string>& argv) {
    opened.push_back(argv);
    return true;
  });
  OnUi([&] {
    auto* web = WaitForBrowser(OpenFrame(kWebLayout));
    ASSERT_NE(web, nullptr);
    const int id = BrowserId(web);
    // An answer of 0 means that the engine created no browser for the pop-up. Both addresses get
    // it, but only the https one is handed to the opener, as the single recorded command shows
    // below.
    EXPECT_EQ(engine_->OpenPopup(id, "https://svc.example.com/help?q=1"), 0);
    EXPECT_EQ(engine_->OpenPopup(id, "file:///x"), 0);
    EXPECT_EQ(engine_->BrowserIds().size(), 1u) << "no pop-up browser";
  });
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], (std::vector<std::string>{"xdg-open", "https://svc.example.com/help?q=1"}));
}

TEST_F(BrowserControlTest, ContextMenuOnlyWithTheTestSwitch) {
  // Only the exact value 1 turns the menu on: 11 starts with the same digit and is still refused,
  // and a missing file counts as off.
  struct Case {
    const char* ini;  // null: no test.ini
    bool menu;
  } cases[] = {{"[cef]\nallow_right_click=1\n", true}, {"[cef]\nallow_right_click=0\n", false},
               {"[cef]\nallow_right_click=11\n", false}, {nullptr, false}};
  OnUi([&] {
    auto* web = WaitForBrowser(OpenFrame(kWebLayout));
    ASSERT_NE(web, nullptr);
    for (const Case& c : cases) {
      // The file of the previous case is removed first, or the null case would read what an
      // earlier one left behind. All cases share one browser, so the file must be read when the
      // menu is asked for.
      std::filesystem::remove(dir_.path() + "/test.ini");
      if (c.ini) WriteTestIni(c.ini);
      EXPECT_EQ(engine_->OpenContextMenu(BrowserId(web)) > 0, c.menu) << (c.ini ? c.ini : "no file");
    }
  });
}

TEST_F(BrowserControlTest, LinkDragsAreCancelled) {
  OnUi([&] {
    auto* web = WaitForBrowser(OpenFrame(kWebLayout));
    ASSERT_NE(web, nullptr);
    CefRefPtr<CefDragData> link = CefDragData::Create();
    link->SetLinkURL("https://svc.example.com/");
    // True means that the drag is cancelled. A link is refused even though the source also permits
    // copying, while the drag without a link on the next line goes through.
    EXPECT_TRUE(engine_->DragEnter(BrowserId(web), link, DRAG_OPERATION_LINK | DRAG_OPERATION_COPY));
    EXPECT_FALSE(engine_->DragEnter(BrowserId(web), CefDragData::Create(), DRAG_OPERATION_COPY));
  });
}

TEST_F(BrowserControlTest, DeveloperKeysAndKeyReleases) {
  OnUi([&] {
    auto* frame = OpenFrame(kWebLayout);
    browsertest::MessageLog log;
    // The filter sees the messages that go through the frame's paint manager, which is how the key
    // releases passed on by the handler are observed.
    frame->pm.AddMessageFilter(&log);
    auto* web = WaitForBrowser(frame);
    ASSERT_NE(web, nullptr);
    const int id = BrowserId(web);
    auto key = [](int vk, cef_key_event_type_t type = KEYEVENT_RAWKEYDOWN) {
      CefKeyEvent e;
      e.type = type;
      e.windows_key_code = vk;
      // The native code is the key code plus 1000, so a swap of the two message parameters would
      // show in the log: 'A' has to arrive as the pair of 65 and 1065.
      e.native_key_code = vk + 1000;
      return e;
    };
    // Without the switch F5 and F12 are ordinary keys: no reload, no tools window.
    auto r = engine_->PressKey(id, key(0x74));
    // The key is swallowed both without and with the switch, so this answer cannot tell the two
    // apart; the reload and tools counts do that.
    EXPECT_TRUE(r.handledBeforePage) << "no editable field has the focus";
    engine_->PressKey(id, key(0x7B));
    Settle();
    EXPECT_EQ(engine_->State(id).reloads, 0);
    EXPECT_EQ(engine_->State(id).devTools, 0);

    // The file is written while the browser is already running, so the switch has to be looked up
    // when a key is pressed.
    WriteTestIni("[cef]\nshow_devtools=1\n");
    EXPECT_TRUE(engine_->PressKey(id, key(0x74)).handledBeforePage);
    engine_->PressKey(id, key(0x7B));
    Settle();
    auto state = engine_->State(id);
    EXPECT_EQ(state.reloads, 1);
    ASSERT_NE(state.devTools, 0);
    // The tools are a browser of their own in the engine, with an id to look up. Having no parent,
    // they open as a separate window and not inside the frame.
    auto tools = engine_->State(state.devTools);
    EXPECT_EQ(tools.windowName, "DevTools");
    EXPECT_EQ(tools.parent, nullptr);

    engine_->SetEditableFocus(id, true);
    EXPECT_TRUE(engine_->PressKey(id, key('A')).toPage) << "typing into a field reaches the page";
    // Releases are passed to the frame whether or not an editable field has the focus: one is sent
    // in each state, and both are expected in the log in the order of the keys.
    engine_->PressKey(id, key('A', KEYEVENT_KEYUP));
    engine_->SetEditableFocus(id, false);
    EXPECT_FALSE(engine_->PressKey(id, key('B', KEYEVENT_KEYUP)).toPage);
    ASSERT_TRUE(PumpUntil([&] { return log.keyUps.size() == 2; }));
    EXPECT_EQ(log.keyUps[0], (std::pair<WPARAM, LPARAM>{'A', 'A' + 1000}));
    EXPECT_EQ(log.keyUps[1], (std::pair<WPARAM, LPARAM>{'B', 'B' + 1000}));
    // The log is a local object and the frame is still open, so the filter must be taken out
    // before the log goes out of scope.
    frame->pm.RemoveMessageFilter(&log);
  });
}

TEST(BrowserHandlerDeathTest, CreatingABrowserOffTheUiThreadIsAContractError) {
  // The threadsafe style runs the test program afresh for the dying statement instead of only
  // forking, which matters because the statement starts a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        CMainMessageLoopWin loop;
        std::thread other([] {
          // The loop belongs to the thread that constructed it, so the check fails on this other
          // thread. The null client and default settings are enough, since the process is expected
          // to end at that check.
          CefWindowInfo info;
          CCefClientHandler::CreateBrowser(info, nullptr, "about:blank", CefBrowserSettings());
        });
        other.join();
      },
      "Check failed: CMainMessageLoopWin::Get\\(\\)->RunsTasksOnCurrentThread\\(\\)\\. ");
}

}  // namespace
