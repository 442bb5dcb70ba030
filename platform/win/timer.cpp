// Window and thread timers. WM_TIMER is synthesised when the owner thread retrieves messages
// and a timer is due. Each retrieval delivers one due tick and re-arms the timer from its
// previous due time, so an advance of N ms over a period of P ms yields floor(N/P) ticks
// (Windows would coalesce them into one; deterministic counts matter more to the suite).
#include <algorithm>

#include "platform/base/mutex.h"
#include "platform/win/clock.h"
#include "platform/win/window_internal.h"

namespace win::detail {

namespace {
// Shorter periods are raised to this, as the system does.
constexpr UINT kMinimumPeriodMs = 10;
constexpr UINT kMaximumPeriodMs = 0x7FFFFFFF;
}  // namespace

void KillWindowTimersLocked(ThreadQueue& q, HWND hwnd) {
  std::erase_if(q.timers, [&](const Timer& t) { return t.hwnd == hwnd; });
}

static bool TimerMatches(const Timer& t, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1))) return t.hwnd == nullptr;
  return t.hwnd == filter;
}

std::uint64_t NextTimerDueLocked(const ThreadQueue& q, HWND filter) {
  std::uint64_t next = kNoDeadline;
  for (const Timer& t : q.timers) {
    if (TimerMatches(t, filter)) next = std::min(next, t.due);
  }
  return next;
}

bool TakeDueTimerLocked(ThreadQueue& q, HWND filter, bool remove, MSG* out) {
  const std::uint64_t now = CurrentClock().NowMs();
  Timer* best = nullptr;
  for (Timer& t : q.timers) {
    if (t.due <= now && TimerMatches(t, filter) && (!best || t.due < best->due)) best = &t;
  }
  if (!best) return false;
  *out = MSG{};
  out->hwnd = best->hwnd;
  out->message = WM_TIMER;
  out->wParam = best->id;
  out->lParam = reinterpret_cast<LPARAM>(best->proc);
  out->time = static_cast<DWORD>(now);
  if (remove) best->due += best->period;
  return true;
}

bool IsLiveTimerProcLocked(const ThreadQueue& q, HWND hwnd, UINT_PTR id, TIMERPROC proc) {
  return std::any_of(q.timers.begin(), q.timers.end(),
                     [&](const Timer& t) { return t.hwnd == hwnd && t.id == id && t.proc == proc; });
}

}  // namespace win::detail

using namespace win::detail;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  const UINT period = std::clamp(elapseMs, kMinimumPeriodMs, kMaximumPeriodMs);
  std::shared_ptr<ThreadQueue> q;
  if (!hwnd) q = CurrentQueue();
  vek::MutexLock lk(S().mu);
  if (hwnd) {
    Window* w = FindLocked(hwnd);
    if (!w || w->destroying) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    q = w->owner;
  }
  const std::uint64_t due = win::CurrentClock().NowMs() + period;
  // A thread timer is replaced only when id names one of this thread's timers.
  auto it = std::find_if(q->timers.begin(), q->timers.end(), [&](const Timer& t) {
    return t.hwnd == hwnd && t.id == id && (hwnd || id != 0);
  });
  if (it != q->timers.end()) {
    it->period = period;
    it->due = due;
    it->proc = proc;
  } else {
    UINT_PTR newId = id;
    if (!hwnd) newId = S().nextThreadTimerId++;
    q->timers.push_back(Timer{hwnd, newId, period, due, proc});
    id = newId;
  }
  WakeLocked(*q);
  return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::shared_ptr<ThreadQueue> q;
  if (!hwnd) q = CurrentQueue();
  vek::MutexLock lk(S().mu);
  if (hwnd) {
    Window* w = FindLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    q = w->owner;
  }
  auto before = q->timers.size();
  std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (q->timers.size() == before) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}
