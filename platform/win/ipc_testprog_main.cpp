// A process with one titled window, started by the cross-process window tests.
// Usage: ipc_testprog <title> [peer-title]
// Prints "READY <pid> <value of the message named by $VEK_TEST_MESSAGE_NAME>" (or "REFUSED") and runs its message loop.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win/window.h"

namespace {

const char* gPeerTitle = nullptr;
int gPosted = 0;
bool gInOrder = true;

std::uint32_t Fnv32(const unsigned char* p, DWORD n) {
  std::uint32_t h = 2166136261u;
  for (DWORD i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 16777619u;
  }
  return h;
}

LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_COPYDATA: {
      auto* cds = reinterpret_cast<COPYDATASTRUCT*>(l);
      return static_cast<LRESULT>(Fnv32(static_cast<unsigned char*>(cds->lpData), cds->cbData) ^ cds->dwData);
    }
    case WM_USER + 7:
      return static_cast<LRESULT>(w) + l;
    case WM_USER + 8: {  // sends to the peer's window while handling a send from it
      HWND peer = gPeerTitle ? FindWindow(nullptr, gPeerTitle) : nullptr;
      return peer ? SendMessage(peer, WM_USER + 20, w, 0) + 1 : -1;
    }
    case WM_USER + 9:
      gInOrder = gInOrder && static_cast<int>(w) == gPosted;
      ++gPosted;
      return 0;
    case WM_USER + 10:
      return gInOrder ? gPosted : -1;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProc(h, m, w, l);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  alarm(120);  // never outlive a test that lost track of us
  gPeerTitle = argc > 2 ? argv[2] : nullptr;
  WNDCLASS wc;
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "VekIpcTestWindow";
  RegisterClass(&wc);
  HWND hwnd = CreateWindowEx(0, "VekIpcTestWindow", argv[1], WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
  if (!hwnd) return 4;
  if (!win::IsWindowPublished(hwnd)) {
    std::printf("REFUSED\n");
    std::fflush(stdout);
    return 3;
  }
  const char* shared = getenv("VEK_TEST_MESSAGE_NAME");
  std::printf("READY %d %u\n", static_cast<int>(getpid()), RegisterWindowMessage(shared ? shared : "VekIpcTestShared"));
  std::fflush(stdout);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
  return 0;
}
