// Per-thread message queues, message loops, sent messages across threads.
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "platform/base/mutex.h"
#include "platform/win/clock.h"
#include "platform/win/ipc.h"
#include "platform/win/window_internal.h"

namespace win::detail {

// The state shared by all threads. Its mu guards the window and queue tables and what the queues
// hold; functions named Locked expect the caller to hold it.
State& S() {
  static State* state = new State;  // never destroyed: threads may outlive static destruction
  return *state;
}

namespace {

// Counts up by 4, so the first handles are 0x10000 and 0x10004; being atomic, it needs no lock.
std::atomic<std::uintptr_t> gNextHandle{0x10000};
std::atomic<win::DrainHook> gDrainHook{nullptr};

void ThreadExit(const std::shared_ptr<ThreadQueue>& q);

// Owns the thread's queue; when the thread ends its windows die with it.
struct ThreadSlot {
  // Null until the thread first asks for its queue, so a thread that used no messages has nothing
  // to tidy at its end.
  std::shared_ptr<ThreadQueue> q;
  ~ThreadSlot() {
    if (q) ThreadExit(q);
  }
};
thread_local ThreadSlot tSlot;
// Sent messages being handled by this thread, innermost last (InSendMessage, ReplyMessage).
thread_local std::vector<std::shared_ptr<SentMessage>> tHandling;
// Whether the message whose procedure runs now came from another process.
thread_local bool tCurrentRemote = false;
// The posted message retrieved last with removal, and whether another process posted it;
// DispatchMessage of that message runs it as remote.
thread_local PostedMessage tLastRetrieved;

// The first completion wins. After ReplyMessage(5), a procedure that returns 9 changes nothing:
// the sender gets 5.
void CompleteLocked(Completion& c, LRESULT result, bool failed) {
  if (c.done) return;
  c.done = true;
  c.failed = failed;
  c.result = result;
  if (c.waiter) WakeLocked(*c.waiter);
}

void ThreadExit(const std::shared_ptr<ThreadQueue>& q) {
  std::vector<HWND> unpublish;
  std::vector<Undelivered> drained;
  if (q->displayed) DisplayThreadEnded(*q);
  {
    vek::MutexLock lk(S().mu);
    // Others may still hold this queue through a shared pointer; they test alive under the lock
    // before they queue anything.
    q->alive = false;
    auto it = S().queues.find(q->tid);
    // The system reuses thread ids, so the entry is erased only if it still names this queue.
    if (it != S().queues.end() && it->second == q) S().queues.erase(it);
    // Windows die with their thread. Their procedures are not called: the thread is gone; what
    // was posted to them goes to the drain hook.
    for (auto w = S().windows.begin(); w != S().windows.end();) {
      if (w->second->owner == q) {
        // Must come before the window is erased, since the class name for the drain hook is looked
        // up in the table.
        DropQueuedForLocked(*q, w->second->handle, &drained);
        if (w->second->published) unpublish.push_back(w->second->handle);
        if (S().foreground == w->second->handle) S().foreground = nullptr;
        w = S().windows.erase(w);
      } else {
        ++w;
      }
    }
    // Fails the senders still blocked on this thread, which would otherwise wait for an answer
    // that cannot come.
    for (auto& s : q->sent) CompleteLocked(*s->completion, 0, true);
    q->sent.clear();
    q->posted.clear();
    q->timers.clear();
  }
  // Left until the lock is released: the hook is outside code and may call functions such as
  // PostMessage, which take the lock themselves.
  for (HWND h : unpublish) ipc::Unpublish(h);
  DrainUndelivered(drained);
}

// Runs one sent message on the receiving thread and hands its result to the sender. Called without
// the lock, which CallProcFor and the procedure take for themselves.
void HandleSent(const std::shared_ptr<SentMessage>& s) {
  tHandling.push_back(s);
  // The copied data lives inside the SentMessage, and the shared pointer keeps it alive through
  // the call even if the sender has given up.
  const LPARAM lp = s->ownsCopyData ? reinterpret_cast<LPARAM>(&s->cds) : s->lParam;
  const LRESULT r = CallProcFor(s->hwnd, s->msg, s->wParam, lp, s->remote);
  tHandling.pop_back();
  vek::MutexLock lk(S().mu);
  CompleteLocked(*s->completion, r, false);
}

// A range of 0 to 0 means no filter.
bool InRange(UINT m, UINT mn, UINT mx) { return (mn == 0 && mx == 0) || (m >= mn && m <= mx); }

bool HwndMatches(HWND h, HWND filter) {
  if (!filter) return true;
  // A filter of -1 picks only messages posted to the thread itself, which have no window; a null
  // filter picks everything.
  if (filter == reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1))) return h == nullptr;
  return h == filter;
}

// HandledSent means the lock was let go and a procedure ran, so the caller must look at the queue
// and its filter window afresh.
enum class Retrieved { Nothing, Message, HandledSent };

// A key message leaves the thread's key state: the key (and, for Shift, Control and Alt, its
// left or right variant) is down after a key-down, up after a key-up; each press toggles it.
void KeepKeyStateLocked(ThreadQueue& q, UINT msg, WPARAM wParam, LPARAM lParam) {
  const bool down = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
  if (!down && msg != WM_KEYUP && msg != win::WM_SYSKEYUP) return;
  auto set = [&](unsigned vk) {
    if (vk > 0xFF) return;
    if (down) {
      // Toggles only when the key was up, so auto-repeat does not flip it. From 0, a press gives
      // 0x81, its release 0x01, the next press 0x80.
      if (!(q.keys[vk] & 0x80)) q.keys[vk] ^= 0x01;
      q.keys[vk] |= 0x80;
    } else {
      q.keys[vk] &= static_cast<unsigned char>(~0x80);
    }
  };
  const unsigned vk = static_cast<unsigned>(wParam) & 0xFF;
  // Bit 24 of lParam marks an extended key, and bits 16 to 23 hold the scan code.
  const bool extended = (static_cast<unsigned long>(lParam) >> 24) & 1;
  const unsigned scan = (static_cast<unsigned long>(lParam) >> 16) & 0xFF;
  set(vk);
  // Shift is told apart by scan code, while Control and Alt use the extended bit.
  if (vk == win::VK_SHIFT) set(scan == 0x36 ? win::VK_RSHIFT : win::VK_LSHIFT);
  if (vk == win::VK_CONTROL) set(extended ? win::VK_RCONTROL : win::VK_LCONTROL);
  if (vk == win::VK_MENU) set(extended ? win::VK_RMENU : win::VK_LMENU);
}

// One step of message retrieval, in the order the system uses: sent messages (handled here),
// posted messages, quit, paint, timers.
// The caller's lock is let go and taken again through its holder, which the analysis cannot
// follow (so for the two waits below).
Retrieved RetrieveLocked(vek::MutexLock& lk, ThreadQueue& q, MSG* out, HWND filter, UINT mn,
                         UINT mx, bool remove) NO_THREAD_SAFETY_ANALYSIS {
  if (!q.sent.empty()) {
    auto s = q.sent.front();
    // Removed before the procedure runs, so a message loop inside that procedure cannot handle the
    // same message again.
    q.sent.pop_front();
    lk.unlock();
    HandleSent(s);
    lk.lock();
    return Retrieved::HandledSent;
  }
  for (auto it = q.posted.begin(); it != q.posted.end();) {
    // A post whose window has left the table is discarded here, whatever the filter.
    if (it->hwnd && !FindLocked(it->hwnd)) {
      it = q.posted.erase(it);
      continue;
    }
    if (HwndMatches(it->hwnd, filter) && InRange(it->msg, mn, mx)) {
      *out = MSG{};
      out->hwnd = it->hwnd;
      out->message = it->msg;
      out->wParam = it->wParam;
      out->lParam = it->lParam;
      out->time = it->time;
      if (remove) {
        // Key state follows the messages the thread has taken out, not those still queued, and a
        // peek without removal leaves it alone.
        KeepKeyStateLocked(q, it->msg, it->wParam, it->lParam);
        // Copied before the erase, which invalidates the iterator.
        tLastRetrieved = *it;
        q.posted.erase(it);
      }
      return Retrieved::Message;
    }
    ++it;
  }
  // Quit is a flag, not a queued entry, so matching posts come out first, even those queued after
  // PostQuitMessage. The window filter does not hold it back.
  if (q.quit && InRange(WM_QUIT, mn, mx)) {
    *out = MSG{};
    out->message = WM_QUIT;
    out->wParam = static_cast<WPARAM>(q.quitCode);
    out->time = GetTickCount();
    if (remove) q.quit = false;
    return Retrieved::Message;
  }
  // paintPending counts this queue's windows that need painting and spares the table scan when it
  // is 0. It must change together with needsPaint, as it does below.
  if (q.paintPending > 0 && InRange(WM_PAINT, mn, mx)) {
    for (auto& [value, w] : S().windows) {
      if (w->owner.get() == &q && w->needsPaint && HwndMatches(w->handle, filter)) {
        *out = MSG{};
        out->hwnd = w->handle;
        out->message = WM_PAINT;
        out->time = GetTickCount();
        if (remove) {
          w->needsPaint = false;
          --q.paintPending;
        }
        return Retrieved::Message;
      }
    }
  }
  if (InRange(WM_TIMER, mn, mx) && TakeDueTimerLocked(q, filter, remove, out)) return Retrieved::Message;
  return Retrieved::Nothing;
}

// A thread may filter only on its own windows. PeekOrGet asks again on each round, as a handled
// message may have destroyed the window.
bool FilterWindowValid(HWND filter, const ThreadQueue& q) {
  if (!filter || filter == reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1))) return true;
  Window* w = FindLocked(filter);
  return w && w->owner.get() == &q;
}

// Unlike RetrieveLocked, this takes nothing out and applies no filter; a timer counts once its due
// time has come.
bool HasInputLocked(ThreadQueue& q) {
  if (!q.sent.empty() || !q.posted.empty() || q.quit || q.paintPending > 0) return true;
  return NextTimerDueLocked(q, nullptr) <= CurrentClock().NowMs();
}

}  // namespace

HWND AllocateHandle() {
  return reinterpret_cast<HWND>(gNextHandle.fetch_add(4));
}

DWORD CurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

// Makes and registers the queue on the thread's first call. That step takes the lock, so callers
// fetch their queue before locking.
std::shared_ptr<ThreadQueue> CurrentQueue() {
  if (!tSlot.q) {
    auto q = std::make_shared<ThreadQueue>();
    q->tid = CurrentThreadId();
    vek::MutexLock lk(S().mu);
    S().queues[q->tid] = q;
    tSlot.q = q;
  }
  return tSlot.q;
}

// The pointer holds only while the lock is held: once it is released, the owning thread may end
// and erase the window.
Window* FindLocked(HWND hwnd) {
  auto it = S().windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
  return it == S().windows.end() ? nullptr : it->second.get();
}

// Lets every waiting thread read the clock again and work out its deadlines anew.
void WakeAllQueues() {
  vek::MutexLock lk(S().mu);
  for (auto& [tid, q] : S().queues) WakeLocked(*q);
}

// A queue's thread may sleep on the condition variable or, when displayed, in the display's loop,
// so both are signalled.
void WakeLocked(ThreadQueue& q) {
  q.cv.notify_all();
  if (q.wakeFd >= 0) {
    const std::uint64_t one = 1;
    ssize_t n = ::write(q.wakeFd, &one, sizeof one);  // an eventfd: fails only when saturated
    (void)n;
  }
}

// Returns with the lock held again, possibly before the deadline and with nothing new, so callers
// loop and test their condition each time.
void WaitLocked(vek::MutexLock& lk, ThreadQueue& q, std::uint64_t deadlineMs) NO_THREAD_SAFETY_ANALYSIS {
  const std::uint64_t now = CurrentClock().NowMs();
  // Also keeps the subtractions below from wrapping: with a deadline of 100 and a time of 130, the
  // unsigned difference would be enormous.
  if (deadlineMs != kNoDeadline && now >= deadlineMs) return;
  if (q.displayed) {
    // The UI thread waits inside the display's loop, which wakes for the queue's descriptor.
    int timeoutMs = -1;
    if (!UsingSystemClock()) {
      timeoutMs = 50;  // as below: a replaced clock may not wake the queue when it moves
    } else if (deadlineMs != kNoDeadline) {
      // Capped to fit an int, about 24 days; a longer wait simply goes round the caller's loop
      // again.
      timeoutMs = static_cast<int>(std::min<std::uint64_t>(deadlineMs - now, 0x7FFFFFFF));
    }
    // The display may run other code while it waits. A wake that comes in between is kept, as a
    // written eventfd stays readable until it is read.
    lk.unlock();
    DisplayWait(timeoutMs);
    lk.lock();
    return;
  }
  if (UsingSystemClock()) {
    if (deadlineMs == kNoDeadline) {
      q.cv.wait(lk);
    } else {
      q.cv.wait_for(lk, std::chrono::milliseconds(deadlineMs - now));
    }
  } else {
    // A replaced clock: the manual clock wakes every queue when it moves; the slice only
    // bounds the wait for clocks that do not.
    q.cv.wait_for(lk, std::chrono::milliseconds(50));
  }
}

// Copies the procedure under the lock and calls it without, since procedures call back into
// functions that lock. A window already gone gives 0.
LRESULT CallProcFor(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool remote) {
  WNDPROC proc = nullptr;
  {
    vek::MutexLock lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) return 0;
    proc = w->proc;
  }
  // Restores the flag after nested calls: a local send made while handling a remote message runs
  // as local, and the outer handler then sees remote again.
  struct RemoteScope {
    bool saved;
    explicit RemoteScope(bool now) : saved(tCurrentRemote) { tCurrentRemote = now; }
    ~RemoteScope() { tCurrentRemote = saved; }
  } scope(remote);
  return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

bool PostFromRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  vek::MutexLock lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (!w || w->destroying || !w->owner->alive) return false;
  // The last field marks the post as remote, which DispatchMessage reports to the procedure and
  // the drain step uses to skip it.
  w->owner->posted.push_back(PostedMessage{hwnd, msg, wParam, lParam, GetTickCount(), true});
  WakeLocked(*w->owner);
  return true;
}

// Queues the message for the window's thread and waits for the answer. False comes with
// ERROR_TIMEOUT when time ran out, or ERROR_INVALID_WINDOW_HANDLE when the window was missing or
// went away first. After a timeout the message stays queued and may still be handled; the shared
// completion takes the late result.
bool SendToOwner(std::shared_ptr<SentMessage> message, std::uint64_t deadlineMs, LRESULT* result) {
  auto me = CurrentQueue();
  auto completion = std::make_shared<Completion>();
  message->completion = completion;
  vek::MutexLock lk(S().mu);
  Window* w = FindLocked(message->hwnd);
  if (!w || !w->owner->alive) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  w->owner->sent.push_back(message);
  WakeLocked(*w->owner);
  if (!WaitForCompletionLocked(lk, me, completion, deadlineMs)) {
    SetLastError(ERROR_TIMEOUT);
    return false;
  }
  if (completion->failed) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (result) *result = completion->result;
  return true;
}

bool WaitForCompletionLocked(vek::MutexLock& lk, const std::shared_ptr<ThreadQueue>& me,
                             const std::shared_ptr<Completion>& c,
                             std::uint64_t deadlineMs) NO_THREAD_SAFETY_ANALYSIS {
  c->waiter = me;
  for (;;) {
    // Tested before the deadline, so an answer that has arrived counts even when time has run out.
    if (c->done) return true;
    // Serves this thread's own sent messages while it waits. Without this, two threads sending to
    // each other would both block: A waits for B while B waits for A.
    if (!me->sent.empty()) {
      auto s = me->sent.front();
      me->sent.pop_front();
      lk.unlock();
      HandleSent(s);
      lk.lock();
      continue;
    }
    if (deadlineMs != kNoDeadline && CurrentClock().NowMs() >= deadlineMs) {
      // A late completion then has no one to wake.
      c->waiter.reset();
      return false;
    }
    WaitLocked(lk, *me, deadlineMs);
  }
}

// For callers that do not hold the lock.
void Complete(Completion& c, LRESULT result, bool failed) {
  vek::MutexLock lk(S().mu);
  CompleteLocked(c, result, failed);
}

// Returns once the message is queued. The completion has no waiter, but HandleSent and the drop
// paths write to it, so it must exist.
bool SendNotify(std::shared_ptr<SentMessage> message) {
  message->completion = std::make_shared<Completion>();
  vek::MutexLock lk(S().mu);
  Window* w = FindLocked(message->hwnd);
  if (!w || !w->owner->alive || w->destroying) return false;
  w->owner->sent.push_back(std::move(message));
  WakeLocked(*w->owner);
  return true;
}

// Drops what is queued for a window that is going away (called with the lock held).
void DropQueuedForLocked(ThreadQueue& q, HWND hwnd, std::vector<Undelivered>* drained) {
  // Null once the window has left the table; the class name is then empty, so callers drop first
  // and erase afterwards.
  const Window* w = FindLocked(hwnd);
  for (auto it = q.posted.begin(); it != q.posted.end();) {
    if (it->hwnd != hwnd) {
      ++it;
      continue;
    }
    // A number another process posted is no pointer here: nothing to free.
    if (drained != nullptr && !it->remote) drained->push_back(Undelivered{w ? w->className : std::string(), *it});
    it = q.posted.erase(it);
  }
  for (auto it = q.sent.begin(); it != q.sent.end();) {
    if ((*it)->hwnd == hwnd) {
      // The sender is released with a failure instead of waiting on a window that is going away.
      CompleteLocked(*(*it)->completion, 0, true);
      it = q.sent.erase(it);
    } else {
      ++it;
    }
  }
  KillWindowTimersLocked(q, hwnd);
}

// Must be called without the lock. The entries carry their own copy of the class name, as the
// window may be gone by now; the list is emptied even when no hook is set.
void DrainUndelivered(std::vector<Undelivered>& drained) {
  if (drained.empty()) return;
  const win::DrainHook hook = gDrainHook.load();
  if (hook != nullptr) {
    for (const Undelivered& u : drained) {
      hook(u.message.hwnd, u.className.c_str(), u.message.msg, u.message.wParam, u.message.lParam);
    }
  }
  drained.clear();
}

}  // namespace win::detail

using namespace win::detail;

// Returns the hook that was set before, so a caller can put it back.
win::DrainHook win::SetDrainHook(DrainHook hook) { return gDrainHook.exchange(hook); }

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Without a window the message goes to the calling thread's own queue, whose queue is made if
  // needed.
  if (!hwnd) return PostThreadMessage(CurrentThreadId(), msg, wParam, lParam);
  if (ipc::IsProxy(hwnd)) return ipc::RemotePost(hwnd, msg, wParam, lParam);
  vek::MutexLock lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (!w || w->destroying || !w->owner->alive) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (msg == WM_COPYDATA) {  // its data lives only for a sent message
    SetLastError(ERROR_MESSAGE_SYNC_ONLY);
    return FALSE;
  }
  w->owner->posted.push_back(PostedMessage{hwnd, msg, wParam, lParam, GetTickCount()});
  WakeLocked(*w->owner);
  return TRUE;
}

BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<ThreadQueue> q;
  // Only the calling thread's queue is made on demand. Another thread must already have one, or
  // the post fails with ERROR_INVALID_THREAD_ID.
  if (threadId == CurrentThreadId()) q = CurrentQueue();
  vek::MutexLock lk(S().mu);
  if (!q) {
    auto it = S().queues.find(threadId);
    if (it != S().queues.end()) q = it->second;
  }
  if (!q || !q->alive) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  q->posted.push_back(PostedMessage{nullptr, msg, wParam, lParam, GetTickCount()});
  WakeLocked(*q);
  return TRUE;
}

// Needs no wake, since the thread that would be waiting is the one calling. A second call before
// WM_QUIT is taken replaces the exit code.
void PostQuitMessage(int exitCode) {
  auto q = CurrentQueue();
  vek::MutexLock lk(S().mu);
  q->quit = true;
  q->quitCode = exitCode;
}

// Sends within this process. The ok flag tells a handler's result of 0 from a send that was not
// delivered.
static LRESULT SendWithDeadline(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, std::uint64_t deadline,
                                bool* ok) {
  *ok = false;
  std::shared_ptr<ThreadQueue> owner;
  {
    vek::MutexLock lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    owner = w->owner;
  }
  // A send to the thread's own window is a plain call: it skips the queue, the deadline does not
  // apply, and InSendMessage does not count it.
  if (owner == CurrentQueue()) {
    *ok = true;
    return CallProcFor(hwnd, msg, wParam, lParam);
  }
  auto s = std::make_shared<SentMessage>();
  s->hwnd = hwnd;
  s->msg = msg;
  s->wParam = wParam;
  s->lParam = lParam;
  LRESULT r = 0;
  *ok = SendToOwner(s, deadline, &r);
  return r;
}

// A send within the process waits without limit; one to another process is bounded by the default
// timeout.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (ipc::IsProxy(hwnd)) {
    bool ok = false;
    return ipc::RemoteSend(hwnd, msg, wParam, lParam, ipc::kDefaultSendTimeoutMs, &ok);
  }
  bool ok = false;
  return SendWithDeadline(hwnd, msg, wParam, lParam, kNoDeadline, &ok);
}

namespace win {
bool SendMessageDelivered(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  bool ok = false;
  LRESULT r = ipc::IsProxy(hwnd) ? ipc::RemoteSend(hwnd, msg, wParam, lParam, ipc::kDefaultSendTimeoutMs, &ok)
                                 : SendWithDeadline(hwnd, msg, wParam, lParam, kNoDeadline, &ok);
  // An undelivered send stores 0, so the caller must go by the return value.
  if (result) *result = ok ? r : 0;
  return ok;
}
}  // namespace win

LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                           DWORD_PTR* result) {
  bool ok = false;
  LRESULT r = 0;
  if (ipc::IsProxy(hwnd)) {
    r = ipc::RemoteSend(hwnd, msg, wParam, lParam, timeoutMs, &ok);
  } else {
    // The deadline is a fixed point in time: at 1000 with a timeout of 250 it is 1250, however
    // many other messages are served meanwhile.
    r = SendWithDeadline(hwnd, msg, wParam, lParam, win::CurrentClock().NowMs() + timeoutMs, &ok);
  }
  // On failure the caller's result is left untouched.
  if (!ok) return 0;
  if (result) *result = static_cast<DWORD_PTR>(r);
  return 1;
}

// The common loop of GetMessage and PeekMessage: TRUE with a message, FALSE when there is none and
// wait is off, -1 for an invalid filter window.
static BOOL PeekOrGet(MSG* msg, HWND hwnd, UINT mn, UINT mx, bool remove, bool wait) {
  auto q = CurrentQueue();
  if (!wait) DisplayPump();  // a loop of PeekMessage keeps the desktop's events flowing too
  vek::MutexLock lk(S().mu);
  for (;;) {
    if (!FilterWindowValid(hwnd, *q)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return -1;
    }
    Retrieved r = RetrieveLocked(lk, *q, msg, hwnd, mn, mx, remove);
    if (r == Retrieved::Message) return TRUE;
    if (r == Retrieved::HandledSent) continue;
    if (!wait) return FALSE;
    // A due timer outside the filter must not turn the wait into a spin.
    WaitLocked(lk, *q, InRange(WM_TIMER, mn, mx) ? NextTimerDueLocked(*q, hwnd) : kNoDeadline);
  }
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  BOOL r = PeekOrGet(msg, hwnd, filterMin, filterMax, true, true);
  // Tested first, because msg has not been filled in then.
  if (r == -1) return -1;
  return msg->message == WM_QUIT ? 0 : 1;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Comparing with TRUE turns the -1 of an invalid filter window into FALSE.
  return PeekOrGet(msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0, false) == TRUE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

short GetKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 0xFF) return 0;
  auto q = CurrentQueue();
  vek::MutexLock lk(S().mu);
  const unsigned char state = q->keys[virtualKey];
  // Down is the sign bit, so a held key reads as negative; a stored 0x81 comes back as 0x8001.
  return static_cast<short>(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // Only a procedure of a live timer of this thread is called, never an arbitrary lParam.
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    bool live = false;
    {
      auto q = CurrentQueue();
      vek::MutexLock lk(S().mu);
      live = IsLiveTimerProcLocked(*q, msg->hwnd, msg->wParam, proc);
    }
    // Called after the lock is released, so the timer procedure may set or kill timers.
    if (live) proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  // A message posted to the thread has no window and so no procedure to run.
  if (!msg->hwnd) return 0;
  {
    auto q = CurrentQueue();
    vek::MutexLock lk(S().mu);
    Window* w = FindLocked(msg->hwnd);
    // A window's procedure runs only on the thread that owns it.
    if (!w || w->owner != q) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
  }
  const PostedMessage& last = tLastRetrieved;
  // MSG has no field for its origin, so it is compared with the last message taken out. A caller
  // that changes any of these fields before dispatch makes it run as local.
  const bool remote = last.remote && last.hwnd == msg->hwnd && last.msg == msg->message &&
                      last.wParam == msg->wParam && last.lParam == msg->lParam && last.time == msg->time;
  return CallProcFor(msg->hwnd, msg->message, msg->wParam, msg->lParam, remote);
}

static BOOL WaitForInput(std::uint64_t deadline) {
  auto q = CurrentQueue();
  vek::MutexLock lk(S().mu);
  for (;;) {
    if (HasInputLocked(*q)) return TRUE;
    if (deadline != kNoDeadline && win::CurrentClock().NowMs() >= deadline) return FALSE;
    // Sleeps until the deadline or the next timer, whichever is sooner; a timer that falls due is
    // then found as input at the top of the loop.
    std::uint64_t next = std::min(deadline, NextTimerDueLocked(*q, nullptr));
    WaitLocked(lk, *q, next);
  }
}

BOOL WaitMessage() { return WaitForInput(kNoDeadline); }

BOOL WaitMessageTimeout(DWORD timeoutMs) {
  // INFINITE is a marker, not a length, so it must not be added to the clock.
  if (timeoutMs == INFINITE) return WaitForInput(kNoDeadline);
  return WaitForInput(win::CurrentClock().NowMs() + timeoutMs);
}

BOOL InSendMessage() { return tHandling.empty() ? FALSE : TRUE; }

bool win::IsCurrentMessageRemote() { return tCurrentRemote; }

// Releases the sender of the innermost message while its procedure goes on running; FALSE when
// this thread is handling no sent message.
BOOL ReplyMessage(LRESULT result) {
  if (tHandling.empty()) return FALSE;
  vek::MutexLock lk(S().mu);
  CompleteLocked(*tHandling.back()->completion, result, false);
  return TRUE;
}
