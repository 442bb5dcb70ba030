#include "client/core/message_window.h"

#include <chrono>

#include "platform/win/clock.h"

namespace {
constexpr DWORD kForever = 0xFFFFFFFFu;
// With a manual clock, time moves only when a test advances it; the timer thread then looks
// again at short real-time intervals instead of sleeping until a due time that never comes.
constexpr DWORD kManualClockPollMs = 5;

bool ClockIsManual() { return win::ManualClockInstalled(); }
}  // namespace

CMessageWindow::CMessageWindow() {
  taskMessage_ = RegisterWindowMessage("CCustomTask");
  WNDCLASS wc;
  wc.lpfnWndProc = &CMessageWindow::WndProc;
  wc.lpszClassName = "CMessageWindow";
  RegisterClass(&wc);
  window_ = CreateWindowEx(0, "CMessageWindow", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (window_ != nullptr) SetWindowLongPtr(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

CMessageWindow::~CMessageWindow() {
  {
    vek::MutexLock lock(delayedLock_);
    if (stop_) return;
    stop_ = true;
  }
  wakeUp_.notify_all();
  timer_.Stop(true);
  {
    vek::MutexLock lock(delayedLock_);
    delayed_.clear();
  }
  if (window_ != nullptr && IsWindow(window_)) SetWindowLongPtr(window_, GWLP_USERDATA, 0);
  vek::MutexLock lock(taskLock_);
  taskQueue_.clear();
}

CMessageWindow& CMessageWindow::Instance() {
  static CMessageWindow instance;
  return instance;
}

void CMessageWindow::PostTask(HWND guardWindow, Task task) {
  auto wrapper = std::make_shared<Task>([guardWindow, task = std::move(task)]() {
    if (!task) return;  // an empty task is ignored
    if (guardWindow == nullptr || IsWindow(guardWindow)) task();
  });
  vek::MutexLock lock(taskLock_);
  taskQueue_.push_back(std::move(wrapper));
  PostMessage(window_, taskMessage_, 0, 0);
}

void CMessageWindow::RunOneTask() {
  std::shared_ptr<Task> task;
  {
    vek::MutexLock lock(taskLock_);
    if (!taskQueue_.empty()) {
      task = taskQueue_.front();
      taskQueue_.pop_front();
    }
  }
  if (task && *task) (*task)();
}

LRESULT CMessageWindow::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<CMessageWindow*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (self != nullptr && msg == self->taskMessage_) self->RunOneTask();
  if (msg == WM_DESTROY) SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

DWORD CMessageWindow::DelayedTask::PostIfDue() {
  DWORD elapsed = GetTickCount() - start;  // unsigned: the tick wrap is harmless
  if (elapsed < delay) return delay - elapsed;
  owner->PostTask(window, task);
  return 0;
}

void CMessageWindow::PostDelayedTask(HWND guardWindow, DWORD delayMs, Task task) {
  {
    vek::MutexLock lock(delayedLock_);
    if (stop_) return;
    // The timer's loop is the one job of its one worker.
    if (!timerStarted_) timerStarted_ = timer_.Start(1) && timer_.Post([this] { DelayedTaskThreadProc(); });
  }
  auto holder = std::make_shared<DelayedTask>(DelayedTask{GetTickCount(), delayMs, this, guardWindow, std::move(task)});
  auto entry = std::make_shared<std::function<DWORD()>>([holder] { return holder->PostIfDue(); });
  {
    vek::MutexLock lock(delayedLock_);
    delayed_.push_back(std::move(entry));
  }
  wakeUp_.notify_all();
}

void CMessageWindow::DelayedTaskThreadProc() {
  vek::MutexLock lock(delayedLock_);
  while (!stop_) {
    DWORD nextWait = kForever;
    for (auto it = delayed_.begin(); it != delayed_.end();) {
      DWORD left = (**it)();
      if (left == 0) {
        it = delayed_.erase(it);
      } else {
        if (left < nextWait) nextWait = left;
        ++it;
      }
    }
    if (ClockIsManual() && nextWait > kManualClockPollMs) nextWait = kManualClockPollMs;
    wakeUp_.wait_for(lock, std::chrono::milliseconds(nextWait));
  }
}

CTaskVirtualWin::CTaskVirtualWin() {
  WNDCLASS wc;
  wc.lpfnWndProc = &CTaskVirtualWin::WndProc;
  wc.lpszClassName = "CVirtualTaskWindow";
  RegisterClass(&wc);  // already registered by an earlier object: harmless
  window_ = CreateWindowEx(0, "CVirtualTaskWindow", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (window_ != nullptr) SetWindowLongPtr(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

CTaskVirtualWin::~CTaskVirtualWin() {
  if (window_ != nullptr) {
    SetWindowLongPtr(window_, GWLP_USERDATA, 0);
    SendMessage(window_, WM_CLOSE, 0, 0);
  }
}

LRESULT CTaskVirtualWin::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<CTaskVirtualWin*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (self != nullptr && self->owner_ != nullptr) return PostMessage(self->owner_, msg, wParam, lParam);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}
