// MainThread: the client's UI thread: which thread it is and its timers.
#include "client/core/main_thread.h"

#include "client/core/main_window_timers.h"
#include "platform/win/process.h"
#include "platform/win/window.h"

DWORD MainThread::GetFirstThreadId(DWORD processId) {
  if (processId == 0 || processId == GetCurrentProcessId()) return win::MainThreadId();
  // A process's first thread carries the process's id; 0 when the process is gone.
  return win::IsProcessAlive(processId) ? processId : 0;
}

bool MainThread::IsMainThread() { return GetCurrentThreadId() == MainThread::GetFirstThreadId(0); }

void MainThread::StartMainTimers(HWND main) {
  if (!main) return;
  SetTimer(main, main_timers::kTextAdvert, 10, nullptr);
  SetTimer(main, main_timers::kIconAdvert, 10, nullptr);
  SetTimer(main, main_timers::kLogoAdvert, 10, nullptr);
  SetTimer(main, main_timers::kJumpAdvert, 3000, nullptr);
}
