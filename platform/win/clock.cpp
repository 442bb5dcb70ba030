// The replaceable clock: the system clock (CLOCK_MONOTONIC) and the manual clock of tests.
#include "platform/win/clock.h"

#include <time.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <thread>

#include "platform/win/process.h"
#include "platform/win/window_internal.h"

namespace win {
namespace {

class SystemClock final : public Clock {
 public:
  std::uint64_t NowMs() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
  }
  void SleepMs(DWORD ms) override {
    if (ms == 0) {
      std::this_thread::yield();
      return;
    }
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
  }
};

SystemClock& TheSystemClock() {
  // Never destroyed (threads still running at exit read it), and kept in the library's own
  // storage rather than on the heap: a library unloaded with its last user leaves no block behind.
  alignas(SystemClock) static unsigned char storage[sizeof(SystemClock)];
  static SystemClock* clock = new (storage) SystemClock;
  return *clock;
}

std::atomic<Clock*> gClock{nullptr};

}  // namespace

void SetClock(Clock* clock) {
  gClock.store(clock);
  // Waits computed on the previous clock recompute their deadlines.
  detail::WakeAllQueues();
}

Clock& CurrentClock() {
  Clock* c = gClock.load();
  return c ? *c : TheSystemClock();
}

std::int64_t PerformanceCounter() {
  if (Clock* c = gClock.load()) return static_cast<std::int64_t>(c->NowMs()) * 1000000;
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::int64_t PerformanceFrequency() { return 1000000000; }

namespace detail {
bool UsingSystemClock() { return gClock.load() == nullptr; }
}  // namespace detail

struct ManualClock::Impl {
  std::atomic<std::uint64_t> now{0};
  std::mutex mu;
  std::condition_variable cv;
  std::multimap<DWORD, std::uint64_t> sleepers;  // the threads in SleepMs and their wake times
};

ManualClock::ManualClock(std::uint64_t startMs) : impl_(new Impl) { impl_->now = startMs; }

ManualClock::~ManualClock() { delete impl_; }

std::uint64_t ManualClock::NowMs() { return impl_->now.load(); }

void ManualClock::SleepMs(DWORD ms) {
  std::unique_lock<std::mutex> lk(impl_->mu);
  const std::uint64_t until = impl_->now.load() + ms;
  const auto me = impl_->sleepers.emplace(GetCurrentThreadId(), until);
  impl_->cv.wait(lk, [&] { return impl_->now.load() >= until; });
  impl_->sleepers.erase(me);
}

bool ManualClock::IsSleeping(DWORD threadId) {
  std::lock_guard<std::mutex> lk(impl_->mu);
  // A sleeper whose time has come but that has not run yet sleeps no more.
  const auto [from, to] = impl_->sleepers.equal_range(threadId);
  for (auto it = from; it != to; ++it) {
    if (it->second > impl_->now.load()) return true;
  }
  return false;
}

void ManualClock::Advance(std::uint64_t ms) { Set(impl_->now.load() + ms); }

void ManualClock::Set(std::uint64_t ms) {
  {
    std::lock_guard<std::mutex> lk(impl_->mu);
    impl_->now.store(ms);
  }
  impl_->cv.notify_all();
  if (&CurrentClock() == this) detail::WakeAllQueues();
}

}  // namespace win

DWORD GetTickCount() { return static_cast<DWORD>(win::CurrentClock().NowMs()); }

std::uint64_t GetTickCount64() { return win::CurrentClock().NowMs(); }

void Sleep(DWORD ms) { win::CurrentClock().SleepMs(ms); }
