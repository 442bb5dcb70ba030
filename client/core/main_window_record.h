#pragma once
// MainWindowRecord: the run's main window's handle, written by the main window when it is created
// (and cleared when it goes) and read by the windows, pages and jobs that post to it, place
// themselves over it or hand it as the owner of a window they open; and the page rectangle, where
// the page windows open, noted by the window or page that asks for one (its own rectangle or the
// main window's) and read by the window factory's page openers. The run's application context
// owns the one record (AppContext::mainWindow); the window openers carry it
// (WindowOpeners::MainWindow, NotePageRect, client/core/window_openers_front.h), so whatever is
// handed the openers reads and notes it there. Read and written on any thread.
#include <atomic>

#include "platform/base/mutex.h"
#include "platform/win/types.h"

class MainWindowRecord {
 public:
  HWND Get() const { return handle_.load(); }
  void Set(HWND handle) { handle_.store(handle); }

  // The page rectangle (empty until one was noted).
  RECT PageRect() const EXCLUDES(pageLock_) {
    vek::MutexLock lock(pageLock_);
    return page_;
  }
  void SetPageRect(const RECT& rect) EXCLUDES(pageLock_) {
    vek::MutexLock lock(pageLock_);
    page_ = rect;
  }

 private:
  std::atomic<HWND> handle_{nullptr};
  mutable vek::Mutex pageLock_;
  RECT page_ GUARDED_BY(pageLock_){};
};
