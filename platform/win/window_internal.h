#pragma once
// Internal state of the window system: windows, per-thread queues and timers. One mutex guards
// it all; window procedures are never called with it held.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/mutex.h"
#include "platform/win/window.h"

namespace win::detail {

struct ThreadQueue;

// Completion of a sent message: the sender waits for `done`.
struct Completion {
  bool done = false;
  bool failed = false;  // the window or its thread went away before handling it
  LRESULT result = 0;
  std::shared_ptr<ThreadQueue> waiter;  // queue to wake when done (null: nobody waits)
};

// A message sent to a window of another thread (or from another process).
struct SentMessage {
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // Copy data owned by the message (messages from other processes); lParam then points at cds.
  bool ownsCopyData = false;
  std::vector<unsigned char> data;
  COPYDATASTRUCT cds;
  std::shared_ptr<Completion> completion;
  bool remote = false;  // from another process
};

struct PostedMessage {
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  bool remote = false;  // posted by another process
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT period = 0;
  std::uint64_t due = 0;
  TIMERPROC proc = nullptr;
};

struct ThreadQueue {
  DWORD tid = 0;
  bool alive = true;
  vek::CondVar cv;
  std::deque<PostedMessage> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  bool quit = false;
  int quitCode = 0;
  std::vector<Timer> timers;
  int paintPending = 0;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  // Key states as the thread's retrieved key messages left them: 0x80 down, 0x01 toggled.
  unsigned char keys[256] = {};
  // The UI thread of a display: its waits turn the display's loop, and wakeFd (an eventfd the
  // display watches) is signalled with the condition.
  bool displayed = false;
  int wakeFd = -1;
};

struct Window {
  HWND handle = nullptr;
  std::string className;
  std::string title;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;  // parent of a child window, owner of a top-level one
  bool child = false;
  bool messageOnly = false;
  RECT rect;  // relative to the parent's client area for a child, screen for others
  LONG_PTR userData = 0;
  WNDPROC proc = nullptr;
  std::shared_ptr<ThreadQueue> owner;
  bool created = false;
  bool destroying = false;
  bool needsPaint = false;
  bool published = false;  // reachable from other processes
  RECT updateRect;         // what InvalidateRect asked to repaint (empty: nothing)
  bool trackLeave = false; // TrackMouseEvent asked for WM_MOUSELEAVE
  bool onDisplay = false;  // the display has been told of this top-level window
  SIZE corners;            // rounded corners of the window's shape
  bool hasRegion = false;  // SetWindowRgn gave it a region (box, corners)
  RECT regionBox;
  SIZE regionCorners;
  bool hasRestoreRect = false;  // maximised: where it goes back to
  RECT restoreRect;
  bool noInputMethod = false;  // ImmAssociateContext took its context away
};

struct WindowClass {
  std::string name;
  WNDPROC proc = nullptr;
  UINT style = 0;
  HCURSOR cursor = nullptr;
};

struct State {
  vek::Mutex mu;
  std::unordered_map<std::string, WindowClass> classes;  // key: lower-case name
  std::map<std::uintptr_t, std::unique_ptr<Window>> windows;  // ordered by creation
  std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
  UINT_PTR nextThreadTimerId = 0x7FFF0001;
  std::unordered_map<std::string, UINT> registeredMessages;  // key: lower-case name
  HWND foreground = nullptr;
};

State& S();

// Handle values come from one counter and are never reused (windows and proxies alike).
HWND AllocateHandle();

std::shared_ptr<ThreadQueue> CurrentQueue();
DWORD CurrentThreadId();
Window* FindLocked(HWND hwnd);
void WakeAllQueues();
// Wakes a thread waiting for its queue (the condition, and the display's descriptor).
void WakeLocked(ThreadQueue& q);
bool UsingSystemClock();

// Calls the window's procedure (DefWindowProc when it has none); 0 when the window is gone.
// Calls the window's procedure; `remote` says whether the message came from another process
// (win::IsCurrentMessageRemote answers it while the procedure runs).
LRESULT CallProcFor(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool remote = false);
// Queues a message that another process posted to a window of this one.
bool PostFromRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Sends to a window owned by another thread of this process and waits (dispatching messages
// sent to the calling thread) until it is handled, the deadline passes or the window dies.
// Returns false on time-out or failure. `message` may carry owned copy data.
bool SendToOwner(std::shared_ptr<SentMessage> message, std::uint64_t deadlineMs, LRESULT* result);
// Waits (with the lock held; dispatching messages sent to the calling thread) until c is done;
// false when the deadline passes first. `me` is the calling thread's queue (CurrentQueue(),
// taken before locking).
bool WaitForCompletionLocked(vek::MutexLock& lk, const std::shared_ptr<ThreadQueue>& me,
                             const std::shared_ptr<Completion>& c, std::uint64_t deadlineMs);
void Complete(Completion& c, LRESULT result, bool failed);
// Queues a sent message without waiting for it (messages from other processes posted to us).
bool SendNotify(std::shared_ptr<SentMessage> message);

// Waits on q's condition until notified or the clock reaches deadlineMs (UINT64_MAX: none).
void WaitLocked(vek::MutexLock& lk, ThreadQueue& q, std::uint64_t deadlineMs);
// Removes the window's timers (called with the lock held).
void KillWindowTimersLocked(ThreadQueue& q, HWND hwnd);
// The earliest due time of q's timers that match the filter (UINT64_MAX: none).
std::uint64_t NextTimerDueLocked(const ThreadQueue& q, HWND filter);
// Fills `out` with a due WM_TIMER matching the filter; re-arms it when `remove`.
bool TakeDueTimerLocked(ThreadQueue& q, HWND filter, bool remove, MSG* out);
// A posted message dropped undelivered, with the class of its window, for the drain hook.
struct Undelivered {
  std::string className;
  PostedMessage message;
};
// Drops posted and sent messages and timers of a window that is going away; the posted ones
// that came from this process are added to `drained` (for DrainUndelivered, without the lock).
void DropQueuedForLocked(ThreadQueue& q, HWND hwnd, std::vector<Undelivered>* drained);
// Hands each drained message to the drain hook, if one is installed. Called without the lock.
void DrainUndelivered(std::vector<Undelivered>& drained);
bool IsLiveTimerProcLocked(const ThreadQueue& q, HWND hwnd, UINT_PTR id, TIMERPROC proc);

// ---- the display (display.cpp) ----
// Runs the display's loop once for the UI thread's wait (timeoutMs < 0: no limit).
void DisplayWait(int timeoutMs);
// Lets the display dispatch what is pending (the UI thread's non-waiting retrievals).
void DisplayPump();
// The UI thread ends: its display stops serving (it is kept, not destroyed: a toolkit cannot
// always be torn down), and another thread may start a display again.
void DisplayThreadEnded(ThreadQueue& q);
// What the window system tells the display; each does nothing unless the window belongs to the
// display's UI thread and the call is made on it. Called without the lock.
void NotifyDisplayShown(HWND hwnd, bool visible, bool activate);
void NotifyDisplayMoved(HWND hwnd);
void NotifyDisplayTitle(HWND hwnd);
void NotifyDisplayInvalidated(HWND hwnd, const RECT* rect);
void NotifyDisplayDestroyed(HWND hwnd);
void NotifyDisplayForeground(HWND hwnd);
void NotifyDisplayCapture(HWND hwnd);
// Screen position of a window's client origin (children are placed in their parent's client).
POINT OriginLocked(const Window* w);
// True while the window system applies a change the display reported (it is not echoed back).
bool ChangeFromDisplay();

// ---- sizes and show states (geometry.cpp) ----
// Limits the size SetWindowPos is about to give a top-level window (sizable or overlapped) to the
// track sizes the window answers to WM_GETMINMAXINFO. Called without the lock.
void ClampToTrackSize(HWND hwnd, int* cx, int* cy);
// After ShowWindow changed the minimised or maximised state: moves a maximised window to its
// maximised rectangle (and a restored one back) and sends WM_SIZE of the new state.
void AfterShowStateChange(HWND hwnd, DWORD oldStyle, DWORD newStyle);

std::string Lower(const std::string& s);
bool EqualsNoCase(const std::string& a, const std::string& b);

constexpr std::uint64_t kNoDeadline = UINT64_MAX;

}  // namespace win::detail
