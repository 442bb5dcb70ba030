// Kit frames on the GTK display under a private X server: what the desktop shows, real input,
// window moves and close requests, and the UI thread's loop waking for posts, sends and timers.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "tests/platform/dui/testutil/kit.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "platform/win/clipboard.h"
#include "platform/gtk/gtk_display.h"
#include "tests/platform/gtk/testutil/desktop.h"
#include "tests/platform/gtk/testutil/desktop_environment.h"
#include "platform/win/imm.h"

using namespace DuiLib;

namespace {

::testing::Environment* const gDesktop = ::testing::AddGlobalTestEnvironment(new testutil::DesktopEnvironment);

// Kept apart from kPing (WM_USER + 9) below, so the two private messages can't be confused.
constexpr UINT kAsk = WM_USER + 5;

// A frame as the suite's frames are: built from a layout, moved through its caption, answering
// kAsk with 99, and logging the raw messages a test looks for.
class KitFrame : public duitest::TestFrame {
 public:
  using TestFrame::TestFrame;
  // Counts of WM_CLOSE, WM_MOUSELEAVE and WM_TIMER messages seen by HandleMessage, which the tests
  // poll while they pump.
  std::atomic<int> closes{0}, leaves{0}, timers{0};

 protected:
  LRESULT HandleMessage(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_NCHITTEST) {
      // The message carries screen coordinates, which may be negative; the GET_ macros keep the
      // sign. They are converted because the caption is laid out in the frame's client area.
      POINT pt{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      ::ScreenToClient(m_hWnd, &pt);
      return CaptionHitTest(pm, pt);
    }
    if (m == kAsk) return 99;
    // The counters go up before the base class runs, since its handling may destroy the window
    // and, with deleteOnFinal set, this object too. The messages are still passed on, so counting
    // doesn't change their effect.
    if (m == WM_CLOSE) ++closes;
    if (m == WM_MOUSELEAVE) ++leaves;
    if (m == WM_TIMER) ++timers;
    return TestFrame::HandleMessage(m, w, l);
  }
};

// The caption is as high as the 40-pixel header row, where the drag test presses. Stacked from the
// top, hint takes y 40 to 80, name 80 to 116 and ok 136 to 176.
const char kLayout[] = R"(<Window size="420,260" caption="0,0,0,40">
  <VerticalLayout bkcolor="#FFF4F6FA">
    <HorizontalLayout height="40" bkcolor="#FF2F6FB5">
      <Label name="title" text="Vek" textcolor="#FFFFFFFF" padding="10,0,0,0"/>
    </HorizontalLayout>
    <Label name="hint" text="姓名 Name" height="40" bkcolor="#FFE0E8F0" textcolor="#FF202020"/>
    <Edit name="name" height="36" bkcolor="#FFFFFFFF" bordercolor="#FF808080" bordersize="1"/>
    <Control height="20"/>
    <Button name="ok" text="OK" height="40" bkcolor="#FF3C8D3C" textcolor="#FFFFFFFF"/>
  </VerticalLayout>
</Window>)";

struct GtkKitTest : ::testing::Test {
  // Owns the frames made by Show; TearDown destroys their windows first. A frame that deletes
  // itself must not be put in here.
  std::vector<std::unique_ptr<KitFrame>> frames;

  KitFrame* Show(const char* layout, int x, int y) {
    auto* f = new KitFrame(layout);
    frames.emplace_back(f);
    // The 100 x 100 given here is a placeholder: the layout's own size attribute decides the final
    // size, 420 x 260 for kLayout.
    EXPECT_NE(f->Create(nullptr, "", WS_POPUP, 0, x, y, 100, 100), nullptr);
    f->ShowWindow(true);
    EXPECT_TRUE(win::IsWindowOnDisplay(f->GetHWND()));
    return f;
  }
  RECT ScreenRect(KitFrame* f) {
    RECT rc{};
    testutil::ScreenRectOf(vekgtk::WindowWidget(f->GetHWND()), &rc);
    return rc;
  }
  // Waits until the desktop shows what the frame paints at every probe point.
  ::testing::AssertionResult ShowsOwnRendering(KitFrame* f, const std::vector<std::string>& controls) {
    // Overwritten by each failed comparison, so after a timeout the message describes the last
    // difference found.
    std::string mismatch;
    // The desktop catches up with the frame some time after it paints, so the whole comparison is
    // repeated, with a fresh rendering and screenshot, until it matches or time runs out.
    bool ok = testutil::PumpUntil([&] {
      CCairoRenderer own;
      f->pm.PaintTo(own);
      RECT rc = ScreenRect(f);
      testutil::Screenshot shot(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
      if (!shot.Ok()) return false;
      for (const std::string& name : controls) {
        CControlUI* c = f->pm.FindControl(name.c_str());
        if (!c) {
          mismatch = "no control " + name;
          return false;
        }
        // Control positions count from the frame's client corner, as do both the rendering and the
        // screenshot taken at the window's corner, so one point serves for both.
        RECT p = c->GetPos();
        // The corner probes lie on the third pixel from each edge, as right and bottom are
        // exclusive. For hint at 0,40 to 420,80 the probes are (2, 42), (210, 60) and (417, 77).
        const POINT probes[] = {{p.left + 2, p.top + 2}, {(p.left + p.right) / 2, (p.top + p.bottom) / 2},
                                {p.right - 3, p.bottom - 3}};
        for (POINT q : probes) {
          // The alpha byte is masked off, because the screenshot's value holds just red, green and
          // blue.
          std::uint32_t want = own.GetPixel(q.x, q.y) & 0xFFFFFF, got = shot.Rgb(q.x, q.y);
          if (want != got) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "%s at %ld,%ld: screen %06X, own rendering %06X", name.c_str(),
                          static_cast<long>(q.x), static_cast<long>(q.y), got, want);
            mismatch = buf;
            return false;
          }
        }
      }
      return true;
    });
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << mismatch;
  }
  void TearDown() override {
    // A test may have closed its window already, hence the IsWindow check. The windows go first,
    // then pending messages are pumped, and the frame objects are deleted last, because the final
    // message still writes to them.
    for (auto& f : frames)
      if (::IsWindow(f->GetHWND())) ::DestroyWindow(f->GetHWND());
    testutil::PumpFor(50);
    frames.clear();
  }
};

TEST_F(GtkKitTest, FrameAppearsAtItsLayoutSizeShowingItsOwnRendering) {
  KitFrame* f = Show(kLayout, 60, 50);
  // The X server and the desktop apply a new size asynchronously, so the size is awaited rather
  // than read once.
  ASSERT_TRUE(testutil::PumpUntil([&] {
    RECT rc = ScreenRect(f);
    return rc.right - rc.left == 420 && rc.bottom - rc.top == 260;
  })) << "the desktop window takes the layout's size";
  EXPECT_TRUE(ShowsOwnRendering(f, {"ok", "name", "hint"}));

  // A change repaints only what it touched, and the desktop follows.
  f->pm.FindControl("hint")->SetText("Changed 改变");
  EXPECT_TRUE(ShowsOwnRendering(f, {"ok", "name", "hint"}));
}

// On the desktop the clipboard is the desktop's: what the program sets is what the desktop holds.
TEST_F(GtkKitTest, ClipboardTextIsTheDesktops) {
  Show(kLayout, 60, 50);  // the display runs
  win::SetClipboardText("desktop words 桌面");
  std::string text;
  ASSERT_TRUE(win::GetClipboardText(&text));
  EXPECT_EQ(text, "desktop words 桌面");
  // Asks GTK directly, so a clipboard kept just inside the window system would fail here. The call
  // returns a copy that the caller must release with g_free.
  gchar* held = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  ASSERT_NE(held, nullptr);
  EXPECT_STREQ(held, "desktop words 桌面");
  g_free(held);
}

// A widget shown over a child window takes exactly the child's rectangle, however large it would
// like to be (a web view wishes for its whole page), and follows the child when it moves.
TEST_F(GtkKitTest, ChildWidgetTakesExactlyItsWindowsRectangle) {
  KitFrame* f = Show(kLayout, 60, 50);
  // The window is given the address of this handler, so the handler has to outlive it; the child
  // is destroyed at the end of the test body, while fn is still in scope.
  wintest::Handler fn = [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); };
  HWND child = wintest::MakeWindow(&fn, "", f->GetHWND(), WS_CHILD | WS_VISIBLE);
  ASSERT_NE(child, nullptr);
  ::MoveWindow(child, 20, 50, 100, 40, TRUE);
  std::string lines;
  // Thirty lines make the label's natural height far more than the 40 and 60 pixels the child
  // window allows it.
  for (int i = 0; i < 30; ++i) lines += "a line of the page\n";
  GtkWidget* tall = gtk_label_new(lines.c_str());
  gtk_widget_show(tall);
  ASSERT_TRUE(vekgtk::AttachChildWidget(child, tall));
  // Where the widget lies in its top-level window, and its size.
  auto placed = [tall](int x, int y, int w, int h) {
    GtkAllocation a{};
    const bool ok = testutil::PumpUntil([&] {
      gtk_widget_get_allocation(tall, &a);
      // The allocation's own x and y needn't count from the top-level window, so they are replaced
      // by the widget's corner translated to it. The size is kept as allocated.
      if (!gtk_widget_translate_coordinates(tall, gtk_widget_get_toplevel(tall), 0, 0, &a.x, &a.y)) return false;
      return a.x == x && a.y == y && a.width == w && a.height == h;
    });
    return ok ? ::testing::AssertionSuccess()
              : ::testing::AssertionFailure() << "at " << a.x << "," << a.y << " size " << a.width << "x" << a.height;
  };
  EXPECT_TRUE(placed(20, 50, 100, 40));
  ::MoveWindow(child, 30, 100, 120, 60, TRUE);
  EXPECT_TRUE(placed(30, 100, 120, 60));
  ::DestroyWindow(child);
}

TEST_F(GtkKitTest, PointerKeysAndInputMethodTextReachTheFrame) {
  KitFrame* f = Show(kLayout, 80, 70);
  // Waiting for the frame to be on screen keeps the click from being sent before there is a window
  // to receive it.
  ASSERT_TRUE(ShowsOwnRendering(f, {"ok"}));
  RECT rc = ScreenRect(f);
  auto centre = [&](const char* name) {
    RECT p = f->pm.FindControl(name)->GetPos();
    // Adds the window's screen corner to the control's centre. With the frame at 80,70 and ok at
    // 0,136 to 420,176, the point is (290, 226).
    return POINT{rc.left + (p.left + p.right) / 2, rc.top + (p.top + p.bottom) / 2};
  };

  POINT ok = centre("ok");
  testutil::ClickAt(ok.x, ok.y);
  // The click travels through the X server, so it is awaited. The count must be exactly 1: a
  // doubled click would fail too.
  EXPECT_TRUE(testutil::PumpUntil([&] { return f->Count("click:ok") == 1; })) << "an X click reaches the notifier";
  POINT cursor{};
  GetCursorPos(&cursor);
  EXPECT_EQ(cursor.x, ok.x);
  EXPECT_EQ(cursor.y, ok.y);
  POINT client = cursor;
  ScreenToClient(f->GetHWND(), &client);
  EXPECT_EQ(client.x, ok.x - rc.left);

  POINT edit = centre("name");
  testutil::ClickAt(edit.x, edit.y);
  // Keys go to the focused control, so the edit must have the focus before any are sent.
  ASSERT_TRUE(testutil::PumpUntil([&] { return f->pm.GetFocus() == f->pm.FindControl("name"); }));
  for (KeySym k : {XK_a, XK_b, XK_c}) testutil::Key(k);
  CControlUI* name = f->pm.FindControl("name");
  EXPECT_TRUE(testutil::PumpUntil([&] { return name->GetText() == "abc"; })) << name->GetText();

  // Text an input method commits arrives as characters (the context is driven directly: no
  // input method runs on the test's server).
  g_signal_emit_by_name(vekgtk::InputMethod(), "commit", "你好");
  // The text builds up from step to step, so each expected value also shows that nothing earlier
  // was lost or entered twice.
  EXPECT_TRUE(testutil::PumpUntil([&] { return name->GetText() == "abc你好"; })) << name->GetText();

  // Without an input-method context the keys come as plain characters; the kept context goes
  // back and the keys go through the input method again.
  HIMC kept = ImmAssociateContext(f->GetHWND(), nullptr);
  ASSERT_NE(kept, nullptr);
  testutil::Key(XK_d);
  EXPECT_TRUE(testutil::PumpUntil([&] { return name->GetText() == "abc你好d"; })) << name->GetText();
  // Returns the context that was associated before. That is null here, because the call above
  // detached it, so null means success.
  EXPECT_EQ(ImmAssociateContext(f->GetHWND(), kept), nullptr);
  testutil::Key(XK_e);
  EXPECT_TRUE(testutil::PumpUntil([&] { return name->GetText() == "abc你好de"; })) << name->GetText();

  // Moves the pointer 100 pixels beyond the frame's right and bottom edges. The frame hasn't moved
  // since rc was read, so the point is surely outside it.
  testutil::MovePointer(rc.right + 100, rc.bottom + 100);
  EXPECT_TRUE(testutil::PumpUntil([&] { return f->leaves.load() >= 1; })) << "WM_MOUSELEAVE after tracking";
  EXPECT_EQ(f->pm.GetHotControl(), nullptr);
}

TEST_F(GtkKitTest, CaptionDragMovesTheWindowAndTheCloseRequestSendsWmClose) {
  KitFrame* f = Show(kLayout, 100, 90);
  ASSERT_TRUE(ShowsOwnRendering(f, {"ok"}));
  RECT before = ScreenRect(f);
  // 20 pixels down is the middle of the 40-pixel caption, so the hit test reports the caption and
  // the press starts a move.
  testutil::MovePointer(before.left + 200, before.top + 20);
  // Pumping between the steps lets the frame handle the pointer's arrival before the press, and
  // the press before the motion.
  testutil::PumpFor(50);
  testutil::Button(1, true);
  testutil::PumpFor(50);
  // Six steps of (10, 5) add up to the (60, 30) by which the window must have moved.
  for (int i = 1; i <= 6; ++i) {
    testutil::MovePointer(before.left + 200 + 10 * i, before.top + 20 + 5 * i);
    testutil::PumpFor(30);
  }
  testutil::Button(1, false);
  EXPECT_TRUE(testutil::PumpUntil([&] {
    RECT now{};
    GetWindowRect(f->GetHWND(), &now);
    return now.left == before.left + 60 && now.top == before.top + 30;
  })) << "the window system hears where the desktop moved the window";
  // GetWindowRect above gives the window system's view and this the desktop's; the two have to
  // agree after the drag.
  RECT after = ScreenRect(f);
  EXPECT_EQ(after.left, before.left + 60);
  EXPECT_EQ(after.top, before.top + 30);

  // The window manager's close button: WM_DELETE_WINDOW to the window.
  GdkWindow* gw = gtk_widget_get_window(vekgtk::WindowWidget(f->GetHWND()));
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = gdk_x11_window_get_xid(gw);
  ev.xclient.message_type = XInternAtom(testutil::XDisplay(), "WM_PROTOCOLS", False);
  // Format 32 means that the data is read as an array of longs, the first naming the protocol and
  // the second holding the time.
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(testutil::XDisplay(), "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  // With an empty event mask, X delivers the event to the client that created the window, which is
  // how a window manager's request arrives.
  XSendEvent(testutil::XDisplay(), ev.xclient.window, False, NoEventMask, &ev);
  // Xlib buffers requests; the flush sends this one now instead of leaving it until some later
  // call.
  XFlush(testutil::XDisplay());
  // Waits for both halves: one WM_CLOSE was seen, and its default handling destroyed the window.
  EXPECT_TRUE(testutil::PumpUntil([&] { return f->closes.load() == 1 && !::IsWindow(f->GetHWND()); }));
}

TEST_F(GtkKitTest, RoundCornersShapeTheWindow) {
  KitFrame* f = Show(R"(<Window size="200,120" roundcorner="24,24"><Control bkcolor="#FFC03030"/></Window>)", 300, 300);
  RECT rc{};
  // The centre turning to the control's colour shows that the frame has been painted. Without this
  // wait the corner checks could pass on a window not yet drawn. rc is kept for the screenshot
  // below.
  ASSERT_TRUE(testutil::PumpUntil([&] {
    rc = ScreenRect(f);
    testutil::Screenshot shot(rc.left, rc.top, 200, 120);
    return shot.Rgb(100, 60) == 0xC03030;
  }));
  testutil::Screenshot shot(rc.left, rc.top, 200, 120);
  EXPECT_NE(shot.Rgb(0, 0), 0xC03030u) << "the corner is cut away";
  EXPECT_NE(shot.Rgb(199, 119), 0xC03030u);
  // The corners reach at most 24 pixels along the 200-pixel top edge, so x 100 lies well between
  // them.
  EXPECT_EQ(shot.Rgb(100, 0), 0xC03030u) << "the edge between the corners stays";
}

TEST_F(GtkKitTest, IdleLoopWakesForWorkerPostsAndKitTimersWithoutPolling) {
  KitFrame* f = Show(kLayout, 120, 110);
  ASSERT_TRUE(ShowsOwnRendering(f, {"ok"}));
  testutil::PumpFor(200);  // let the desktop settle

  // A post from a worker ends the wait long before its bound.
  constexpr UINT kPing = WM_USER + 9;
  // The worker gets a copy of the handle and so never touches the frame object from its own
  // thread.
  HWND hwnd = f->GetHWND();
  std::thread worker([hwnd] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    PostMessage(hwnd, kPing, 0, 0);
  });
  const auto start = std::chrono::steady_clock::now();
  MSG msg{};
  bool got = false;
  // The wait may end for unrelated messages, so it is repeated until the ping is seen or five
  // seconds are over.
  while (!got && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    if (!WaitMessageTimeout(5000)) break;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == kPing) got = true;
      // Everything taken from the queue is dispatched, the ping included, so that paints and
      // timers aren't swallowed by this loop.
      DispatchMessage(&msg);
    }
  }
  worker.join();
  EXPECT_TRUE(got);
  // The post is made after about 100 ms. A loop that missed it would sleep to its 5000 ms bound,
  // so ending within 3 seconds shows that the post did the waking.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));

  // Kit timers tick while the thread sleeps in the desktop's loop, which costs next to no CPU.
  CControlUI* ok = f->pm.FindControl("ok");
  ASSERT_TRUE(f->pm.SetTimer(ok, 7, 100));
  rusage before{}, after{};
  // Counts the CPU time of the calling thread alone, which here runs the message loop; other
  // threads and the X server don't disturb the figure.
  getrusage(RUSAGE_THREAD, &before);
  const auto t0 = std::chrono::steady_clock::now();
  // Five ticks at 100 ms take about half a second, so the 5000 ms bound leaves ample room on a
  // slow machine.
  EXPECT_TRUE(testutil::PumpUntil([&] { return f->timers.load() >= 5; }, 5000));
  const auto wall = std::chrono::steady_clock::now() - t0;
  getrusage(RUSAGE_THREAD, &after);
  f->pm.KillTimer(ok, 7);
  // Adds user and system time in microseconds: 1 s and 250000 us of user time with no system time
  // gives 1250000.
  auto cpu = [](const rusage& r) { return r.ru_utime.tv_sec * 1000000L + r.ru_utime.tv_usec + r.ru_stime.tv_sec * 1000000L + r.ru_stime.tv_usec; };
  const long cpuUs = cpu(after) - cpu(before);
  const long wallUs = std::chrono::duration_cast<std::chrono::microseconds>(wall).count();
  // For 500 ms of waiting the limit is 250 ms of CPU. A spinning loop would use nearly the whole
  // time, a sleeping one far less.
  EXPECT_LT(cpuUs, wallUs / 2) << "waiting must sleep, not spin: cpu " << cpuUs << " us of " << wallUs;
}

TEST_F(GtkKitTest, SendFromWorkerDuringModalLoopReturns) {
  KitFrame* owner = Show(kLayout, 140, 130);
  ASSERT_TRUE(ShowsOwnRendering(owner, {"ok"}));
  // Not made through Show, because this frame deletes itself on its final message and an owner in
  // frames would delete it a second time.
  auto* dlg = new KitFrame(R"(<Window size="240,120"><Button name="x" bkcolor="#FF888888"/></Window>)");
  dlg->deleteOnFinal = true;
  ASSERT_NE(dlg->Create(owner->GetHWND(), "", WS_POPUP, 0, 200, 200, 10, 10), nullptr);
  // The handle is copied because the frame object is gone once ShowModal returns; the checks
  // afterwards use this copy.
  HWND dh = dlg->GetHWND();
  std::promise<LRESULT> answer;
  std::thread worker([&] {
    // ShowModal makes the window visible, so waiting for that, for up to 500 x 10 ms = 5 s, puts
    // the send inside the modal loop.
    for (int i = 0; i < 500 && !IsWindowVisible(dh); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    DWORD_PTR r = 0;
    // Blocks the worker until the UI thread answers from within its modal loop. On a timeout r
    // stays 0, and the check for 99 fails instead of hanging.
    SendMessageTimeout(dh, kAsk, 0, 0, SMTO_NORMAL, 5000, &r);
    answer.set_value(static_cast<LRESULT>(r));
    // The wParam of this WM_CLOSE becomes ShowModal's result, hence the 7 expected below. It is
    // posted after the answer is stored, so the dialog can't close before the send is over.
    PostMessage(dh, WM_CLOSE, 7, 0);
  });
  EXPECT_EQ(dlg->ShowModal(), 7u);
  // The worker uses dh and answer by reference, so it must finish before they go out of scope.
  // Once it has, the future is ready and get() doesn't wait.
  worker.join();
  EXPECT_EQ(answer.get_future().get(), 99);
  EXPECT_FALSE(IsWindow(dh));
  // The owner is disabled while a modal dialog runs; it has to be usable again afterwards.
  EXPECT_TRUE(IsWindowEnabled(owner->GetHWND()));
}

}  // namespace
