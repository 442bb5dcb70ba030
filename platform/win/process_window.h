#pragma once
// The top-level window of another process: window handles are numbers of their own process, so
// a window another process published is found by that process's id.
#include "platform/win/types.h"
#include "platform/win/window.h"

namespace win {

// The first top-level window of this user whose process is pid; null when there is none.
inline HWND FindProcessWindow(DWORD pid) {
  struct Search {
    DWORD pid;
    HWND found;
  } search{pid, nullptr};
  ::EnumWindows(
      [](HWND hwnd, LPARAM lParam) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lParam);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(hwnd, &owner);
        if (owner != s->pid) return TRUE;
        s->found = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace win
