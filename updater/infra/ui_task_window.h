#pragma once
// The updater's way onto its UI thread: one message-only window (class "CMessageWindow",
// registered message "CCustomTask") created on the thread that becomes the UI thread. Any
// thread posts a task with a guard; each post adds one message, each message runs at most one
// task, oldest first. A task whose guard fails when its turn comes (its owner window no longer
// exists, or its weak owner expired) is dropped silently.
#include <deque>
#include <functional>
#include <memory>
#include <thread>

#include "platform/base/mutex.h"
#include "platform/win/window.h"

namespace vekupdate {

class UiTaskWindow {
 public:
  using Task = std::function<void()>;

  UiTaskWindow() = default;
  ~UiTaskWindow();
  UiTaskWindow(const UiTaskWindow&) = delete;
  UiTaskWindow& operator=(const UiTaskWindow&) = delete;

  // The process's one task window, created on the thread that first asks; the program asks on
  // its main thread before anything else.
  static UiTaskWindow& Instance();

  // Registers the message and the class and creates the window on the calling thread.
  void Create();
  // Runs the task on the UI thread if, then, the owner is null or still a window.
  void Post(HWND owner, Task task);
  // Runs the task on the UI thread if, then, the weak owner has not expired.
  void Post(std::weak_ptr<void> owner, Task task);

  HWND window() const { return window_; }
  UINT taskMessage() const { return taskMessage_; }
  std::thread::id uiThread() const { return uiThread_; }

 private:
  static LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void Enqueue(Task guarded);
  void RunOne();

  HWND window_ = nullptr;
  UINT taskMessage_ = 0;
  std::thread::id uiThread_;
  vek::RecursiveMutex lock_;
  std::deque<std::shared_ptr<Task>> queue_ GUARDED_BY(lock_);
  std::shared_ptr<Task> running_ GUARDED_BY(lock_);
};

}  // namespace vekupdate
