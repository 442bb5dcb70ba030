#pragma once
// The clock behind GetTickCount, Sleep, window timers and every bounded wait of the layer.
// Tests replace it with a manual clock: time moves only when the test advances it, and due
// timers then run deterministically on their threads' next message retrieval.
#include "platform/win/types.h"

namespace win {

class VEK_EXPORT Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start, 64-bit (never wraps).
  virtual std::uint64_t NowMs() = 0;
  // Blocks the calling thread for ms milliseconds of this clock's time.
  virtual void SleepMs(DWORD ms) = 0;
};

// The high-resolution performance counter and its frequency (counts per second): nanoseconds of
// the monotonic clock, or, while another clock is installed, that clock's milliseconds in
// nanoseconds (so tests on a manual clock measure exactly what they advance).
VEK_EXPORT std::int64_t PerformanceCounter();
VEK_EXPORT std::int64_t PerformanceFrequency();

// Installs a clock for the whole process (nullptr restores the system clock). Not owned.
VEK_EXPORT void SetClock(Clock* clock);
// The process's clock: it reads the installed clock at each call, so a thread that keeps it
// never holds on to a clock a test has since taken away (a manual clock waits, as it is
// destroyed, for the reads in flight on other threads to finish).
VEK_EXPORT Clock& CurrentClock();
// Whether the installed clock is a manual one, told without touching the clock itself.
VEK_EXPORT bool ManualClockInstalled();

// A clock that moves only when told. Sleep blocks until enough time has been advanced.
class VEK_EXPORT ManualClock : public Clock {
 public:
  explicit ManualClock(std::uint64_t startMs = 0);
  ~ManualClock() override;
  std::uint64_t NowMs() override;
  void SleepMs(DWORD ms) override;
  // Moves time forward and wakes sleepers and message waits whose time has come.
  void Advance(std::uint64_t ms);
  void Set(std::uint64_t ms);
  // Whether the thread of that id (GetCurrentThreadId) is blocked in SleepMs of this clock now:
  // a test that must move time for a sleeper moves it only while the sleeper waits, so the
  // other timers see no more time than the test gave them.
  bool IsSleeping(DWORD threadId);

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace win

// 32-bit tick count: wraps after about 49.7 days, as the Windows call does.
VEK_EXPORT DWORD GetTickCount();
VEK_EXPORT std::uint64_t GetTickCount64();
VEK_EXPORT void Sleep(DWORD ms);
