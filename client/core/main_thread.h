#pragma once
// The client's UI thread: which thread it is and its timers.
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

namespace MainThread {

DWORD GetFirstThreadId(DWORD processId);

bool IsMainThread();

void StartMainTimers(HWND main);

}  // namespace MainThread
