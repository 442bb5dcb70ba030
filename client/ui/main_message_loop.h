#pragma once
// The UI thread's message loop and the task window through which any thread runs work on it.
//
// The browser runs on its own thread; the application's UI thread, which owns every frame
// window, runs CMainMessageLoopWin::Run. Each message is offered to the window kit's
// pre-translation first. Tasks posted from any thread go through a hidden message-only window
// ("Client_MessageWindow") and run on the UI thread, one per message, in posting order. Tasks
// posted before the loop runs wait and are handed to the window when it starts.
#include <deque>
#include <functional>
#include <thread>

#include "platform/cef/cef_app.h"
#include "platform/base/mutex.h"
#include "platform/win/window.h"

// A task that runs one callable, once.
class CefClosureTask : public CefTask {
 public:
  explicit CefClosureTask(std::function<void()> closure) : closure_(std::move(closure)) {}
  void Execute() override;

 private:
  std::function<void()> closure_;
  IMPLEMENT_REFCOUNTING(CefClosureTask);
};

class CMainMessageLoopWin {
 public:
  // Only one instance may exist; it belongs to the thread that creates it (the UI thread).
  CMainMessageLoopWin();
  ~CMainMessageLoopWin();
  CMainMessageLoopWin(const CMainMessageLoopWin&) = delete;
  CMainMessageLoopWin& operator=(const CMainMessageLoopWin&) = delete;

  static CMainMessageLoopWin* Get();
  bool RunsTasksOnCurrentThread() const;
  // Runs until WM_QUIT; returns its wParam as the exit code.
  int Run();
  // From any thread.
  void PostTask(CefRefPtr<CefTask> task);
  void PostClosure(std::function<void()> closure);

 private:
  static LRESULT MessageWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void PostTaskLocked(CefRefPtr<CefTask> task) REQUIRES(lock_);
  void DropQueuedTaskMessagesLocked() REQUIRES(lock_);

  vek::Mutex lock_;
  HWND _message_hwnd_ GUARDED_BY(lock_) = nullptr;                 // guarded by lock_
  std::deque<CefRefPtr<CefTask>> pending_tasks_ GUARDED_BY(lock_);  // guarded by lock_
  UINT task_message_id_ = 0;
  std::thread::id thread_id_;
};
