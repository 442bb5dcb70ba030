// The replaceable clock: the system clock (CLOCK_MONOTONIC) and the manual clock of tests.
#include "platform/win/clock.h"

#include <time.h>

#include <atomic>
#include <map>
#include <new>
#include <thread>

#include "platform/base/mutex.h"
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
std::atomic<bool> gManual{false};
// Reads of the installed clock in flight: a manual clock being destroyed waits for them.
std::atomic<int> gReaders{0};

class ReadGuard {
 public:
  ReadGuard() { gReaders.fetch_add(1); }
  ~ReadGuard() { gReaders.fetch_sub(1); }
  ReadGuard(const ReadGuard&) = delete;
  ReadGuard& operator=(const ReadGuard&) = delete;
};

std::uint64_t InstalledNowMs() {
  ReadGuard guard;
  Clock* c = gClock.load();
  return c ? c->NowMs() : TheSystemClock().NowMs();
}

// What CurrentClock() hands out: the installed clock, looked up at every call.
class ProcessClock final : public Clock {
 public:
  std::uint64_t NowMs() override { return InstalledNowMs(); }
  void SleepMs(DWORD ms) override {
    Clock* c = gClock.load();
    (c ? c : static_cast<Clock*>(&TheSystemClock()))->SleepMs(ms);
  }
};

ProcessClock& TheProcessClock() {
  alignas(ProcessClock) static unsigned char storage[sizeof(ProcessClock)];
  static ProcessClock* clock = new (storage) ProcessClock;
  return *clock;
}

void Install(Clock* clock, bool manual) {
  gManual.store(false);
  gClock.store(clock);
  gManual.store(manual);
  // Waits computed on the previous clock recompute their deadlines.
  detail::WakeAllQueues();
}

}  // namespace

void SetClock(Clock* clock) {
  Install(clock, clock != nullptr && dynamic_cast<ManualClock*>(clock) != nullptr);
}

Clock& CurrentClock() { return TheProcessClock(); }

bool ManualClockInstalled() { return gManual.load(); }

std::int64_t PerformanceCounter() {
  if (gClock.load() != nullptr) return static_cast<std::int64_t>(InstalledNowMs()) * 1000000;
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
  vek::Mutex mu;
  vek::CondVar cv;
  std::multimap<DWORD, std::uint64_t> sleepers GUARDED_BY(mu);  // the threads in SleepMs and their wake times
};

ManualClock::ManualClock(std::uint64_t startMs) : impl_(new Impl) { impl_->now = startMs; }

ManualClock::~ManualClock() {
  // Still installed: the system clock takes over. Then the reads other threads began on this
  // clock finish before its time goes away.
  Clock* self = this;
  if (gClock.compare_exchange_strong(self, nullptr)) Install(nullptr, false);
  while (gReaders.load() != 0) std::this_thread::yield();
  delete impl_;
}

std::uint64_t ManualClock::NowMs() { return impl_->now.load(); }

void ManualClock::SleepMs(DWORD ms) {
  vek::MutexLock lk(impl_->mu);
  const std::uint64_t until = impl_->now.load() + ms;
  const auto me = impl_->sleepers.emplace(GetCurrentThreadId(), until);
  impl_->cv.wait(lk, [&]() REQUIRES(impl_->mu) { return impl_->now.load() >= until; });
  impl_->sleepers.erase(me);
}

bool ManualClock::IsSleeping(DWORD threadId) {
  vek::MutexLock lk(impl_->mu);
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
    vek::MutexLock lk(impl_->mu);
    impl_->now.store(ms);
  }
  impl_->cv.notify_all();
  if (gClock.load() == this) detail::WakeAllQueues();
}

}  // namespace win

DWORD GetTickCount() { return static_cast<DWORD>(win::CurrentClock().NowMs()); }

std::uint64_t GetTickCount64() { return win::CurrentClock().NowMs(); }

void Sleep(DWORD ms) { win::CurrentClock().SleepMs(ms); }
