// A process with titled windows, started by the cross-process window tests.
// Usage: ipc_testprog <title> [peer-title]          one hidden window
//        ipc_testprog --windows <window>...         one window per argument: a letter and the title,
//                                                   h hidden, v visible, m visible and minimised
// Prints "READY <pid> <value of the message named by $VEK_TEST_MESSAGE_NAME>" (or "REFUSED") and runs its message loop.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/win/window.h"
#include "platform/win/ipc_testing.h"

namespace {

const char* gPeerTitle = nullptr;
int gPosted = 0;
bool gInOrder = true;

// System commands each window received, in order.
std::map<HWND, std::vector<WPARAM>> gSysCommands;

// Bits answered by WM_USER + 11 about the window it is sent to.
constexpr LRESULT kVisible = 1, kMinimised = 2, kMaximised = 4, kForeground = 8, kActive = 16;

LRESULT StateOf(HWND h) {
  const auto style = static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE));
  LRESULT r = 0;
  if (IsWindowVisible(h)) r |= kVisible;
  if (style & WS_MINIMIZE) r |= kMinimised;
  if (style & WS_MAXIMIZE) r |= kMaximised;
  if (GetForegroundWindow() == h) r |= kForeground;
  if (GetActiveWindow() == h) r |= kActive;
  return r;
}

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
    case WM_USER + 11:
      return StateOf(h);
    case WM_USER + 12: {  // the system commands received, as 16-bit values from the last one up
      LRESULT r = 0;
      for (WPARAM c : gSysCommands[h]) r = (r << 16) | static_cast<LRESULT>(c & 0xFFFF);
      return r;
    }
    case WM_USER + 14: {  // posts WM_USER + 30 and sends WM_USER + 31 to the peer's window
      HWND peer = gPeerTitle ? FindWindow(nullptr, gPeerTitle) : nullptr;
      if (peer == nullptr) return -1;
      PostMessage(peer, WM_USER + 30, 1, 0);
      return SendMessage(peer, WM_USER + 31, 1, 0);
    }
    case WM_USER + 13:  // ShowWindow(w) on itself
      ShowWindow(h, static_cast<int>(w));
      return StateOf(h);
    case WM_SYSCOMMAND:
      gSysCommands[h].push_back(w);
      return DefWindowProc(h, m, w, l);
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
  if (const char* delay = getenv("VEK_TEST_POST_ACK_DELAY_MS")) win::SetPostAckDelayForTest(std::atoi(delay));
  WNDCLASS wc;
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "VekIpcTestWindow";
  RegisterClass(&wc);
  std::vector<std::pair<char, std::string>> windows;
  if (std::string(argv[1]) == "--windows") {
    gPeerTitle = nullptr;
    for (int i = 2; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg.size() < 2 || std::string("hvm").find(arg[0]) == std::string::npos) return 2;
      windows.emplace_back(arg[0], arg.substr(1));
    }
  } else {
    windows.emplace_back('h', argv[1]);
  }
  for (const auto& [kind, title] : windows) {
    const DWORD style = WS_OVERLAPPED | (kind == 'h' ? 0 : WS_VISIBLE) | (kind == 'm' ? WS_MINIMIZE : 0);
    HWND hwnd = CreateWindowEx(0, "VekIpcTestWindow", title.c_str(), style, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
    if (!hwnd) return 4;
    if (!win::IsWindowPublished(hwnd)) {
      std::printf("REFUSED\n");
      std::fflush(stdout);
      return 3;
    }
  }
  const char* shared = getenv("VEK_TEST_MESSAGE_NAME");
  std::printf("READY %d %u\n", static_cast<int>(getpid()), RegisterWindowMessage(shared ? shared : "VekIpcTestShared"));
  std::fflush(stdout);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
  return 0;
}
