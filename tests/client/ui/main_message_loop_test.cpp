// The UI thread's loop: tasks before and during the loop, tasks from other threads, the
// window kit's pre-translation, and the one-instance rule.
#include "client/ui/main_message_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/dui/paint_manager.h"

namespace {

using DuiLib::CPaintManagerUI;
using DuiLib::IMessageFilterUI;

// Counts its destruction, so a test sees a task released without running.
class CountingTask : public CefTask {
 public:
  // Both counters belong to the test and must outlive the task, which may be released as late as
  // the destruction of the loop.
  CountingTask(std::atomic<int>* runs, std::atomic<int>* released) : runs_(runs), released_(released) {}
  ~CountingTask() { ++*released_; }
  void Execute() override { ++*runs_; }

 private:
  std::atomic<int>* runs_;
  std::atomic<int>* released_;
  IMPLEMENT_REFCOUNTING(CountingTask);
};

TEST(MainMessageLoop, TasksPostedBeforeTheLoopRunInOrderOnceItStarts) {
  CMainMessageLoopWin loop;
  EXPECT_EQ(CMainMessageLoopWin::Get(), &loop);
  std::vector<int> order;
  // The index is captured by value because the closures run long after this for loop has ended.
  for (int i = 1; i <= 3; ++i) loop.PostClosure([&order, i] { order.push_back(i); });
  loop.PostClosure([&] {
    order.push_back(4);
    // The last task ends the loop, since Run would otherwise go on waiting for messages. The exit
    // code 7 comes back as the result of Run.
    PostQuitMessage(7);
  });
  EXPECT_TRUE(order.empty()) << "nothing runs before the loop";
  EXPECT_EQ(loop.Run(), 7);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST(MainMessageLoop, ClosureFromAnotherThreadRunsOnceOnTheUiThread) {
  CMainMessageLoopWin loop;
  const std::thread::id ui = std::this_thread::get_id();
  std::atomic<int> runs{0};
  std::thread::id ranOn;
  bool otherThreadSawUi = true;
  std::thread worker;
  // The worker is started from a task, so the loop is already running when the closure from the
  // other thread arrives. The thread object lives outside the closure so that it can be joined
  // after Run.
  loop.PostClosure([&] {
    worker = std::thread([&] {
      otherThreadSawUi = loop.RunsTasksOnCurrentThread();
      loop.PostClosure([&] {
        ++runs;
        ranOn = std::this_thread::get_id();
        PostQuitMessage(0);
      });
    });
  });
  EXPECT_EQ(loop.Run(), 0);
  // Joining comes before the checks: otherThreadSawUi is a plain bool written by the worker, and
  // the join makes that write visible here.
  worker.join();
  EXPECT_EQ(runs.load(), 1);
  EXPECT_EQ(ranOn, ui);
  EXPECT_FALSE(otherThreadSawUi);
  EXPECT_TRUE(loop.RunsTasksOnCurrentThread());
}

TEST(MainMessageLoop, ClosureTaskRunsItsCallableOnlyOnce) {
  int runs = 0;
  CefRefPtr<CefTask> task = new CefClosureTask([&] { ++runs; });
  task->Execute();
  // The reference keeps the task alive, but its callable is used up by the first call, so this one
  // does nothing.
  task->Execute();
  EXPECT_EQ(runs, 1);
}

TEST(MainMessageLoop, TasksPostedAfterTheLoopEndedNeverRunAndAreReleasedWithTheLoop) {
  // Declared outside the block so that they can still be read after the loop has released its
  // tasks.
  std::atomic<int> runs{0}, released{0};
  {
    CMainMessageLoopWin loop;
    loop.PostClosure([] { PostQuitMessage(0); });
    loop.Run();
    loop.PostTask(new CountingTask(&runs, &released));
    loop.PostTask(nullptr);  // ignored
    // Dispatching by hand must not run the waiting task either; the loop still holds it, so
    // nothing has been released yet.
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    EXPECT_EQ(released.load(), 0);
  }
  EXPECT_EQ(runs.load(), 0);
  EXPECT_EQ(released.load(), 1);
  EXPECT_EQ(CMainMessageLoopWin::Get(), nullptr);
}

TEST(MainMessageLoop, LoopCanRunAgainAfterItEnded) {
  CMainMessageLoopWin loop;
  loop.PostClosure([] { PostQuitMessage(1); });
  EXPECT_EQ(loop.Run(), 1);
  int ran = 0;
  // The quit of the first run must not linger: the new task has to run, and the second result is 2
  // and not 1.
  loop.PostClosure([&] {
    ++ran;
    PostQuitMessage(2);
  });
  EXPECT_EQ(loop.Run(), 2);
  EXPECT_EQ(ran, 1);
}

// A frame window whose pre-message filter takes one message for itself.
struct FilteredWindow : IMessageFilterUI {
  static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // The user data is set only after CreateWindowEx returns, so the messages sent during creation
    // find a null pointer here.
    auto* self = reinterpret_cast<FilteredWindow*>(GetWindowLongPtr(h, GWLP_USERDATA));
    // Recording starts at WM_APP so that the system's own messages do not get into the expected
    // lists.
    if (self && m >= WM_APP) self->dispatched.push_back(m);
    return DefWindowProc(h, m, w, l);
  }
  LRESULT MessageHandler(UINT m, WPARAM, LPARAM, bool& handled) override {
    if (m >= WM_APP) filtered.push_back(m);
    handled = (m == WM_APP + 1);
    return 0;
  }
  std::vector<UINT> filtered, dispatched;
};

TEST(MainMessageLoop, EveryMessageMeetsTheWindowKitsPreTranslationBeforeDispatch) {
  WNDCLASS wc;
  wc.lpfnWndProc = &FilteredWindow::Proc;
  wc.lpszClassName = "MainLoopTestFrame";
  RegisterClass(&wc);
  FilteredWindow frame;
  HWND hwnd = CreateWindowEx(0, "MainLoopTestFrame", "frame", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                             nullptr);
  ASSERT_NE(hwnd, nullptr);
  SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&frame));
  {
    // The paint manager lives in an inner block, so the filter is removed and the manager gone
    // before the window is destroyed.
    CPaintManagerUI pm;
    pm.Init(hwnd);
    pm.AddPreMessageFilter(&frame);
    CMainMessageLoopWin loop;
    // Both messages are queued ahead of the closure that quits, and the loop has to get through
    // both before Run returns.
    PostMessage(hwnd, WM_APP + 1, 0, 0);
    PostMessage(hwnd, WM_APP + 2, 0, 0);
    loop.PostClosure([] { PostQuitMessage(0); });
    loop.Run();
    pm.RemovePreMessageFilter(&frame);
  }
  DestroyWindow(hwnd);
  EXPECT_EQ(frame.filtered, (std::vector<UINT>{WM_APP + 1, WM_APP + 2}));
  EXPECT_EQ(frame.dispatched, (std::vector<UINT>{WM_APP + 2})) << "a message the kit took is not dispatched";
}

using MainMessageLoopDeathTest = ::testing::Test;

TEST_F(MainMessageLoopDeathTest, SecondInstanceIsAFatalContractError) {
  // In this style googletest starts the test program anew for the statement, so the fatal check
  // ends that child process and not the test run.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        CMainMessageLoopWin first;
        CMainMessageLoopWin second;
      },
      "Check failed: g_instance == nullptr\\. ");
}

TEST_F(MainMessageLoopDeathTest, RunOnAnotherThreadIsAFatalContractError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        CMainMessageLoopWin loop;
        std::thread([&] { loop.Run(); }).join();
      },
      "Check failed: RunsTasksOnCurrentThread\\(\\)\\. ");
}

}  // namespace
