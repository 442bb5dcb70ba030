#pragma once
// Cross-process windows: publishing top-level titled windows on Unix-domain sockets in the
// per-user runtime folder, and proxy handles for windows of other processes.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/window.h"

namespace win::detail::ipc {

// Bound of a plain SendMessage to a window of another process.
constexpr UINT kDefaultSendTimeoutMs = 60000;

// Publishes a local window; false when a live window of this user already has the title.
bool Publish(HWND hwnd, const std::string& title, const std::string& className);
// Withdraws a local window; answers the title it was published under (lower-case), empty when
// it was not published.
std::string Unpublish(HWND hwnd);

// Proxy handles of windows of other processes.
bool IsProxy(HWND hwnd);
HWND FindRemote(const char* className, const char* title);
std::vector<HWND> EnumRemote();
bool RemoteAlive(HWND hwnd);
struct RemoteInfo {
  std::string title;
  std::string className;
  DWORD pid = 0;
  DWORD tid = 0;
};
bool GetRemoteInfo(HWND hwnd, RemoteInfo* info);
LRESULT RemoteSend(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT timeoutMs, bool* ok);
BOOL RemotePost(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Answered by the window's process within a short bound; false (last error set) when it cannot
// be reached, the window is gone or the process refuses.
bool RemoteIsVisible(HWND hwnd);
bool RemoteSetForeground(HWND hwnd);

// The value of a registered message name, the same in every process of the user.
UINT RegisteredMessage(const std::string& name);

}  // namespace win::detail::ipc
