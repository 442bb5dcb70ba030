#pragma once
// MainWindowRecord: the run's main window's handle, written by the main window when it is created
// (and cleared when it goes) and read by the windows, pages and jobs that post to it, place
// themselves over it or hand it as the owner of a window they open. The run's application
// context owns the one record (AppContext::mainWindow); the window openers carry it
// (WindowOpeners::MainWindow, client/core/window_openers_front.h), so whatever is handed the
// openers reads it. Read and written on any thread.
#include <atomic>

#include "platform/win/types.h"

class MainWindowRecord {
 public:
  HWND Get() const { return handle_.load(); }
  void Set(HWND handle) { handle_.store(handle); }

 private:
  std::atomic<HWND> handle_{nullptr};
};
