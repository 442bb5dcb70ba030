#pragma once
// Reaching the UI thread from any thread.
//
// CMessageWindow: one process-wide message-only window (class "CMessageWindow", registered
// message "CCustomTask") through which any thread hands a task to the UI thread, at once or
// after a delay. A task may name a guard window; when that window is gone at the moment the
// task would run, the task is skipped. Each posted task produces one message that runs at most
// one task, strictly oldest first.
//
// CTaskVirtualWin: a hidden message-only window (class "CVirtualTaskWindow") that re-posts every
// message it receives, unchanged, to its owner window.
#include <deque>
#include <functional>
#include <list>
#include <memory>

#include "platform/base/mutex.h"
#include "platform/win/window.h"
#include "platform/win/worker_pool.h"

class CMessageWindow {
 public:
  using Task = std::function<void()>;

  CMessageWindow();
  ~CMessageWindow();
  CMessageWindow(const CMessageWindow&) = delete;
  CMessageWindow& operator=(const CMessageWindow&) = delete;

  // The process's one task window, created on the thread that first asks (the UI thread).
  static CMessageWindow& Instance();
  // Shorthands on the instance.
  static void Post(HWND guardWindow, Task task) { Instance().PostTask(guardWindow, std::move(task)); }
  static void PostDelayed(HWND guardWindow, DWORD delayMs, Task task) {
    Instance().PostDelayedTask(guardWindow, delayMs, std::move(task));
  }

  void PostTask(HWND guardWindow, Task task);
  void PostDelayedTask(HWND guardWindow, DWORD delayMs, Task task);

  HWND window() const { return window_; }
  UINT taskMessage() const { return taskMessage_; }

  static LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  // One delayed task: when it falls due, its task joins the task queue.
  struct DelayedTask {
    DWORD start;  // tick count when scheduled
    DWORD delay;
    CMessageWindow* owner;
    HWND window;
    Task task;
    // Hands the task to the owner's queue when due and returns 0; otherwise returns the
    // milliseconds still to wait (unsigned tick arithmetic, so the tick wrap is harmless).
    DWORD PostIfDue();
  };

 private:

  void DelayedTaskThreadProc();
  void RunOneTask();

  HWND window_ = nullptr;
  UINT taskMessage_ = 0;
  vek::Mutex taskLock_;
  std::deque<std::shared_ptr<Task>> taskQueue_ GUARDED_BY(taskLock_);
  bool stop_ GUARDED_BY(delayedLock_) = false;
  vek::Mutex delayedLock_;
  std::list<std::shared_ptr<std::function<DWORD()>>> delayed_ GUARDED_BY(delayedLock_);
  vek::CondVar wakeUp_;
  bool timerStarted_ GUARDED_BY(delayedLock_) = false;
  win::WorkerPool timer_;  // last: its worker is joined before the state it uses goes
};

class CTaskVirtualWin {
 public:
  CTaskVirtualWin();
  virtual ~CTaskVirtualWin();
  CTaskVirtualWin(const CTaskVirtualWin&) = delete;
  CTaskVirtualWin& operator=(const CTaskVirtualWin&) = delete;

  HWND GetWindow() const { return window_; }
  HWND GetOwner() const { return owner_; }
  void SetOwner(HWND owner) { owner_ = owner; }

  static LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 protected:
  HWND window_ = nullptr;
  HWND owner_ = nullptr;
};
