#include "client/core/message_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/win/clock.h"
#include "tests/platform/win/testutil/fn_window.h"

namespace {

using wintest::PumpUntil;

void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}

TEST(MessageWindowTest, TasksOfSeveralThreadsRunInPostOrderOnTheUiThread) {
  CMessageWindow window;
  const auto uiThread = std::this_thread::get_id();
  std::mutex m;
  std::vector<std::pair<int, int>> ran;  // (thread, sequence)
  std::atomic<int> offThread{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        window.PostTask(nullptr, [&, t, i] {
          if (std::this_thread::get_id() != uiThread) offThread++;
          std::lock_guard<std::mutex> lock(m);
          ran.emplace_back(t, i);
        });
      }
    });
  }
  for (auto& p : posters) p.join();
  ASSERT_TRUE(PumpUntil([&] {
    std::lock_guard<std::mutex> lock(m);
    return ran.size() == 200;
  }));
  EXPECT_EQ(offThread.load(), 0);
  int last[4] = {-1, -1, -1, -1};
  for (auto [t, i] : ran) {
    EXPECT_EQ(i, last[t] + 1);
    last[t] = i;
  }
}

TEST(MessageWindowTest, UiThreadPostRunsAfterTheCurrentMessage) {
  CMessageWindow window;
  std::vector<int> order;
  window.PostTask(nullptr, [&] {
    order.push_back(1);
    window.PostTask(nullptr, [&] { order.push_back(3); });
    order.push_back(2);
  });
  EXPECT_TRUE(order.empty());  // never inside PostTask
  ASSERT_TRUE(PumpUntil([&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(MessageWindowTest, ClosedGuardSkipsAndEmptyTaskIsIgnored) {
  CMessageWindow window;
  WNDCLASS wc;
  wc.lpfnWndProc = &DefWindowProc;
  wc.lpszClassName = "GuardForTaskTest";
  RegisterClass(&wc);
  HWND guard = CreateWindowEx(0, "GuardForTaskTest", "guard", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(guard, nullptr);
  bool guarded = false, unguarded = false;
  window.PostTask(guard, [&] { guarded = true; });
  window.PostTask(nullptr, CMessageWindow::Task());
  window.PostTask(nullptr, [&] { unguarded = true; });
  DestroyWindow(guard);
  ASSERT_TRUE(PumpUntil([&] { return unguarded; }));
  EXPECT_FALSE(guarded);
}

class DelayedTaskTest : public ::testing::Test {
 protected:
  void SetUp() override { win::SetClock(&clock_); }
  void TearDown() override { win::SetClock(nullptr); }
  win::ManualClock clock_{1000};
};

TEST_F(DelayedTaskTest, ShorterDelayPostedLaterRunsFirst) {
  CMessageWindow window;
  std::vector<int> order;
  window.PostDelayedTask(nullptr, 1000, [&] { order.push_back(1000); });
  window.PostDelayedTask(nullptr, 200, [&] { order.push_back(200); });
  PumpFor(30);
  EXPECT_TRUE(order.empty());
  clock_.Advance(199);
  PumpFor(30);
  EXPECT_TRUE(order.empty());
  clock_.Advance(1);
  ASSERT_TRUE(PumpUntil([&] { return order.size() == 1; }));
  clock_.Advance(800);
  ASSERT_TRUE(PumpUntil([&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<int>{200, 1000}));
}

TEST_F(DelayedTaskTest, TaskPostedJustBeforeTickWrapRunsAfterItsDelay) {
  clock_.Set(0xFFFFFFFFull - 100);  // the 32-bit tick count wraps in 100 ms
  CMessageWindow window;
  bool ran = false;
  window.PostDelayedTask(nullptr, 500, [&] { ran = true; });
  clock_.Advance(300);  // past the wrap, not yet due
  PumpFor(30);
  EXPECT_FALSE(ran);
  clock_.Advance(200);
  EXPECT_TRUE(PumpUntil([&] { return ran; }));
}

TEST_F(DelayedTaskTest, EntryReportsTimeLeftOrHandsItsTaskOver) {
  CMessageWindow window;
  int ran = 0;
  CMessageWindow::DelayedTask zero{GetTickCount(), 0, &window, nullptr, [&] { ran++; }};
  EXPECT_EQ(zero.PostIfDue(), 0u);
  CMessageWindow::DelayedTask entry{GetTickCount(), 500, &window, nullptr, [&] { ran++; }};
  clock_.Advance(499);
  EXPECT_EQ(entry.PostIfDue(), 1u);
  clock_.Advance(1);
  EXPECT_EQ(entry.PostIfDue(), 0u);
  clock_.Set(0xFFFFFFFFull + 1 - 100);
  CMessageWindow::DelayedTask wrap{GetTickCount(), 300, &window, nullptr, [&] { ran++; }};
  clock_.Advance(150);  // 50 ms after the wrap
  EXPECT_EQ(wrap.PostIfDue(), 150u);
  EXPECT_TRUE(PumpUntil([&] { return ran == 2; }));
}

TEST_F(DelayedTaskTest, UndueTasksNeverRunAfterDestruction) {
  std::atomic<bool> ran{false};
  {
    CMessageWindow window;
    window.PostDelayedTask(nullptr, 1000, [&] { ran = true; });
  }
  clock_.Advance(5000);
  PumpFor(30);
  EXPECT_FALSE(ran.load());
}

TEST(TaskVirtualWinTest, ForwardsMessagesUnchangedToItsOwner) {
  static std::vector<MSG> received;
  received.clear();
  WNDCLASS wc;
  wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg >= WM_USER) {
      MSG m;
      m.message = msg;
      m.wParam = wParam;
      m.lParam = lParam;
      received.push_back(m);
      return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
  };
  wc.lpszClassName = "OwnerOfVirtualTaskWindow";
  RegisterClass(&wc);
  HWND owner = CreateWindowEx(0, "OwnerOfVirtualTaskWindow", "owner", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  CTaskVirtualWin virt;
  ASSERT_NE(virt.GetWindow(), nullptr);
  // Before an owner is set: default processing, nothing forwarded.
  SendMessage(virt.GetWindow(), WM_USER + 7, 1, 2);
  virt.SetOwner(owner);
  EXPECT_NE(SendMessage(virt.GetWindow(), WM_USER + 8, 11, -12), 0);
  ASSERT_TRUE(PumpUntil([&] { return received.size() == 1; }));
  EXPECT_EQ(received[0].message, WM_USER + 8);
  EXPECT_EQ(received[0].wParam, 11u);
  EXPECT_EQ(received[0].lParam, -12);
  DestroyWindow(owner);
}

}  // namespace
