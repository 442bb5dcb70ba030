// The display seam: what the window system tells a display, how the UI thread waits inside the
// display's loop, and what the display reports back. A recording display stands in for a desktop.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win/clipboard.h"
#include "platform/win/display.h"
#include "tests/platform/win/testutil/fn_window.h"

using wintest::Handler;

namespace {

// Writes a rectangle as "left,top,right,bottom", the form the expected log lines use; the last two
// are edges, not width and height.
std::string R(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Turns each notification into a text line, so a test can compare both content and order. Its Wait
// really blocks on the wake descriptor and keeps counts that show whether a wake-up or a time-out
// ended it.
class RecordingDisplay : public win::Display {
 public:
  std::vector<std::string> log;
  // The time-outs as the message loop asked for them, before Wait applies its own limit; a
  // negative one means wait without end.
  std::vector<int> waitTimeouts;
  int wokenByDescriptor = 0;
  int waitsTimedOut = 0;
  // Fulfilled when the UI thread first enters Wait, so another thread can hold back its messages
  // until then.
  std::promise<void> firstWait;
  // A promise can be fulfilled only once; a second set_value would throw.
  bool firstWaitSignalled = false;
  HWND hwndOf(const std::string&) const;

  std::string Name() const override { return "recording"; }
  // The descriptor is only remembered here; Wait polls it and Drain empties it.
  bool Open(int wakeFd) override {
    fd_ = wakeFd;
    return true;
  }
  void WindowCreated(const win::DisplayWindowInfo& i) override {
    log.push_back("created " + i.title + " " + R(i.rect) + " corners " + std::to_string(i.corners.cx));
  }
  void WindowShown(HWND, bool visible, bool activate) override {
    log.push_back(std::string("shown ") + (visible ? "1" : "0") + (activate ? " activate" : ""));
  }
  void WindowMoved(HWND, const RECT& r) override { log.push_back("moved " + R(r)); }
  void WindowTitleChanged(HWND, const std::string& t) override { log.push_back("title " + t); }
  void WindowInvalidated(HWND, const RECT* r) override { log.push_back("invalidated " + (r ? R(*r) : "all")); }
  void WindowDestroyed(HWND) override { log.push_back("destroyed"); }
  void WindowCorners(HWND, int cx, int cy) override { log.push_back("corners " + std::to_string(cx) + "," + std::to_string(cy)); }
  void ForegroundSet(HWND) override { log.push_back("foreground"); }
  void CaptureSet(HWND h) override { log.push_back(h ? "capture" : "capture released"); }
  void Present(HWND, const std::uint32_t*, int w, int h, int, const RECT& dirty) override {
    log.push_back("present " + std::to_string(w) + "x" + std::to_string(h) + " " + R(dirty));
  }
  // A fixed point away from the origin, so a test can tell that GetCursorPos asked the display.
  bool CursorPos(POINT* pt) override {
    *pt = POINT{640, 400};
    return true;
  }
  // Blocks until the descriptor becomes readable or the time runs out. An endless wait is cut at
  // 10 seconds and counted in waitsTimedOut, while the end of a bounded wait is normal and not
  // counted.
  void Wait(int timeoutMs) override {
    waitTimeouts.push_back(timeoutMs);
    if (!firstWaitSignalled) {
      firstWaitSignalled = true;
      firstWait.set_value();
    }
    pollfd p{fd_, POLLIN, 0};
    // Bounded so that a missing wake-up fails the test instead of hanging it.
    int n = poll(&p, 1, timeoutMs < 0 ? 10000 : timeoutMs);
    if (n > 0) {
      // The descriptor must be emptied, or the next poll would return at once without a new
      // wake-up.
      Drain();
      ++wokenByDescriptor;
    } else if (timeoutMs < 0) {
      ++waitsTimedOut;
    }
  }
  void Pump() override { Drain(); }
  // Lines logged since the last call.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    // Swapping empties the log, so each check sees only what happened since the one before.
    out.swap(log);
    return out;
  }

 private:
  void Drain() {
    std::uint64_t v = 0;
    // Reads eight-byte values until a read brings no whole one. This relies on a non-blocking
    // descriptor; on a blocking one the read after the last value would hang.
    while (read(fd_, &v, sizeof v) == sizeof v) {
    }
  }
  int fd_ = -1;
};

// Runs body on a new thread that starts the recording display and so becomes the UI thread.
void OnUiThread(const std::function<void(RecordingDisplay&)>& body) {
  // An ASSERT that fails in here leaves only this lambda, so the join below is still reached.
  std::thread ui([&] {
    auto owned = std::make_unique<RecordingDisplay>();
    // The reference is taken before ownership moves to win; it stays usable for body because the
    // display lives until this thread ends.
    RecordingDisplay& d = *owned;
    ASSERT_TRUE(win::UseDisplay(std::move(owned)));
    ASSERT_TRUE(win::StartDisplay());
    ASSERT_TRUE(win::IsDisplayThread());
    ASSERT_EQ(win::CurrentDisplay(), &d);
    body(d);
  });
  // The join must come first: the display is gone only once its thread has ended.
  ui.join();
  EXPECT_EQ(win::CurrentDisplay(), nullptr) << "the display ends with its UI thread";
}

// The handler travels as the creation parameter to the shared window class, so it must outlive the
// window.
HWND MakeTopLevel(Handler* fn, const char* title, int x, int y, int w, int h, DWORD style = WS_POPUP) {
  return CreateWindowEx(0, wintest::FunctionClass(), title, style, x, y, w, h, nullptr, nullptr, nullptr, fn);
}

TEST(DisplaySeam, TopLevelWindowsOfTheUiThreadReachTheDisplayWhenFirstShown) {
  OnUiThread([](RecordingDisplay& d) {
    Handler fn;
    HWND top = MakeTopLevel(&fn, "Seam frame", 10, 20, 300, 200);
    ASSERT_NE(top, nullptr);
    // Set before the window is shown; the value is kept and arrives later as "corners 6" in the
    // created line.
    ASSERT_TRUE(win::SetWindowCorners(top, 6, 6));
    EXPECT_TRUE(d.Take().empty()) << "a window never shown needs no desktop window";
    EXPECT_FALSE(win::IsWindowOnDisplay(top));

    ShowWindow(top, SW_SHOWNORMAL);
    EXPECT_TRUE(win::IsWindowOnDisplay(top));
    // The order counts: the display learns of the window first, then that it is visible, and then
    // that all of it needs painting.
    EXPECT_EQ(d.Take(), (std::vector<std::string>{"created Seam frame 10,20,310,220 corners 6", "shown 1 activate",
                                                  "invalidated all"}));

    // Position and size become edges: 15 + 320 = 335 and 25 + 240 = 265.
    SetWindowPos(top, nullptr, 15, 25, 320, 240, SWP_NOZORDER);
    SetWindowText(top, "Renamed");
    win::SetWindowCorners(top, 8, 4);
    RECT part{1, 2, 3, 4};
    InvalidateRect(top, &part, FALSE);
    SetForegroundWindow(top);
    SetCapture(top);
    ReleaseCapture();
    ShowWindow(top, SW_HIDE);
    EXPECT_EQ(d.Take(), (std::vector<std::string>{"moved 15,25,335,265", "title Renamed", "corners 8,4",
                                                  "invalidated 1,2,3,4", "foreground", "capture",
                                                  "capture released", "shown 0"}));

    // A child window reports its place in the client area of its top-level window.
    Handler childFn;
    HWND child = CreateWindowEx(0, wintest::FunctionClass(), "", WS_CHILD, 5, 6, 50, 40, top, nullptr, nullptr,
                                &childFn);
    ShowWindow(child, SW_SHOW);
    // The child's place is given in the frame's client area, so the frame's own position of 15,25
    // does not appear: 7 + 60 = 67 and 8 + 30 = 38.
    MoveWindow(child, 7, 8, 60, 30, TRUE);
    EXPECT_EQ(d.Take(), (std::vector<std::string>{"shown 1 activate", "moved 7,8,67,38"}));

    // Message-only windows and windows of other threads never reach the display.
    Handler quiet;
    HWND msgOnly = wintest::MakeWindow(&quiet, "hidden helper");
    ShowWindow(msgOnly, SW_SHOW);
    // Joined at once, so everything this thread could have reported is in the log before it is
    // checked.
    std::thread([] {
      Handler other;
      HWND w = MakeTopLevel(&other, "Other thread", 0, 0, 10, 10);
      ShowWindow(w, SW_SHOW);
      SetWindowPos(w, nullptr, 1, 1, 20, 20, SWP_NOZORDER);
      DestroyWindow(w);
    }).join();
    EXPECT_TRUE(d.Take().empty());

    // Created visible: on the desktop at once, as if shown; a window that hides itself while it
    // is created stays off it.
    Handler visibleFn;
    HWND made = MakeTopLevel(&visibleFn, "Made visible", 1, 2, 30, 40, WS_POPUP | WS_VISIBLE);
    EXPECT_TRUE(win::IsWindowOnDisplay(made));
    EXPECT_EQ(d.Take(), (std::vector<std::string>{"created Made visible 1,2,31,42 corners 0", "shown 1 activate",
                                                  "invalidated all"}));
    DestroyWindow(made);
    // WM_CREATE is handled inside CreateWindowEx, so the window is hidden again before creation
    // has finished, in spite of WS_VISIBLE.
    Handler hidingFn = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_CREATE) ShowWindow(h, SW_HIDE);
      return DefWindowProc(h, m, w, l);
    };
    HWND hiding = MakeTopLevel(&hidingFn, "Hidden at once", 0, 0, 10, 10, WS_POPUP | WS_VISIBLE);
    EXPECT_FALSE(win::IsWindowOnDisplay(hiding));
    DestroyWindow(hiding);
    // Drops the lines of the last two windows, so that the next check sees just the end of the
    // frame and its child.
    d.Take();

    DestroyWindow(top);
    EXPECT_EQ(d.Take(), (std::vector<std::string>{"destroyed", "destroyed"})) << "child, then its frame";
    DestroyWindow(msgOnly);
  });
}

// A worker holds back until the UI thread sits in the display's Wait and then posts, sends and
// posts again. Afterwards a timer shows that the wait is also given a time limit.
TEST(DisplaySeam, UiThreadWaitsInsideTheDisplayAndWakesForPostsSendsAndTimers) {
  OnUiThread([](RecordingDisplay& d) {
    constexpr UINT kPosted = WM_USER + 10, kSent = WM_USER + 11, kStop = WM_USER + 12;
    int timerTicks = 0;
    Handler fn = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == kSent) return 42;
      if (m == WM_TIMER) ++timerTicks;
      return DefWindowProc(h, m, w, l);
    };
    HWND hwnd = wintest::MakeWindow(&fn);
    // Taken before the worker starts, since it waits on this future.
    std::future<void> entered = d.firstWait.get_future();
    std::future<LRESULT> sent;
    std::thread worker([&] {
      // Everything below reaches the UI thread while it sits in the display's wait.
      entered.wait();
      PostMessage(hwnd, kPosted, 7, 0);
      // SendMessage blocks its caller until the UI thread answers, so it runs on a thread of its
      // own.
      sent = std::async(std::launch::async, [&] { return SendMessage(hwnd, kSent, 0, 0); });
      // The stop message is posted only after this answer, so the UI thread must handle the send
      // while it is still inside GetMessage.
      EXPECT_EQ(sent.get(), 42);
      PostMessage(hwnd, kStop, 0, 0);
    });
    MSG msg;
    // The queue is empty at first, so this call enters Wait, which releases the worker.
    ASSERT_GT(GetMessage(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, kPosted);
    EXPECT_EQ(msg.wParam, 7u);
    while (GetMessage(&msg, nullptr, 0, 0) > 0 && msg.message != kStop) DispatchMessage(&msg);
    worker.join();
    EXPECT_EQ(msg.message, kStop);

    SetTimer(hwnd, 1, 30, nullptr);
    // Nothing else is pending, so this call returns with the timer message once the 30 ms are
    // over.
    ASSERT_GT(GetMessage(&msg, nullptr, 0, 0), 0);
    DispatchMessage(&msg);
    EXPECT_EQ(timerTicks, 1);
    KillTimer(hwnd, 1);
    // back() needs at least one recorded wait.
    ASSERT_FALSE(d.waitTimeouts.empty());
    EXPECT_GE(d.waitTimeouts.back(), 0) << "a wait for a timer is bounded by its due time";
    EXPECT_LE(d.waitTimeouts.back(), 30);
    EXPECT_GE(d.wokenByDescriptor, 1) << "the post woke the wait";
    EXPECT_EQ(d.waitsTimedOut, 0) << "no wait needed its time-out to see a message";
    DestroyWindow(hwnd);
  });
}

// Plays the other direction: the test calls the functions a display uses to report moves,
// activation and a leaving pointer, and watches which messages the window gets.
TEST(DisplaySeam, ReportsOfTheDisplayBecomeWindowMessages) {
  OnUiThread([](RecordingDisplay& d) {
    std::vector<std::string> seen;
    Handler fn = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_MOVE) seen.push_back("move " + std::to_string(GET_X_LPARAM(l)) + "," + std::to_string(GET_Y_LPARAM(l)));
      if (m == WM_SIZE) seen.push_back("size " + std::to_string(LOWORD(l)) + "x" + std::to_string(HIWORD(l)));
      if (m == WM_ACTIVATE) seen.push_back("activate " + std::to_string(w));
      if (m == WM_SETFOCUS) seen.push_back("setfocus");
      if (m == WM_KILLFOCUS) seen.push_back("killfocus");
      if (m == WM_MOUSELEAVE) seen.push_back("mouseleave");
      return DefWindowProc(h, m, w, l);
    };
    HWND top = MakeTopLevel(&fn, "Reports", 0, 0, 200, 100);
    ShowWindow(top, SW_SHOW);
    // Showing the window causes messages, an update area and log lines of its own. All are
    // cleared, so what follows comes from the reports alone.
    wintest::Pump();
    ValidateRect(top, nullptr);
    d.Take();
    seen.clear();

    win::DisplayWindowMoved(top, RECT{30, 40, 330, 190});
    RECT rc{};
    GetWindowRect(top, &rc);
    EXPECT_EQ(R(rc), "30,40,330,190");
    // The edges 30,40,330,190 make a window of 300 by 150.
    EXPECT_EQ(seen, (std::vector<std::string>{"move 30,40", "size 300x150"}));
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(top, &update, FALSE)) << "a resized window is repainted";
    EXPECT_EQ(R(update), "0,0,300,150");
    // The display already knows about a move it reported itself, so it must not be told again.
    for (const auto& line : d.Take()) EXPECT_EQ(line.rfind("moved", 0), std::string::npos) << "not echoed: " << line;

    seen.clear();
    win::DisplayWindowActivated(top, true);
    EXPECT_EQ(GetForegroundWindow(), top);
    EXPECT_EQ(GetActiveWindow(), top);
    EXPECT_EQ(GetFocus(), top);
    win::DisplayWindowActivated(top, false);
    EXPECT_EQ(GetFocus(), nullptr);
    // Activation comes before the focus message in both directions, and losing activation also
    // takes the focus away.
    EXPECT_EQ(seen, (std::vector<std::string>{"activate 1", "setfocus", "activate 0", "killfocus"}));

    seen.clear();
    // A leave report reaches the window only after TrackMouseEvent asked for one, and each request
    // is good for one message. Of the three reports here just the middle one counts.
    win::DisplayMouseLeft(top);  // nobody asked
    TRACKMOUSEEVENT tme;
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = top;
    ASSERT_TRUE(TrackMouseEvent(&tme));
    win::DisplayMouseLeft(top);
    win::DisplayMouseLeft(top);  // tracking asks for one
    wintest::Pump();
    EXPECT_EQ(seen, (std::vector<std::string>{"mouseleave"}));

    POINT pt{};
    GetCursorPos(&pt);
    EXPECT_EQ(pt.x, 640);
    EXPECT_EQ(pt.y, 400);
    DestroyWindow(top);
  });
}

TEST(UpdateRect, InvalidationsGatherIntoOneRectangleUntilValidated) {
  Handler fn;
  HWND hwnd = CreateWindowEx(0, wintest::FunctionClass(), "", WS_POPUP, 0, 0, 100, 80, nullptr, nullptr, nullptr, &fn);
  RECT u{};
  EXPECT_FALSE(GetUpdateRect(hwnd, &u, FALSE));
  // The first two join to 10,5,60,20. The third is cut at the 100 by 80 client area to
  // 90,70,100,80, which stretches the union to 10,5,100,80.
  RECT a{10, 10, 20, 20}, b{50, 5, 60, 15}, outside{90, 70, 200, 200};
  InvalidateRect(hwnd, &a, FALSE);
  InvalidateRect(hwnd, &b, FALSE);
  InvalidateRect(hwnd, &outside, FALSE);
  ASSERT_TRUE(GetUpdateRect(hwnd, &u, FALSE));
  EXPECT_EQ(R(u), "10,5,100,80") << "clipped to the client area";
  ValidateRect(hwnd, &a);
  EXPECT_TRUE(GetUpdateRect(hwnd, &u, FALSE)) << "validating a part keeps the rest to paint";
  // A null rectangle validates everything, and in InvalidateRect below it marks the whole client
  // area.
  ValidateRect(hwnd, nullptr);
  EXPECT_FALSE(GetUpdateRect(hwnd, &u, FALSE));
  InvalidateRect(hwnd, nullptr, FALSE);
  ASSERT_TRUE(GetUpdateRect(hwnd, &u, FALSE));
  EXPECT_EQ(R(u), "0,0,100,80");
  DestroyWindow(hwnd);
  wintest::Pump();
}

TEST(DisplayChoice, HeadlessWhenToldSoAndNothingIsLoaded) {
  // The tests run with VEK_DISPLAY=headless.
  EXPECT_EQ(win::DisplayChoice(), "headless");
  EXPECT_FALSE(win::StartDisplay());
  EXPECT_EQ(win::CurrentDisplay(), nullptr);
  // Starts away from the origin, so a 0 afterwards proves that GetCursorPos wrote the point.
  POINT pt{5, 5};
  GetCursorPos(&pt);
  EXPECT_EQ(pt.x, 0) << "without a desktop the pointer stays at the origin";
}

}  // namespace

// Without a display the clipboard is the process's own text.
TEST(Clipboard, WithoutADisplayTheTextStaysInTheProcess) {
  // A starting value that must be overwritten; otherwise a call that left the string alone would
  // go unnoticed.
  std::string text = "unchanged";
  win::SetClipboardText("first");
  // Replaces the first text rather than adding to it, and the line break must come back as the
  // same two characters.
  win::SetClipboardText("second line\r\nthird");
  ASSERT_TRUE(win::GetClipboardText(&text));
  EXPECT_EQ(text, "second line\r\nthird");
  win::SetClipboardText("");
  // Empty text is still clipboard content, so the call succeeds and clears the string.
  ASSERT_TRUE(win::GetClipboardText(&text));
  EXPECT_EQ(text, "");
}
