// Message queues: posting order, sends across threads, nested loops, destruction.
#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/clock.h"
#include "platform/win/process.h"
#include "platform/win/window.h"
#include "tests/platform/win/testutil/fn_window.h"

using wintest::Handler;
using wintest::MakeWindow;
using wintest::Pump;

namespace {

// A wait in GetMessage ends only when a message is there to fetch, so the tests post kDone to wake
// a loop whose end condition is a plain flag or counter.
constexpr UINT kMsgA = WM_USER + 1;
constexpr UINT kMsgB = WM_USER + 2;
constexpr UINT kDone = WM_USER + 3;

// wParam carries the index of the posting thread and lParam its running number, so the order can
// be checked for each thread by itself. How the four threads interleave is left open.
TEST(Messages, PostsFromFourThreadsArriveInPostOrderPerThread) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 500;
  std::vector<std::vector<LPARAM>> seen(kThreads);
  int done = 0;
  Handler fn = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == kMsgA) seen.at(w).push_back(l);
    if (m == kDone) ++done;
    return DefWindowProc(h, m, w, l);
  };
  HWND hwnd = MakeWindow(&fn);
  ASSERT_NE(hwnd, nullptr);
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([=] {
      for (int i = 0; i < kPerThread; ++i) EXPECT_TRUE(PostMessage(hwnd, kMsgA, t, i));
      // Posted last by each thread: once four of these are handled, per-thread order means that
      // all 4 * 500 numbered messages were handled before them.
      PostMessage(hwnd, kDone, 0, 0);
    });
  }
  // The counter is tested before each GetMessage, because after the fourth kDone the queue is
  // empty and one more call would block for good.
  MSG msg;
  while (done < kThreads && GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
  for (auto& p : posters) p.join();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPerThread)) << "thread " << t;
    for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
  }
  DestroyWindow(hwnd);
}

TEST(Messages, SendFromWorkerRunsOnOwnerThreadAndReturnsResult) {
  const auto owner = std::this_thread::get_id();
  std::thread::id ranOn;
  Handler fn = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == kMsgA) {
      ranOn = std::this_thread::get_id();
      // The result depends on both parameters, so a lost or swapped one shows: 20 and 1 give 41,
      // 50 and 3 give 103.
      return static_cast<LRESULT>(w) * 2 + l;
    }
    return DefWindowProc(h, m, w, l);
  };
  HWND hwnd = MakeWindow(&fn);
  // In place on the owner thread.
  EXPECT_EQ(SendMessage(hwnd, kMsgA, 20, 1), 41);
  EXPECT_EQ(ranOn, owner);

  std::atomic<LRESULT> result{0};
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    // This blocks until the owner's GetMessage below runs the handler; a sent message is served
    // inside that call and is not returned by it.
    result = SendMessage(hwnd, kMsgA, 50, 3);
    finished = true;
    // The owner may still be asleep in GetMessage after it served the send. The flag is set first
    // and the post follows, so the loop wakes up and then sees the flag.
    PostMessage(hwnd, kDone, 0, 0);
  });
  MSG msg;
  while (!finished && GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
  worker.join();
  EXPECT_EQ(result.load(), 103);
  EXPECT_EQ(ranOn, owner);
  DestroyWindow(hwnd);
}

// Each thread owns a window and sends to the other's while the other sends to it; the
// handlers send back once more. Waiting senders must handle what is sent to them.
TEST(Messages, CrossedSendsFromHandlersDoNotDeadlock) {
  struct Side {
    HWND own = nullptr;
    std::atomic<HWND>* other = nullptr;
    Handler fn;
  };
  // The handlers keep the address of the other side's slot and read it at each call, since the
  // other window does not exist yet when a handler is made.
  std::atomic<HWND> w1{nullptr}, w2{nullptr};
  auto makeHandler = [](std::atomic<HWND>* other) {
    return [other](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == kMsgA) return SendMessage(other->load(), kMsgB, w, 0) + 1;  // send back while handling
      if (m == kMsgB) return static_cast<LRESULT>(w) * 10;
      return DefWindowProc(h, m, w, l);
    };
  };
  std::promise<void> bothReady;
  std::shared_future<void> ready = bothReady.get_future().share();
  std::atomic<int> created{0};
  auto run = [&](std::atomic<HWND>* mine, std::atomic<HWND>* other, WPARAM value, LRESULT* out, DWORD_PTR* ok) {
    Handler fn = makeHandler(other);
    *mine = MakeWindow(&fn);
    // Whichever thread counts to two releases both. Each stores its window before it counts, so
    // neither can read a null handle from the other's slot after the wait.
    if (++created == 2) bothReady.set_value();
    ready.wait();
    // The send is bounded by 5000 ms, so a deadlock shows up as a zero in ok and not as a hung
    // test.
    DWORD_PTR r = 0;
    *ok = SendMessageTimeout(other->load(), kMsgA, value, 0, SMTO_NORMAL, 5000, &r);
    *out = static_cast<LRESULT>(r);
    // Keep serving the other side until it is done with us too.
    for (int i = 0; i < 50; ++i) {
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The window holds on to fn, a local of this lambda, so it has to be destroyed before the
    // lambda returns. The 50 rounds of 2 ms above keep it alive for at least 100 ms after this
    // side's own send is answered.
    DestroyWindow(mine->load());
  };
  LRESULT r1 = 0, r2 = 0;
  DWORD_PTR ok1 = 0, ok2 = 0;
  std::thread t1(run, &w1, &w2, 3, &r1, &ok1);
  // The second value differs from the first so that mixed-up replies would show: 4 comes back from
  // the other window as 40, plus one is 41.
  std::thread t2(run, &w2, &w1, 4, &r2, &ok2);
  t1.join();
  t2.join();
  EXPECT_TRUE(ok1);
  EXPECT_TRUE(ok2);
  EXPECT_EQ(r1, 31);  // t2's window sent 3 back to t1's window: 30, plus one
  EXPECT_EQ(r2, 41);
}

TEST(Messages, DestroyedWindowsQueuedMessagesAreDroppedAndDestroyOrderIsKept) {
  std::vector<std::pair<HWND, UINT>> log;
  Handler fn = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == kMsgA || m == WM_DESTROY || m == WM_NCDESTROY) log.emplace_back(h, m);
    return DefWindowProc(h, m, w, l);
  };
  HWND doomed = MakeWindow(&fn, nullptr, nullptr);
  // Made with doomed as its parent and WS_CHILD, so destroying doomed has to take this window
  // along, with the message queued for it.
  HWND child = MakeWindow(&fn, nullptr, doomed, WS_CHILD);
  HWND keeper = MakeWindow(&fn);
  ASSERT_TRUE(PostMessage(doomed, kMsgA, 1, 0));
  ASSERT_TRUE(PostMessage(child, kMsgA, 2, 0));
  ASSERT_TRUE(PostMessage(keeper, kMsgA, 3, 0));
  ASSERT_TRUE(DestroyWindow(doomed));
  EXPECT_FALSE(IsWindow(doomed));
  EXPECT_FALSE(IsWindow(child));
  // WM_DESTROY goes from the parent down and WM_NCDESTROY from the child up. The comparison is for
  // the whole log, so it also shows that no queued kMsgA was delivered during the destruction.
  const std::vector<std::pair<HWND, UINT>> destroyOrder = {
      {doomed, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {doomed, WM_NCDESTROY}};
  EXPECT_EQ(log, destroyOrder);
  log.clear();
  Pump();
  EXPECT_EQ(log, (std::vector<std::pair<HWND, UINT>>{{keeper, kMsgA}}));

  // Cleared first, so that the error read below must come from the failed post and not from an
  // earlier call.
  SetLastError(0);
  EXPECT_FALSE(PostMessage(doomed, kMsgA, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(SendMessage(doomed, kMsgA, 0, 0), 0);
  DestroyWindow(keeper);
}

// What the drain hook saw: window, class, message, wParam, lParam.
struct Drained {
  HWND hwnd;
  std::string className;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  // Compares all five fields, which lets EXPECT_EQ check a whole list of records, order included.
  bool operator==(const Drained&) const = default;
};
// A global, because the hook is a plain function that can capture nothing. It has no lock: the
// test with a second thread reads it only after joining that thread.
std::vector<Drained> gDrained;
void RecordDrained(HWND h, const char* cls, UINT m, WPARAM w, LPARAM l) { gDrained.push_back({h, cls, m, w, l}); }

// Installs RecordDrained for one test and puts the previous hook back.
struct DrainScope {
  // The initialiser runs before the constructor's body, so the hook is already in place when the
  // list is cleared, and each test starts with an empty one.
  win::DrainHook previous = win::SetDrainHook(RecordDrained);
  DrainScope() { gDrained.clear(); }
  ~DrainScope() { win::SetDrainHook(previous); }
};

TEST(Messages, DrainHookGetsWhatWasPostedToADestroyedWindowOnceAndNothingElse) {
  DrainScope scope;
  std::vector<UINT> handled;
  Handler fn = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == kMsgA || m == kMsgB) handled.push_back(m);
    return DefWindowProc(h, m, w, l);
  };
  HWND doomed = MakeWindow(&fn, nullptr, nullptr);
  HWND child = MakeWindow(&fn, nullptr, doomed, WS_CHILD);
  HWND keeper = MakeWindow(&fn);
  ASSERT_TRUE(PostMessage(doomed, kMsgA, 11, 12));
  ASSERT_TRUE(PostMessage(keeper, kMsgB, 21, 22));
  ASSERT_TRUE(PostMessage(child, kMsgB, 31, 32));
  ASSERT_TRUE(PostMessage(doomed, kMsgB, 41, 42));
  ASSERT_TRUE(PostThreadMessage(GetCurrentThreadId(), kMsgA, 51, 52));  // no window: never drained
  // A message delivered before the window goes is not drained.
  MSG msg;
  // Takes out the 11/12 message, the first kMsgA posted to doomed. Its kMsgB with 41/42 stays
  // queued, and the 61/62 message is posted behind it.
  ASSERT_TRUE(PeekMessage(&msg, doomed, kMsgA, kMsgA, PM_REMOVE));
  DispatchMessage(&msg);
  ASSERT_TRUE(PostMessage(doomed, kMsgA, 61, 62));

  ASSERT_TRUE(DestroyWindow(doomed));
  const std::string cls = wintest::FunctionClass();
  // The child's message comes first although it was posted between others, so the order follows
  // the windows, child before parent. Within doomed the posting order holds, 41 before 61.
  EXPECT_EQ(gDrained, (std::vector<Drained>{{child, cls, kMsgB, 31, 32},
                                            {doomed, cls, kMsgB, 41, 42},
                                            {doomed, cls, kMsgA, 61, 62}}));
  gDrained.clear();
  handled.clear();
  // Fetches the keeper's message and also the thread message, which reaches no handler as it has
  // no window.
  Pump();
  EXPECT_EQ(handled, std::vector<UINT>{kMsgB});  // the keeper's only
  DestroyWindow(keeper);
  EXPECT_TRUE(gDrained.empty());  // nothing was left for it
}

TEST(Messages, DrainHookGetsWhatWasPostedToTheWindowsOfAnEndedThread) {
  DrainScope scope;
  HWND window = nullptr;
  std::promise<void> posted;
  std::thread owner([&] {
    // Static, because the window is still alive when this lambda returns and is destroyed only as
    // the thread ends; a local handler would be gone by then.
    static Handler fn;
    window = MakeWindow(&fn);
    PostMessage(window, kMsgA, 7, 8);
    PostThreadMessage(GetCurrentThreadId(), kMsgB, 9, 10);  // a thread message: dropped
    posted.set_value();
  });
  posted.get_future().wait();
  // The windows are taken down while the thread ends, so the checks on the window and on the
  // drained list have to wait for the join.
  owner.join();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(gDrained, (std::vector<Drained>{{window, wintest::FunctionClass(), kMsgA, 7, 8}}));
}

TEST(Messages, HandleValuesAreNeverReused) {
  Handler fn;
  std::set<HWND> seen;
  HWND first = nullptr;
  // Each round destroys its window before the next is made, which gives the system every chance to
  // hand out the same value again. The set keeps all earlier values, so a repeat at any distance
  // makes the insert fail.
  for (int i = 0; i < 2000; ++i) {
    HWND h = MakeWindow(&fn);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(seen.insert(h).second) << "reused " << h;
    // Handles travel as 32-bit integers; they must survive that.
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(h), static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(h)));
    if (!first) first = h;
    ASSERT_TRUE(DestroyWindow(h));
  }
  EXPECT_FALSE(IsWindow(first));
  // Zero is also what a live window with no user data would give; the error code is what tells the
  // dead handle apart.
  EXPECT_EQ(GetWindowLongPtr(first, GWLP_USERDATA), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST(Messages, QuitEndsGetMessageAfterQueuedPostsWithExitCode) {
  std::vector<WPARAM> got;
  Handler fn = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == kMsgA) got.push_back(w);
    return DefWindowProc(h, m, w, l);
  };
  HWND hwnd = MakeWindow(&fn);
  PostMessage(hwnd, kMsgA, 1, 0);
  // The quit is requested between two posts, yet both are handled first: GetMessage reports it
  // once no posted message is left.
  PostQuitMessage(7);
  PostMessage(hwnd, kMsgA, 2, 0);
  MSG msg;
  // GetMessage returns 0 for WM_QUIT and -1 for a failure. The loop stops on both, so the value is
  // kept and checked afterwards.
  BOOL r;
  while ((r = GetMessage(&msg, nullptr, 0, 0)) > 0) DispatchMessage(&msg);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_EQ(got, (std::vector<WPARAM>{1, 2}));
  DestroyWindow(hwnd);
}

// A handler that runs its own loop keeps receiving posts and sends from other threads.
TEST(Messages, NestedModalLoopServesPostsAndSends) {
  std::vector<UINT> order;
  bool modalDone = false;
  Handler fn = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == kMsgA) {
      order.push_back(kMsgA);
      // The worker's send can only return if the loop below, running inside this handler, serves
      // it. Its post comes after that, which fixes the expected order of kMsgB before kDone.
      std::thread worker([h] {
        SendMessage(h, kMsgB, 0, 0);
        PostMessage(h, kDone, 0, 0);
      });
      MSG msg;
      while (!modalDone && GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
      worker.join();
      // A zero marks the point where the nested loop has ended and the outer handler goes on, so
      // it must be last in the list.
      order.push_back(0);
      return 0;
    }
    if (m == kMsgB) order.push_back(kMsgB);
    if (m == kDone) {
      order.push_back(kDone);
      modalDone = true;
    }
    return DefWindowProc(h, m, w, l);
  };
  HWND hwnd = MakeWindow(&fn);
  PostMessage(hwnd, kMsgA, 0, 0);
  // Dispatches the kMsgA and does not come back until the nested loop in its handler is over.
  Pump();
  EXPECT_EQ(order, (std::vector<UINT>{kMsgA, kMsgB, kDone, 0}));
  DestroyWindow(hwnd);
}

TEST(Messages, SendTimesOutWhenOwnerDoesNotPumpAndFailsWhenOwnerThreadEnds) {
  Handler fn;
  std::promise<HWND> made;
  std::promise<void> release;
  std::thread owner([&] {
    made.set_value(MakeWindow(&fn));
    // The thread stays alive and owns the window but fetches no messages, so a send to it can end
    // only by its timeout or by the end of this thread.
    release.get_future().wait();  // never pumps
  });
  HWND hwnd = made.get_future().get();
  DWORD_PTR r = 99;
  SetLastError(0);
  EXPECT_EQ(SendMessageTimeout(hwnd, kMsgA, 0, 0, SMTO_NORMAL, 100, &r), 0);
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);

  // A plain send to it fails (instead of hanging) when the owner thread ends.
  auto pending = std::async(std::launch::async, [hwnd] { return SendMessage(hwnd, kMsgA, 0, 0); });
  // Gives the send time to be waiting when the owner ends. Should it start later, it finds a
  // destroyed window and still returns 0.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  release.set_value();
  owner.join();
  ASSERT_EQ(pending.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(pending.get(), 0);
  EXPECT_FALSE(IsWindow(hwnd));  // windows die with their thread
}

TEST(Messages, ReplyMessageReleasesSenderBeforeHandlerEnds) {
  // Set by the sender after its SendMessage has returned. The handler waits for it, so the wait
  // can succeed only if ReplyMessage let the sender go while the handler was still running.
  std::promise<void> senderResumed;
  auto resumed = senderResumed.get_future();
  bool sawInSend = false;
  Handler fn = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == kMsgA) {
      sawInSend = InSendMessage();
      ReplyMessage(5);
      EXPECT_EQ(resumed.wait_for(std::chrono::seconds(5)), std::future_status::ready);
      // Comes too late to count: the sender already has the 5 from ReplyMessage, which is what the
      // test expects.
      return 6;
    }
    return DefWindowProc(h, m, w, l);
  };
  HWND hwnd = MakeWindow(&fn);
  std::atomic<LRESULT> got{0};
  std::thread worker([&] {
    got = SendMessage(hwnd, kMsgA, 0, 0);
    senderResumed.set_value();
    PostMessage(hwnd, kDone, 0, 0);
  });
  // Ends on fetching kDone, without dispatching it. The worker posts it last, so the join below
  // has nothing left to wait for.
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0 && msg.message != kDone) DispatchMessage(&msg);
  worker.join();
  EXPECT_EQ(got.load(), 5);
  EXPECT_TRUE(sawInSend);
  EXPECT_FALSE(InSendMessage());
  DestroyWindow(hwnd);
}

TEST(Messages, ThreadMessagesAndFilters) {
  std::vector<UINT> got;
  Handler fn = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    got.push_back(m);
    return DefWindowProc(h, m, w, l);
  };
  HWND hwnd = MakeWindow(&fn);
  PostMessage(hwnd, kMsgA, 0, 0);
  PostMessage(hwnd, kMsgB, 0, 0);
  // With a null window the message goes to the calling thread's own queue, and so it comes back
  // with a null hwnd below.
  ASSERT_TRUE(PostMessage(nullptr, kDone, 42, 0));  // a thread message
  MSG msg;
  // Range filter skips kMsgA; the thread-message filter (-1) sees only the thread message.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, kMsgB, kMsgB, PM_REMOVE));
  EXPECT_EQ(msg.message, kMsgB);
  ASSERT_TRUE(PeekMessage(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, kDone);
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_EQ(msg.wParam, 42u);
  // PM_NOREMOVE leaves it queued.
  ASSERT_TRUE(PeekMessage(&msg, hwnd, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessage(&msg, hwnd, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, kMsgA);
  // The filtered calls took out kMsgB, then kDone, then kMsgA, so an unfiltered look must find
  // nothing.
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));

  SetLastError(0);
  EXPECT_FALSE(PostThreadMessage(0x7FFFFFF0, kMsgA, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
  DestroyWindow(hwnd);
}

// A posted WM_TIMER carries a procedure address in lParam; only live timers' procedures run.
bool gForgedCalled = false;
void ForgedProc(HWND, UINT, UINT_PTR, DWORD) { gForgedCalled = true; }

TEST(Messages, ForgedTimerMessageDoesNotCallItsAddress) {
  Handler fn;
  HWND hwnd = MakeWindow(&fn);
  // No SetTimer call made a timer 77 for this window, so the address in lParam belongs to no live
  // timer and must be ignored when the message is dispatched.
  PostMessage(hwnd, WM_TIMER, 77, reinterpret_cast<LPARAM>(&ForgedProc));
  Pump();
  EXPECT_FALSE(gForgedCalled);
  DestroyWindow(hwnd);
}

}  // namespace

namespace {

// GetMessage filtered to other messages must sleep, not spin, while a timer is due.
TEST(Messages, FilteredWaitDoesNotSpinOnADueTimer) {
  Handler fn;
  HWND hwnd = MakeWindow(&fn);
  SetTimer(hwnd, 1, 10, nullptr);
  Sleep(30);  // the timer is due from now on
  // The only message that can pass the filter arrives after about 300 ms, so the wait below lasts
  // that long with the timer due all the while.
  std::thread poster([hwnd] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    PostMessage(hwnd, kMsgB, 0, 0);
  });
  timespec before{}, after{};
  // This clock counts only the CPU time of the calling thread. A sleeping wait adds almost nothing
  // to it, while elapsed time would look the same for both kinds of wait.
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
  MSG msg;
  ASSERT_GT(GetMessage(&msg, nullptr, kMsgB, kMsgB), 0);
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
  poster.join();
  // The nanosecond part may be negative and still adds up: from 1.9 s to 2.1 s is 1000 - 800 = 200
  // ms.
  const double cpuMs = (after.tv_sec - before.tv_sec) * 1e3 + (after.tv_nsec - before.tv_nsec) / 1e6;
  EXPECT_LT(cpuMs, 150.0);  // a spinning wait burns the whole 300 ms
  EXPECT_EQ(msg.message, kMsgB);
  DestroyWindow(hwnd);
}

}  // namespace

TEST(Messages, KeyStatesFollowTheRetrievedKeyMessages) {
  wintest::Handler ignore = [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); };
  HWND hwnd = wintest::MakeWindow(&ignore);
  // The state changes when a key message is fetched and not when it is posted, so each step posts
  // one and pumps before the state is read.
  auto deliver = [&](UINT msg, unsigned vk, LPARAM lParam = 0) {
    PostMessage(hwnd, msg, vk, lParam);
    wintest::Pump();
  };
  EXPECT_EQ(GetKeyState(win::VK_SHIFT), 0);
  // Bits 16 to 23 of lParam hold the scan code, the only thing here that tells the two Shift keys
  // apart. In the state, 0x8000 means down and the lowest bit is the toggle.
  deliver(WM_KEYDOWN, win::VK_SHIFT, LPARAM(0x36) << 16);  // right Shift by its scan code
  EXPECT_TRUE(GetKeyState(win::VK_SHIFT) & 0x8000);
  EXPECT_TRUE(GetKeyState(win::VK_RSHIFT) & 0x8000);
  EXPECT_FALSE(GetKeyState(win::VK_LSHIFT) & 0x8000);
  deliver(WM_KEYDOWN, win::VK_SHIFT, LPARAM(0x36) << 16);  // auto-repeat: no second toggle
  deliver(WM_KEYUP, win::VK_SHIFT, LPARAM(0x36) << 16);
  EXPECT_FALSE(GetKeyState(win::VK_SHIFT) & 0x8000);

  // Bit 24 marks an extended key, which makes this the right Alt; without it the left one would be
  // meant.
  deliver(WM_SYSKEYDOWN, win::VK_MENU, LPARAM(1) << 24);
  EXPECT_TRUE(GetKeyState(win::VK_RMENU) & 0x8000);
  EXPECT_FALSE(GetKeyState(win::VK_LMENU) & 0x8000);
  deliver(win::WM_SYSKEYUP, win::VK_MENU, LPARAM(1) << 24);
  EXPECT_FALSE(GetKeyState(win::VK_MENU) & 0x8000);

  // Lock keys: each press toggles.
  deliver(WM_KEYDOWN, win::VK_NUMLOCK);
  deliver(WM_KEYUP, win::VK_NUMLOCK);
  // Exactly 1: the key is up again, so 0x8000 is clear, and one press has set the toggle bit. The
  // second press clears it.
  EXPECT_EQ(GetKeyState(win::VK_NUMLOCK), 1);
  deliver(WM_KEYDOWN, win::VK_NUMLOCK);
  deliver(WM_KEYUP, win::VK_NUMLOCK);
  EXPECT_EQ(GetKeyState(win::VK_NUMLOCK), 0);

  // Another thread has its own key state.
  deliver(WM_KEYDOWN, win::VK_CONTROL);
  // Starts at -1 so that the 0 checked below must have come from the other thread's call.
  short other = -1;
  std::thread([&] { other = GetKeyState(win::VK_CONTROL); }).join();
  EXPECT_EQ(other, 0);
  // Control was posted without the extended bit and therefore counts as the left key.
  EXPECT_TRUE(GetKeyState(win::VK_LCONTROL) & 0x8000);
  deliver(WM_KEYUP, win::VK_CONTROL);
  // Key codes run from 0 to 255; -1 and 256 lie just outside and must read as 0.
  EXPECT_EQ(GetKeyState(-1), 0);
  EXPECT_EQ(GetKeyState(0x100), 0);
  DestroyWindow(hwnd);
}
