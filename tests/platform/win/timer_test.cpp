// Window timers on the manual clock, tick arithmetic, Sleep and waits through the clock.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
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

class ManualTime : public ::testing::Test {
 protected:
  void SetUp() override { win::SetClock(&clock_); }
  void TearDown() override { win::SetClock(nullptr); }
  win::ManualClock clock_{1000};
};

struct TimerCase {
  UINT period;
  std::uint64_t advance;
  int ticks;
};

class TimerCount : public ManualTime, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(TimerCount, AdvanceOfNmsFiresFloorNOverPeriodTimes) {
  const TimerCase c = GetParam();
  int ticks = 0;
  Handler fn = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_TIMER && w == 5) ++ticks;
    return DefWindowProc(h, m, w, l);
  };
  HWND hwnd = MakeWindow(&fn);
  ASSERT_EQ(SetTimer(hwnd, 5, c.period, nullptr), 5u);
  clock_.Advance(c.advance);
  Pump();
  EXPECT_EQ(ticks, c.ticks);
  DestroyWindow(hwnd);
}

INSTANTIATE_TEST_SUITE_P(Periods, TimerCount,
                         ::testing::Values(TimerCase{100, 1000, 10}, TimerCase{100, 99, 0}, TimerCase{100, 100, 1},
                                           TimerCase{100, 250, 2}, TimerCase{30, 100, 3},
                                           // periods under 10 ms are raised to 10 ms
                                           TimerCase{1, 100, 10}, TimerCase{0, 25, 2}));

TEST_F(ManualTime, TimerRearmsFromItsPreviousDueTime) {
  int ticks = 0;
  Handler fn = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_TIMER) ++ticks;
    return DefWindowProc(h, m, w, l);
  };
  HWND hwnd = MakeWindow(&fn);
  SetTimer(hwnd, 1, 100, nullptr);
  clock_.Advance(250);
  Pump();
  EXPECT_EQ(ticks, 2);
  clock_.Advance(50);  // due at 300, not 350
  Pump();
  EXPECT_EQ(ticks, 3);
  // Setting the same id again restarts it.
  SetTimer(hwnd, 1, 100, nullptr);
  clock_.Advance(99);
  Pump();
  EXPECT_EQ(ticks, 3);
  DestroyWindow(hwnd);
}

TEST_F(ManualTime, TimerKilledInsideItsHandlerDoesNotFireAgain) {
  int ticks = 0;
  int other = 0;
  Handler fn = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_TIMER && w == 1) {
      ++ticks;
      KillTimer(h, 1);
    }
    if (m == WM_TIMER && w == 2) ++other;
    return DefWindowProc(h, m, w, l);
  };
  HWND hwnd = MakeWindow(&fn);
  SetTimer(hwnd, 1, 10, nullptr);
  SetTimer(hwnd, 2, 10, nullptr);
  clock_.Advance(100);  // ten periods due at once
  Pump();
  clock_.Advance(100);
  Pump();
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(other, 20);
  EXPECT_FALSE(KillTimer(hwnd, 1));
  DestroyWindow(hwnd);
  EXPECT_FALSE(KillTimer(hwnd, 2));  // destroying a window ends its timers
}

std::atomic<int> gProcTicks{0};
void CountingProc(HWND, UINT msg, UINT_PTR, DWORD) {
  if (msg == WM_TIMER) ++gProcTicks;
}

TEST_F(ManualTime, ThreadTimerWithProcedureRunsThroughDispatch) {
  gProcTicks = 0;
  UINT_PTR id = SetTimer(nullptr, 0, 40, CountingProc);
  ASSERT_NE(id, 0u);
  clock_.Advance(200);
  Pump();
  EXPECT_EQ(gProcTicks.load(), 5);
  EXPECT_TRUE(KillTimer(nullptr, id));
  clock_.Advance(200);
  Pump();
  EXPECT_EQ(gProcTicks.load(), 5);
}

TEST_F(ManualTime, BlockedGetMessageWakesWhenClockAdvances) {
  std::promise<void> armed;
  auto result = std::async(std::launch::async, [&] {
    Handler fn;
    HWND hwnd = MakeWindow(&fn);
    SetTimer(hwnd, 9, 500, nullptr);
    armed.set_value();
    MSG msg;
    BOOL r = GetMessage(&msg, nullptr, 0, 0);
    DestroyWindow(hwnd);
    return r > 0 && msg.message == WM_TIMER && msg.wParam == 9;
  });
  armed.get_future().wait();
  EXPECT_EQ(result.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  clock_.Advance(500);
  ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_TRUE(result.get());
}

TEST_F(ManualTime, SleepAndWaitMessageTimeoutFollowTheClock) {
  auto slept = std::async(std::launch::async, [] { Sleep(300); });
  auto waited = std::async(std::launch::async, [] { return WaitMessageTimeout(300); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let both start waiting
  clock_.Advance(299);
  EXPECT_EQ(slept.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  EXPECT_EQ(waited.wait_for(std::chrono::milliseconds(1)), std::future_status::timeout);
  clock_.Advance(1);
  ASSERT_EQ(slept.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  ASSERT_EQ(waited.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_FALSE(waited.get());  // nothing arrived
}

// A test moves time for one sleeper only while that thread sleeps on the clock.
TEST_F(ManualTime, IsSleepingNamesOnlyAThreadInsideSleep) {
  EXPECT_FALSE(clock_.IsSleeping(GetCurrentThreadId()));
  std::atomic<DWORD> sleeper{0};
  std::thread t([&] {
    sleeper = GetCurrentThreadId();
    Sleep(50);
  });
  while (sleeper.load() == 0) std::this_thread::yield();
  for (int i = 0; i < 30000 && !clock_.IsSleeping(sleeper.load()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(clock_.IsSleeping(sleeper.load()));
  EXPECT_FALSE(clock_.IsSleeping(GetCurrentThreadId()));
  clock_.Advance(49);
  EXPECT_TRUE(clock_.IsSleeping(sleeper.load())) << "not yet due";
  clock_.Advance(1);
  t.join();
  EXPECT_FALSE(clock_.IsSleeping(sleeper.load()));
}

TEST(TickCount, ArithmeticAcrossThe32BitWrap) {
  win::ManualClock clock(0xFFFFFF00ull);
  win::SetClock(&clock);
  const DWORD before = GetTickCount();
  EXPECT_EQ(before, 0xFFFFFF00u);
  int ticks = 0;
  Handler fn = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_TIMER) ++ticks;
    return DefWindowProc(h, m, w, l);
  };
  HWND hwnd = MakeWindow(&fn);
  SetTimer(hwnd, 1, 0x80, nullptr);
  clock.Advance(0x200);
  const DWORD after = GetTickCount();
  EXPECT_EQ(after, 0x100u);
  EXPECT_EQ(static_cast<DWORD>(after - before), 0x200u);  // elapsed time survives the wrap
  EXPECT_EQ(GetTickCount64(), 0x100000100ull);
  Pump();
  EXPECT_EQ(ticks, 4);  // timers run on 64-bit time
  DestroyWindow(hwnd);
  win::SetClock(nullptr);
}

TEST(TickCount, SystemClockIsMonotonic) {
  const std::uint64_t a = GetTickCount64();
  Sleep(20);
  const std::uint64_t b = GetTickCount64();
  EXPECT_GE(b - a, 20u);
}

// Threads keep reading the clock (timer threads, pollers) while tests install and destroy manual
// clocks: a read never reaches a clock that is gone, and a clock destroyed while still installed
// gives way to the system clock.
TEST(ClockLifetime, ReadersOnOtherThreadsOutliveInstalledClocks) {
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> reads{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        (void)GetTickCount64();
        (void)win::CurrentClock().NowMs();
        (void)win::ManualClockInstalled();
        reads.fetch_add(1);
      }
    });
  }
  // The readers have started before the first clock is installed, and the clocks come and go
  // until they have read a while beside them (on a loaded machine the first 2,000 can pass
  // before a reader is scheduled).
  while (reads.load() == 0) std::this_thread::yield();
  const std::uint64_t before = reads.load();
  int i = 0;
  for (; i < 2000 || (reads.load() < before + 1000 && i < 200000); ++i) {
    auto* clock = new win::ManualClock(5000 + i);
    win::SetClock(clock);
    EXPECT_TRUE(win::ManualClockInstalled());
    EXPECT_EQ(GetTickCount64(), 5000u + i);
    if (i % 2 == 0) win::SetClock(nullptr);  // the other half are destroyed while installed
    delete clock;
    EXPECT_FALSE(win::ManualClockInstalled());
  }
  const std::uint64_t a = GetTickCount64();
  EXPECT_FALSE(a >= 5000u && a < 5000u + i) << "the system clock again, not a destroyed manual clock's time";
  stop = true;
  for (auto& t : readers) t.join();
  EXPECT_GT(reads.load(), before) << "the readers read while clocks were installed and destroyed";
}

}  // namespace
